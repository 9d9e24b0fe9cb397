// The library exports exactly its interface: the names that the naming rules
// give for every operation, the CRC, and the two tables.

#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

// Says which names an operation exports besides, or instead of, its plain one. Parts4 and Parts6
// differ in more than the count: the first puts an underscore before the number, the second does
// not.
enum class Leaves {
    None,        // the export alone
    XY,          // dispatcher, _X and _Y
    XYBoth,      // dispatcher, _X, _Y and _X_Y
    OnOff,       // dispatcher, _ON and _OFF
    OnlyXY,      // _X and _Y without a dispatcher of that name
    Parts4,      // writer and its numbered leaves _1 to _4
    Parts6,      // writer and its numbered leaves 1 to 6
};

struct Operation
{
    const char* name;
    Leaves leaves;
};

// The expected interface, listed apart from the library, so that a name added, lost or misspelt
// there shows up as a difference. A new export needs an entry here with the right kind of leaves,
// or the test reports it as outside the interface.
const Operation kOperations[] = {
    // Port and transport.
    {"Open", Leaves::None}, {"Timeout", Leaves::None}, {"Close", Leaves::None}, {"Send", Leaves::None},
    {"Read", Leaves::None},
    // Command register.
    {"ContMove", Leaves::XY}, {"ClrINCPos", Leaves::XYBoth}, {"ClrABSPos", Leaves::XYBoth},
    {"SetDrvSpd", Leaves::XY}, {"SlowStop", Leaves::XYBoth}, {"HomRun", Leaves::XYBoth},
    {"HomStop", Leaves::XYBoth}, {"PgmPause", Leaves::XY}, {"PgmStop", Leaves::XY}, {"PgmReRun", Leaves::XY},
    {"PgmRun", Leaves::XYBoth}, {"PgmStepRun", Leaves::XYBoth}, {"SetBaudrate", Leaves::None},
    {"Reset", Leaves::None}, {"Init", Leaves::None}, {"EmgStop", Leaves::None},
    // Moves.
    {"ABSMove", Leaves::XYBoth}, {"INCMove", Leaves::XYBoth}, {"LIDMove", Leaves::OnOff},
    {"CIDMove", Leaves::OnOff}, {"FIDMove", Leaves::OnOff}, {"RIDMove", Leaves::OnOff},
    // Axis parameters.
    {"SetStrSpd", Leaves::XY}, {"GetStrSpd", Leaves::XY}, {"SetSpdMul", Leaves::XY}, {"GetSpdMul", Leaves::XY},
    {"SetAccSpdRate", Leaves::XY}, {"GetAccSpdRate", Leaves::XY}, {"SetDecSpdRate", Leaves::XY},
    {"GetDecSpdRate", Leaves::XY}, {"SetJrkSpd", Leaves::XY}, {"GetJrkSpd", Leaves::XY},
    {"SetDrvSpdPgm", Leaves::XY}, {"GetDrvSpdPgm", Leaves::XY}, {"SetTimPgm", Leaves::XY}, {"GetTimPgm", Leaves::XY},
    {"SetSofLmt", Leaves::XY}, {"GetSofLmt", Leaves::XY}, {"SetEndPWidth", Leaves::XY}, {"GetEndPWidth", Leaves::XY},
    {"SetPulSclNum", Leaves::XY}, {"GetPulSclNum", Leaves::XY}, {"SetPulSclDen", Leaves::XY},
    {"GetPulSclDen", Leaves::XY}, {"SetHomSpd", Leaves::XY}, {"GetHomSpd", Leaves::XY},
    {"SetHomOffset", Leaves::XY}, {"GetHomOffset", Leaves::XY}, {"GetCurDrvSpd", Leaves::XY},
    // Setting bits and signal levels.
    {"SetLmtStopMod", Leaves::XY}, {"SetLmtActLev", Leaves::XY}, {"SetSCurve", Leaves::XY},
    {"SetEndPEnable", Leaves::XY}, {"SetDecValue", Leaves::XY}, {"SetSofLmtEnable", Leaves::XY},
    {"SetPowHomStart", Leaves::XY}, {"SetPowPgmStart", Leaves::XY}, {"GetLmtStopMod", Leaves::XY},
    {"GetLmtActLev", Leaves::XY}, {"GetSCurve", Leaves::XY}, {"GetEndPEnable", Leaves::XY},
    {"GetDecValue", Leaves::XY}, {"GetSofLmtEnable", Leaves::XY}, {"GetPowHomStart", Leaves::XY},
    {"GetPowPgmStart", Leaves::XY}, {"Step1Enable", Leaves::XY}, {"Step1Direction", Leaves::XY},
    {"Step2Enable", Leaves::XY}, {"Step2Direction", Leaves::XY}, {"Step3Enable", Leaves::XY},
    {"Step3Direction", Leaves::XY}, {"Step4Enable", Leaves::XY}, {"Step4Direction", Leaves::XY},
    {"SetHomEndPosClr", Leaves::XY}, {"GetHomEndPosClr", Leaves::XY}, {"SetInputLev", Leaves::XY},
    {"GetInputLev", Leaves::XY}, {"SetHomSigLev", Leaves::None}, {"GetHomSigLev", Leaves::None},
    {"SetNearHomeSignal", Leaves::OnlyXY}, {"SetHomeSignalLevel", Leaves::OnlyXY}, {"SetZSignalLevel", Leaves::OnlyXY},
    {"GetNearHomeSignal", Leaves::OnlyXY}, {"GetHomeSignalLevel", Leaves::OnlyXY}, {"GetZSignalLevel", Leaves::OnlyXY},
    {"SetHomMod", Leaves::XY}, {"GetHomMod", Leaves::XY}, {"SetPulseType", Leaves::None},
    {"GetPulseType", Leaves::None},
    // Status, inputs and records.
    {"IsCon", Leaves::None}, {"GetCurPos", Leaves::XY}, {"GetCurPgmNo", Leaves::XY}, {"SetUserOut", Leaves::XY},
    {"GetParaAll", Leaves::XY}, {"GetParaOPMAll", Leaves::XY}, {"GetParaPMAll", Leaves::XY},
    {"GetParaHSMAll", Leaves::XY}, {"GetErrorSt", Leaves::XY}, {"IsRun", Leaves::XY}, {"GetAxisIO", Leaves::XY},
    {"GetParallelIO", Leaves::None}, {"GetModName", Leaves::None}, {"GetSofVer", Leaves::None},
    // Program steps and deletion.
    {"PgmABS", Leaves::XY}, {"PgmINC", Leaves::XY}, {"PgmHOM", Leaves::XY}, {"PgmLID", Leaves::XY},
    {"PgmICJ", Leaves::XY}, {"PgmIRD", Leaves::XY}, {"PgmOPC", Leaves::XY}, {"PgmOPT", Leaves::XY},
    {"PgmJMP", Leaves::XY}, {"PgmREP", Leaves::XY}, {"PgmRPE", Leaves::XY}, {"PgmEND", Leaves::XY},
    {"PgmTIM", Leaves::XY}, {"PgmNOP", Leaves::XY}, {"PgmCID", Leaves::Parts4}, {"PgmFID", Leaves::Parts6},
    {"PgmRID", Leaves::Parts6}, {"DelPgmDataAll", Leaves::XY}, {"DelPgmData", Leaves::XY},
};

// Expands the table into full symbol names. HomRun gives kelmot_HomRun, kelmot_HomRun_X,
// kelmot_HomRun_Y and kelmot_HomRun_X_Y; PgmCID gives five names up to kelmot_PgmCID_4, and PgmFID
// seven up to kelmot_PgmFID6. The result is a set, so the order of the table does not matter.
std::set<std::string> NamesByTheRules()
{
    // These names follow no rule and carry no prefix. hComm and buf are data, which nm lists along
    // with the functions, so they are compared like the rest.
    std::set<std::string> names = {"CRC16", "CalculateManualDecelPoint", "CalTotShortPulse", "hComm", "buf"};
    for (const auto& [operation, leaves] : kOperations) {
        const std::string name = std::string("kelmot_") + operation;
        // OnlyXY is the one kind without a plain name: SetZSignalLevel gives just its _X and _Y
        // forms.
        if (leaves != Leaves::OnlyXY)
            names.insert(name);
        if (leaves == Leaves::XY || leaves == Leaves::XYBoth || leaves == Leaves::OnlyXY) {
            names.insert(name + "_X");
            names.insert(name + "_Y");
        }
        // Adds to the _X and _Y names above, since XYBoth passes that condition too.
        if (leaves == Leaves::XYBoth)
            names.insert(name + "_X_Y");
        if (leaves == Leaves::Parts4) {
            for (const char* part : {"_1", "_2", "_3", "_4"})
                names.insert(name + part);
        }
        if (leaves == Leaves::Parts6) {
            for (const char* part : {"1", "2", "3", "4", "5", "6"})
                names.insert(name + part);
        }
        if (leaves == Leaves::OnOff) {
            names.insert(name + "_ON");
            names.insert(name + "_OFF");
        }
    }
    return names;
}

// In a build with sanitizers, symbols of their runtime can appear in the library's table and would
// fail the test as unknown exports. The prefix with three underscores needs its own entry, because
// __interceptor does not match at the start of ___interceptor.
bool IsSanitizerName(const std::string& name)
{
    for (const char* prefix : {"__asan", "__ubsan", "__tsan", "__lsan", "__msan", "__sanitizer", "__interceptor", "___interceptor"}) {
        // With position 0, rfind can match only at the start of the name, which makes it a prefix
        // test.
        if (name.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// Gets the names by running nm, which has to be in /usr/bin. The set is empty when the pipe cannot
// be opened and also when nm prints no symbols; the caller has to treat both as a failure.
std::set<std::string> ExportedNames(const std::string& library)
{
    std::set<std::string> names;
    // -D takes the dynamic symbols, the ones other modules can link to, and --defined-only leaves
    // out those that the library imports. The quotes keep a path with spaces in one piece for the
    // shell.
    const std::string command = "/usr/bin/nm -D --defined-only '" + library + "'";
    // pclose as the deleter closes the pipe when the function ends; unique_ptr does not call it
    // for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        // The line end goes first, as it would otherwise stay attached to the name and no
        // comparison would match.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // A line looks like "0000000000001139 T kelmot_Open", so the name is what follows the last
        // space, whatever the symbol type.
        const size_t space = text.rfind(' ');
        std::string name = space == std::string::npos ? text : text.substr(space + 1);
        // Versioned names carry @VERSION.
        if (const size_t at = name.find('@'); at != std::string::npos)
            name.resize(at);
        if (!name.empty() && !IsSanitizerName(name))
            names.insert(name);
    }
    return names;
}

} // namespace

// Goes through both sets instead of comparing them at once, so a failure names the symbol and says
// on which side it is missing.
TEST(MovrantExportsTest, ExportsExactlyTheNamesOfTheInterface)
{
    const std::string library = (KyTest::BinaryDir() / "libMovrant.so").string();
    const std::set<std::string> exported = ExportedNames(library);
    // Stops here because an nm that failed would otherwise be reported as a long list of missing
    // names.
    ASSERT_FALSE(exported.empty()) << library;
    const std::set<std::string> expected = NamesByTheRules();
    for (const std::string& name : expected)
        EXPECT_TRUE(exported.count(name)) << "missing " << name;
    for (const std::string& name : exported)
        EXPECT_TRUE(expected.count(name)) << "exported but not in the interface: " << name;
}
