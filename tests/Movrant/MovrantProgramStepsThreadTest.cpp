/*
 * Checks the kelmot_Pgm functions, which write single steps into the X and Y program areas of a
 * simulated slave. A writer first reads its step, clears what occupies it together with the other
 * steps of that instruction, and then writes the new four-byte record. The tests follow this path:
 * the record bytes in empty steps, the clearing of occupied ones, argument checks that must send
 * nothing, and faults placed on the read, clearing and write requests. Faults are given by request
 * position, so they depend on the exact order of requests that the tables fix.
 */
#include "tests/Movrant/MovrantFixture.h"

#include <functional>

namespace {

using Area = MovrantProgramTest::Area;
constexpr Area X = Area::X;
constexpr Area Y = Area::Y;
// The slave parameter is a char. The cast is needed because 0x80 does not fit a signed char as a
// plain constant.
constexpr char kBroadcastSlave = static_cast<char>(0x80);

struct StepSetup
{
    Area area;
    int step;
    uint32_t record;
};

// The call holds its own step and arguments, so memory, requests and after must be written for
// that same step.
struct WriteCase
{
    const char* name;
    std::vector<StepSetup> memory;
    std::function<int(int port)> call;
    std::vector<std::string> requests; // filled in by the test from the helpers
    std::vector<StepSetup> after = {}; // steps and what they must hold afterwards
};

// For calls that must fail, or in the case of a leaf be refused, before a request goes out.
struct CheckCase
{
    const char* name;
    std::function<int(int port)> call;
    int result;
};

class MovrantStepWriterTest : public MovrantProgramTest
{
protected:
    // Runs one case from a known state. Both areas are emptied over all 200 steps because the
    // cases reach from step 0 to 199 and leave records behind; an old record would add reads and
    // clearings to the next case. The case's own memory goes in after that.
    void Run(const WriteCase& c)
    {
        SCOPED_TRACE(c.name);
        for (int step = 0; step < 200; ++step) {
            SetStep(X, step, kEmptyStep);
            SetStep(Y, step, kEmptyStep);
        }
        for (const auto& s : c.memory)
            SetStep(s.area, s.step, s.record);
        m_slave.ClearRequests();
        EXPECT_EQ(c.call(kPort), MOVRANT_OK);
        // An exact match of the whole list also proves that no extra read or clearing was sent.
        EXPECT_EQ(Sent(), c.requests);
        for (const auto& s : c.after)
            EXPECT_EQ(Step(s.area, s.step), s.record) << (s.area == X ? "X " : "Y ") << s.step;
    }
};

} // namespace

// An empty step costs one read and one write. Selector 2 runs the X pair and then the Y pair,
// without a shared check up front. The linear step is the exception: it reads X only and then
// writes both halves, the X value under a code byte with the options and the Y value under a plain
// 0x10.
TEST_F(MovrantStepWriterTest, RecordsOfEveryStepKindInEmptySteps)
{
    // The first byte is the code; absolute and incremental steps keep a 24-bit number in the other
    // three. 100000 is 0x0186A0, which gives CB 01 86 A0 in X and 8B 01 86 A0 in Y, where bit 6
    // (0x40) is not set. -2 becomes FF FF FE. An input jump holds the input in byte two and the
    // target in the low word: input 3, target 20 gives 02 03 00 14. Outputs add 0x80 to their
    // number when on. The timed output looks at the lowest bit of the state, so 2 is off and 3 is
    // on.
    const WriteCase cases[] = {
        {"absolute X", {}, [](int p) { return kelmot_PgmABS(p, 1, 0, 5, 100000, 2, 1, 0, 1); },
            {ReadOf(X, 5), WriteOf(X, 5, "CB 01 86 A0")}, {{X, 5, 0xCB0186A0}}},
        {"absolute Y keeps bit 6 clear", {}, [](int p) { return kelmot_PgmABS(p, 1, 1, 5, 100000, 2, 1, 0, 1); },
            {ReadOf(Y, 5), WriteOf(Y, 5, "8B 01 86 A0")}, {{Y, 5, 0x8B0186A0}}},
        {"incremental Y at step 0", {}, [](int p) { return kelmot_PgmINC(p, 1, 1, 0, -2, 1, 0, 0, 0); },
            {ReadOf(Y, 0), WriteOf(Y, 0, "80 FF FF FE")}, {{Y, 0, 0x80FFFFFE}}},
        {"home X at step 199", {}, [](int p) { return kelmot_PgmHOM(p, 1, 0, 199, 1, 1); },
            {ReadOf(X, 199), WriteOf(X, 199, "31 00 00 00")}},
        {"home Y at step 199", {}, [](int p) { return kelmot_PgmHOM(p, 1, 1, 199, 1, 1); },
            {ReadOf(Y, 199), WriteOf(Y, 199, "21 00 00 00")}},
        {"linear at step 10", {}, [](int p) { return kelmot_PgmLID(p, 1, 10, 1000, -1000, 0, 4, 2, 1); },
            {ReadOf(X, 10), WriteOf(X, 10, "5B 00 03 E8"), WriteOf(Y, 10, "10 FF FC 18")}},
        {"input jump X", {}, [](int p) { return kelmot_PgmICJ(p, 1, 0, 5, 20, 3); },
            {ReadOf(X, 5), WriteOf(X, 5, "02 03 00 14")}},
        {"input jump both", {}, [](int p) { return kelmot_PgmICJ(p, 1, 2, 7, 0, 14); },
            {ReadOf(X, 7), WriteOf(X, 7, "02 0E 00 00"), ReadOf(Y, 7), WriteOf(Y, 7, "02 0E 00 00")}},
        {"input wait Y", {}, [](int p) { return kelmot_PgmIRD(p, 1, 1, 0, 14); },
            {ReadOf(Y, 0), WriteOf(Y, 0, "0A 0E 00 00")}},
        {"output on", {}, [](int p) { return kelmot_PgmOPC(p, 1, 0, 10, 2, 1); },
            {ReadOf(X, 10), WriteOf(X, 10, "03 82 00 00")}},
        {"output off Y 199", {}, [](int p) { return kelmot_PgmOPC(p, 1, 1, 199, 3, 0); },
            {ReadOf(Y, 199), WriteOf(Y, 199, "03 03 00 00")}},
        {"timed output", {}, [](int p) { return kelmot_PgmOPT(p, 1, 0, 0, 1000, 1, 1); },
            {ReadOf(X, 0), WriteOf(X, 0, "04 81 03 E8")}},
        {"timed output, state 2 is off", {}, [](int p) { return kelmot_PgmOPT(p, 1, 0, 1, 65535, 1, 2); },
            {ReadOf(X, 1), WriteOf(X, 1, "04 01 FF FF")}},
        {"timed output, state 3 is on", {}, [](int p) { return kelmot_PgmOPT(p, 1, 0, 2, 0, 1, 3); },
            {ReadOf(X, 2), WriteOf(X, 2, "04 81 00 00")}},
        {"timed output, output 5 unchecked", {}, [](int p) { return kelmot_PgmOPT(p, 1, 0, 3, 0, 5, 0); },
            {ReadOf(X, 3), WriteOf(X, 3, "04 05 00 00")}},
        {"jump Y", {}, [](int p) { return kelmot_PgmJMP(p, 1, 1, 12, 0); },
            {ReadOf(Y, 12), WriteOf(Y, 12, "05 00 00 00")}},
        {"jump to itself", {}, [](int p) { return kelmot_PgmJMP(p, 1, 0, 199, 199); },
            {ReadOf(X, 199), WriteOf(X, 199, "05 00 00 C7")}},
        {"repeat 3", {}, [](int p) { return kelmot_PgmREP(p, 1, 0, 5, 3); },
            {ReadOf(X, 5), WriteOf(X, 5, "06 03 00 00")}},
        {"repeat 255", {}, [](int p) { return kelmot_PgmREP(p, 1, 0, 7, 255); },
            {ReadOf(X, 7), WriteOf(X, 7, "06 FF 00 00")}},
        {"repeat end", {}, [](int p) { return kelmot_PgmRPE(p, 1, 0, 20); },
            {ReadOf(X, 20), WriteOf(X, 20, "07 00 00 00")}},
        {"end Y 199", {}, [](int p) { return kelmot_PgmEND(p, 1, 1, 199); },
            {ReadOf(Y, 199), WriteOf(Y, 199, "08 00 00 00")}},
        {"timer 1000", {}, [](int p) { return kelmot_PgmTIM(p, 1, 1, 0, 1000); },
            {ReadOf(Y, 0), WriteOf(Y, 0, "09 00 03 E8")}},
        {"timer 65535", {}, [](int p) { return kelmot_PgmTIM(p, 1, 0, 3, 65535); },
            {ReadOf(X, 3), WriteOf(X, 3, "09 00 FF FF")}},
        {"timer 0", {}, [](int p) { return kelmot_PgmTIM(p, 1, 0, 4, 0); },
            {ReadOf(X, 4), WriteOf(X, 4, "09 00 00 00")}},
        {"no operation", {}, [](int p) { return kelmot_PgmNOP(p, 1, 0, 10); },
            {ReadOf(X, 10), WriteOf(X, 10, "0B 00 00 00")}},
        {"end into both areas", {}, [](int p) { return kelmot_PgmEND(p, 1, 2, 12); },
            {ReadOf(X, 12), WriteOf(X, 12, "08 00 00 00"), ReadOf(Y, 12), WriteOf(Y, 12, "08 00 00 00")},
            {{X, 12, 0x08000000}, {Y, 12, 0x08000000}}},
    };
    for (const auto& c : cases)
        Run(c);
}

// The marker rule decides how much is cleared. If X holds exactly 0x40 in its first byte, the Y
// code gives the position inside a circle (0x20, 0x70), an F (0x30, 0x40, 0x80) or an R (0x50,
// 0x60, 0x90), and the steps of that instruction are cleared in X and then in Y. Otherwise just
// the written step is cleared in its own area. Under a linear code 0x10 nothing is cleared: the
// new X record replaces the old one and the Y half stays.
TEST_F(MovrantStepWriterTest, OccupiedStepsAreClearedWithTheInstructionTheyBelongTo)
{
    // The edges of the areas have rows of their own. A circle's second step at step 0 would start
    // at -1, so nothing is cleared; a third step at step 1 clears 0 and 1. A circle starting at
    // step 199 clears 199 alone, since X step 200 would be register 450, the first of Y. Step 102
    // lies at register 254 (00 FE) and step 103 at 256 (01 00), which tests the carry into the
    // high address byte. A record of FF 00 00 00 shows that a first byte of FF alone does not make
    // a step empty.
    const WriteCase cases[] = {
        {"absolute over the middle of an R instruction",
            {{X, 4, 0x40000001}, {X, 5, 0x40000002}, {X, 6, 0x40000003}, {Y, 4, 0x50000001}, {Y, 5, 0x60000002}, {Y, 6, 0x90000003}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 5, 100000, 2, 1, 0, 1); },
            {ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 4), ClearOf(X, 5), ClearOf(X, 6), ClearOf(Y, 4), ClearOf(Y, 5),
                ClearOf(Y, 6), WriteOf(X, 5, "CB 01 86 A0")},
            {{X, 4, kEmptyStep}, {X, 6, kEmptyStep}, {Y, 5, kEmptyStep}, {Y, 6, kEmptyStep}}},
        {"the same from the Y side",
            {{X, 4, 0x40000001}, {X, 5, 0x40000002}, {X, 6, 0x40000003}, {Y, 4, 0x50000001}, {Y, 5, 0x60000002}, {Y, 6, 0x90000003}},
            [](int p) { return kelmot_PgmABS(p, 1, 1, 5, 1, 1, 0, 0, 0); },
            {ReadOf(Y, 5), ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 4), ClearOf(X, 5), ClearOf(X, 6), ClearOf(Y, 4),
                ClearOf(Y, 5), ClearOf(Y, 6), WriteOf(Y, 5, "81 00 00 01")}},
        {"both areas over the second step of a circle",
            {{X, 8, 0x40000010}, {X, 9, 0x40000020}, {Y, 8, 0x20FFFFFF}, {Y, 9, 0x70000000}},
            [](int p) { return kelmot_PgmABS(p, 1, 2, 9, 1, 1, 0, 0, 0); },
            {ReadOf(X, 9), ReadOf(Y, 9), ClearOf(X, 8), ClearOf(X, 9), ClearOf(Y, 8), ClearOf(Y, 9),
                WriteOf(X, 9, "81 00 00 01"), ReadOf(Y, 9), WriteOf(Y, 9, "81 00 00 01")},
            {{X, 8, kEmptyStep}, {Y, 8, kEmptyStep}}},
        {"both areas at step 0",
            {{X, 0, 0x81000005}, {Y, 0, 0x81000006}},
            [](int p) { return kelmot_PgmABS(p, 1, 2, 0, 1, 1, 0, 0, 0); },
            {ReadOf(X, 0), ClearOf(X, 0), WriteOf(X, 0, "81 00 00 01"), ReadOf(Y, 0), ReadOf(X, 0), ClearOf(Y, 0),
                WriteOf(Y, 0, "81 00 00 01")}},
        {"a linear step keeps its Y half", {{X, 5, 0x40000064}, {Y, 5, 0x10000064}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 5, 7, 1, 0, 0, 0); },
            {ReadOf(X, 5), ReadOf(Y, 5), WriteOf(X, 5, "81 00 00 07")}, {{Y, 5, 0x10000064}}},
        {"a second marker at step 0 clears nothing", {{X, 0, 0x40000000}, {Y, 0, 0x70000000}, {X, 1, 0x12345678}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 0, 7, 1, 0, 0, 0); },
            {ReadOf(X, 0), ReadOf(Y, 0), WriteOf(X, 0, "81 00 00 07")}, {{Y, 0, 0x70000000}, {X, 1, 0x12345678}}},
        {"an R instruction at step 0 is cleared step by step",
            {{X, 0, 0x40000000}, {Y, 0, 0x50000000}, {X, 1, 0x40000000}, {Y, 1, 0x60000000}, {X, 2, 0x40000000}, {Y, 2, 0x90000000}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 0, 7, 1, 0, 0, 0); },
            {ReadOf(X, 0), ReadOf(Y, 0), ClearOf(X, 0), ClearOf(Y, 0), ClearOf(X, 1), ClearOf(Y, 1), ClearOf(X, 2),
                ClearOf(Y, 2), WriteOf(X, 0, "81 00 00 07")}},
        {"a third marker at step 1 reaches back to step 0 only", {{X, 1, 0x40000000}, {Y, 1, 0x80000000}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 1, 7, 1, 0, 0, 0); },
            {ReadOf(X, 1), ReadOf(Y, 1), ClearOf(X, 0), ClearOf(X, 1), ClearOf(Y, 0), ClearOf(Y, 1), WriteOf(X, 1, "81 00 00 07")}},
        {"a circle across register 256", {{X, 102, 0x40000000}, {Y, 102, 0x20000000}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 102, 7, 1, 0, 0, 0); },
            {ReadOf(X, 102), ReadOf(Y, 102), "01 10 00 FE 00 02 04 FF FF FF FF", "01 10 01 00 00 02 04 FF FF FF FF",
                "01 10 02 8E 00 02 04 FF FF FF FF", "01 10 02 90 00 02 04 FF FF FF FF", WriteOf(X, 102, "81 00 00 07")}},
        {"a circle at the last step", {{X, 199, 0x40000000}, {Y, 199, 0x20000000}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 199, 7, 1, 0, 0, 0); },
            {ReadOf(X, 199), ReadOf(Y, 199), "01 10 01 C0 00 02 04 FF FF FF FF", "01 10 03 50 00 02 04 FF FF FF FF",
                WriteOf(X, 199, "81 00 00 07")}},
        {"FF 00 counts as occupied", {{X, 7, 0xFF000000}},
            [](int p) { return kelmot_PgmNOP(p, 1, 0, 7); },
            {ReadOf(X, 7), ClearOf(X, 7), WriteOf(X, 7, "0B 00 00 00")}},
        {"timed output over a timer, the X step kept", {{Y, 5, 0x090003E8}, {X, 5, 0x83000000}},
            [](int p) { return kelmot_PgmOPT(p, 1, 1, 5, 500, 0, 1); },
            {ReadOf(Y, 5), ReadOf(X, 5), ClearOf(Y, 5), WriteOf(Y, 5, "04 80 01 F4")}, {{X, 5, 0x83000000}}},
        {"jump over the second step of a circle", {{X, 5, 0x40000000}, {X, 6, 0x40000000}, {Y, 5, 0x20000000}, {Y, 6, 0x70000000}},
            [](int p) { return kelmot_PgmJMP(p, 1, 0, 6, 0); },
            {ReadOf(X, 6), ReadOf(Y, 6), ClearOf(X, 5), ClearOf(X, 6), ClearOf(Y, 5), ClearOf(Y, 6), WriteOf(X, 6, "05 00 00 00")},
            {{Y, 6, kEmptyStep}}},
        {"input wait over an input jump", {{X, 3, 0x02030014}},
            [](int p) { return kelmot_PgmIRD(p, 1, 0, 3, 1); },
            {ReadOf(X, 3), ClearOf(X, 3), WriteOf(X, 3, "0A 01 00 00")}},
        {"an F instruction, both areas, eleven requests",
            {{X, 4, 0x40000000}, {X, 5, 0x40000000}, {X, 6, 0x40000000}, {Y, 4, 0x30000000}, {Y, 5, 0x40000000}, {Y, 6, 0x80000000}},
            [](int p) { return kelmot_PgmREP(p, 1, 2, 5, 9); },
            {ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 4), ClearOf(X, 5), ClearOf(X, 6), ClearOf(Y, 4), ClearOf(Y, 5),
                ClearOf(Y, 6), WriteOf(X, 5, "06 09 00 00"), ReadOf(Y, 5), WriteOf(Y, 5, "06 09 00 00")}},
        {"a first code byte with option bits is a plain step", {{X, 5, 0x41000000}, {X, 6, 0x40000000}, {Y, 5, 0x20000000}},
            [](int p) { return kelmot_PgmABS(p, 1, 0, 5, 7, 1, 0, 0, 0); },
            {ReadOf(X, 5), ClearOf(X, 5), WriteOf(X, 5, "81 00 00 07")}, {{X, 6, 0x40000000}, {Y, 5, 0x20000000}}},
        {"linear over a plain step clears both areas", {{X, 9, 0x81000001}, {Y, 9, 0x81000002}},
            [](int p) { return kelmot_PgmLID(p, 1, 9, 1, 2, 0, 1, 0, 0); },
            {ReadOf(X, 9), ClearOf(X, 9), ClearOf(Y, 9), WriteOf(X, 9, "40 00 00 01"), WriteOf(Y, 9, "10 00 00 02")}},
        {"linear over a plain step at step 0 clears X only", {{X, 0, 0x81000001}, {Y, 0, 0x81000002}},
            [](int p) { return kelmot_PgmLID(p, 1, 0, 1, 2, 0, 1, 0, 0); },
            {ReadOf(X, 0), ClearOf(X, 0), WriteOf(X, 0, "40 00 00 01"), WriteOf(Y, 0, "10 00 00 02")}},
    };
    for (const auto& c : cases)
        Run(c);
}

// The order is not the same for all writers. With slave 0 and a bad value, absolute reports the
// slave but linear reports the range, and absolute looks at the selector after the values.
// Changing the order changes the code a caller gets.
TEST_F(MovrantStepWriterTest, ArgumentChecksComeInTheirOrderAndSendNothing)
{
    // The leaf rows matter because step numbers turn straight into addresses. Step 200 in X would
    // be register 50 + 400 = 450, which is Y step 0, and step -1 in Y would be 450 - 2 = 448,
    // which is X step 199. Without a check in the leaf such a call would overwrite a step of the
    // other axis.
    const CheckCase cases[] = {
        {"absolute: slave before target", [](int p) { return kelmot_PgmABS(p, 0, 0, 0, 8388608, 1, 0, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"absolute: target", [](int p) { return kelmot_PgmABS(p, 1, 0, 0, 8388608, 1, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"absolute: selector after the values", [](int p) { return kelmot_PgmABS(p, 1, 3, 0, 0, 1, 0, 0, 0); }, MOVRANT_ERR_AXIS},
        {"absolute: bad value before bad selector", [](int p) { return kelmot_PgmABS(p, 1, 3, 0, 0, 5, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"incremental: option 4", [](int p) { return kelmot_PgmINC(p, 1, 0, 0, 0, 1, 4, 0, 0); }, MOVRANT_ERR_RANGE},
        {"incremental: bit-6 flag 2", [](int p) { return kelmot_PgmINC(p, 1, 0, 0, 0, 1, 0, 0, 2); }, MOVRANT_ERR_RANGE},
        {"incremental: broadcast", [](int p) { return kelmot_PgmINC(p, kBroadcastSlave, 0, 0, 0, 1, 0, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"home: step 200", [](int p) { return kelmot_PgmHOM(p, 1, 0, 200, 0, 0); }, MOVRANT_ERR_RANGE},
        {"home: bit-5 flag 2", [](int p) { return kelmot_PgmHOM(p, 1, 0, 0, 2, 0); }, MOVRANT_ERR_RANGE},
        {"linear: values before slave", [](int p) { return kelmot_PgmLID(p, 0, 0, 8388608, 0, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"linear: slave 17", [](int p) { return kelmot_PgmLID(p, 17, 0, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"linear: speed 0", [](int p) { return kelmot_PgmLID(p, 1, 0, 0, 0, 0, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"input jump: input 15", [](int p) { return kelmot_PgmICJ(p, 1, 0, 0, 0, 15); }, MOVRANT_ERR_RANGE},
        {"input jump: input -1", [](int p) { return kelmot_PgmICJ(p, 1, 0, 0, 0, -1); }, MOVRANT_ERR_RANGE},
        {"input jump: target 200", [](int p) { return kelmot_PgmICJ(p, 1, 0, 0, 200, 0); }, MOVRANT_ERR_RANGE},
        {"input jump: target -1", [](int p) { return kelmot_PgmICJ(p, 1, 0, 0, -1, 0); }, MOVRANT_ERR_RANGE},
        {"input wait: step 200 with slave 0", [](int p) { return kelmot_PgmIRD(p, 0, 0, 200, 0); }, MOVRANT_ERR_RANGE},
        {"input wait: step -1", [](int p) { return kelmot_PgmIRD(p, 1, 0, -1, 0); }, MOVRANT_ERR_RANGE},
        {"output: number 4", [](int p) { return kelmot_PgmOPC(p, 1, 0, 0, 4, 0); }, MOVRANT_ERR_RANGE},
        {"output: state 2", [](int p) { return kelmot_PgmOPC(p, 1, 0, 0, 0, 2); }, MOVRANT_ERR_RANGE},
        {"timed output: time -1", [](int p) { return kelmot_PgmOPT(p, 1, 0, 0, -1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"timed output: time 65536", [](int p) { return kelmot_PgmOPT(p, 1, 0, 0, 65536, 0, 0); }, MOVRANT_ERR_RANGE},
        {"jump: slave 17", [](int p) { return kelmot_PgmJMP(p, 17, 0, 199, 0); }, MOVRANT_ERR_SLAVE},
        {"jump: broadcast", [](int p) { return kelmot_PgmJMP(p, kBroadcastSlave, 0, 199, 0); }, MOVRANT_ERR_SLAVE},
        {"jump: selector 3", [](int p) { return kelmot_PgmJMP(p, 1, 3, 199, 0); }, MOVRANT_ERR_AXIS},
        {"repeat: count 0", [](int p) { return kelmot_PgmREP(p, 1, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"repeat: count 256", [](int p) { return kelmot_PgmREP(p, 1, 0, 0, 256); }, MOVRANT_ERR_RANGE},
        {"timer: 65536", [](int p) { return kelmot_PgmTIM(p, 1, 0, 0, 65536); }, MOVRANT_ERR_RANGE},
        {"timer: -1 with slave 0", [](int p) { return kelmot_PgmTIM(p, 0, 0, 0, -1); }, MOVRANT_ERR_RANGE},
        {"repeat end: step 200 with slave 0", [](int p) { return kelmot_PgmRPE(p, 0, 0, 200); }, MOVRANT_ERR_RANGE},
        {"end: slave 0x80", [](int p) { return kelmot_PgmEND(p, kBroadcastSlave, 0, 199); }, MOVRANT_ERR_SLAVE},
        {"no operation: selector 0xFF", [](int p) { return kelmot_PgmNOP(p, 1, static_cast<char>(0xFF), 0); }, MOVRANT_ERR_AXIS},
        // Leaves write no register outside the program areas.
        {"absolute leaf at step 200", [](int p) { return kelmot_PgmABS_X(p, 1, 0, 200, 0, 1, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"home leaf at step -1", [](int p) { return kelmot_PgmHOM_Y(p, 1, 0, -1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"linear leaf at step 200", [](int p) { return kelmot_PgmLID_Y(p, 1, 200, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"jump leaf at step -200", [](int p) { return kelmot_PgmJMP_X(p, 1, 0, -200, 0); }, MOVRANT_ERR_RANGE},
        {"timer leaf at step 1000", [](int p) { return kelmot_PgmTIM_Y(p, 1, 0, 1000, 0); }, MOVRANT_ERR_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(kPort), c.result);
        EXPECT_TRUE(Sent().empty());
    }
}

// Counts the traffic for the longest clearing, a three-step instruction hit in its middle, once
// per selector.
TEST_F(MovrantStepWriterTest, RequestCountsOfTheOccupiedStepCheck)
{
    // The instruction must be put back before each call, since the call before has cleared it and
    // left a NOP at step 5. Clearing the request list makes the next count start at zero.
    const auto fillR = [this] {
        for (int s = 4; s <= 6; ++s)
            SetStep(X, s, 0x40000000);
        SetStep(Y, 4, 0x50000000);
        SetStep(Y, 5, 0x60000000);
        SetStep(Y, 6, 0x90000000);
        m_slave.ClearRequests();
    };
    fillR();
    EXPECT_EQ(kelmot_PgmNOP(kPort, kSlave, 0, 5), MOVRANT_OK);
    // Two reads (X 5, Y 5), six clearings and one write.
    EXPECT_EQ(Sent().size(), 9u);
    fillR();
    EXPECT_EQ(kelmot_PgmNOP(kPort, kSlave, 1, 5), MOVRANT_OK);
    // One more than from X, because the Y side reads Y 5, then X 5 for the marker, then Y 5 again.
    EXPECT_EQ(Sent().size(), 10u);
    fillR();
    EXPECT_EQ(kelmot_PgmNOP(kPort, kSlave, 2, 5), MOVRANT_OK);
    // The X pass takes nine and already clears the Y steps. The Y pass finds step 5 empty and adds
    // one read and one write.
    EXPECT_EQ(Sent().size(), 11u);
    EXPECT_EQ(kelmot_PgmNOP(kPort, kSlave, 0, 150), MOVRANT_OK);
    EXPECT_EQ(Sent().size(), 2u);
}

// The reads that decide what to clear come before the first change. If one fails, its error is
// returned and neither the old instruction nor the new step is touched.
TEST_F(MovrantStepWriterTest, AFailedCheckReadLeavesTheProgramAsItWas)
{
    for (int s = 4; s <= 6; ++s)
        SetStep(X, s, 0x40000000);
    SetStep(Y, 4, 0x50000000);
    SetStep(Y, 5, 0x60000000);
    SetStep(Y, 6, 0x90000000);
    // A plain step next to the R instruction, for the rows where the call would need only one
    // read.
    SetStep(X, 9, 0x81000009);
    const std::vector<uint16_t> before = Memory();
    struct FaultCase
    {
        const char* name;
        size_t request;
        Fault fault;
        std::function<int(int port)> call;
        int result;
    };
    // Position 0 is the read of the step itself. Position 1 is the other area's read: Y for the
    // marker when starting from X, X when starting from Y. Position 2 exists only from Y, where Y
    // is read again under a marker. The raw reply breaks off after four bytes and counts as a CRC
    // error.
    const FaultCase cases[] = {
        {"no reply to the step read", 0, Fault::NoReply(), [](int p) { return kelmot_PgmABS(p, 1, 0, 5, 1, 1, 0, 0, 0); }, MOVRANT_ERR_NO_REPLY},
        {"bad CRC on the step read", 0, Fault::BadCrc(), [](int p) { return kelmot_PgmABS(p, 1, 0, 9, 1, 1, 0, 0, 0); }, MOVRANT_ERR_CRC},
        {"exception on the step read", 0, Fault::Exception(4), [](int p) { return kelmot_PgmJMP(p, 1, 0, 9, 1); }, MOVRANT_ERR_IO},
        {"garbled marker read", 1, Fault::Raw(Hex("01 03 02 60")), [](int p) { return kelmot_PgmNOP(p, 1, 0, 5); }, MOVRANT_ERR_CRC},
        {"no reply to the X read of the Y side", 1, Fault::NoReply(), [](int p) { return kelmot_PgmEND(p, 1, 1, 5); }, MOVRANT_ERR_NO_REPLY},
        {"no reply to the second Y read", 2, Fault::NoReply(), [](int p) { return kelmot_PgmEND(p, 1, 1, 5); }, MOVRANT_ERR_NO_REPLY},
        {"both areas, the X read fails", 0, Fault::NoReply(), [](int p) { return kelmot_PgmREP(p, 1, 2, 9, 1); }, MOVRANT_ERR_NO_REPLY},
        {"linear check read", 0, Fault::BadCrc(), [](int p) { return kelmot_PgmLID(p, 1, 5, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_CRC},
        {"linear marker read", 1, Fault::NoReply(), [](int p) { return kelmot_PgmLID(p, 1, 5, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_NO_REPLY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_slave.ClearRequests();
        m_slave.FaultAt(c.request, c.fault);
        EXPECT_EQ(c.call(kPort), c.result);
        // The failed read must be the last request. With selector 2 this also means that a failed
        // X read keeps the Y pass from starting.
        EXPECT_EQ(m_slave.RequestCount(), c.request + 1);
        EXPECT_EQ(Memory(), before);
        // Wait for the slave to finish with this fault before the next row clears the request list
        // and arms another.
        ASSERT_TRUE(m_slave.WaitUntilIdle(std::chrono::seconds(2)));
    }
}

TEST_F(MovrantStepWriterTest, AFailedClearingStopsTheWriterAndIsReported)
{
    for (int s = 4; s <= 6; ++s)
        SetStep(X, s, 0x40000000);
    SetStep(Y, 4, 0x50000000);
    SetStep(Y, 5, 0x60000000);
    SetStep(Y, 6, 0x90000000);
    // The reply to the second clearing (X 5) is lost.
    m_slave.FaultAt(3, Fault::NoReply());
    EXPECT_EQ(kelmot_PgmNOP(kPort, kSlave, 0, 5), MOVRANT_ERR_NO_REPLY);
    const auto requests = Sent();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests.back(), ClearOf(X, 5));
    // Nothing after the failure was sent: Y 4 to 6 still hold the instruction.
    EXPECT_EQ(Step(Y, 4), 0x50000000u);
    EXPECT_EQ(Step(Y, 6), 0x90000000u);
}

// With selector 2 an OK speaks for Y alone, so a caller who needs both areas confirmed must write
// them one at a time.
TEST_F(MovrantStepWriterTest, TheLastWriteDecidesTheResult)
{
    // Request 0 is the read of the empty step and request 1 the write, so the bad CRC belongs to
    // the write.
    m_slave.FaultAt(1, Fault::BadCrc());
    EXPECT_EQ(kelmot_PgmABS(kPort, kSlave, 0, 5, 1, 1, 0, 0, 0), MOVRANT_ERR_CRC);
    // Both areas: a failed X write does not stop the Y procedure.
    m_slave.ClearRequests();
    // The X write is lost, yet the Y read and write follow and their OK is what the call returns.
    // Four requests show that both passes ran.
    m_slave.FaultAt(1, Fault::NoReply());
    EXPECT_EQ(kelmot_PgmTIM(kPort, kSlave, 2, 20, 5), MOVRANT_OK);
    EXPECT_EQ(Sent().size(), 4u);
    EXPECT_EQ(Step(Y, 20), 0x09000005u);
    // The count starts again here: read X, write X, read Y, write Y. The exception now hits the Y
    // write and becomes the result.
    m_slave.FaultAt(3, Fault::Exception(4));
    EXPECT_EQ(kelmot_PgmTIM(kPort, kSlave, 2, 21, 5), MOVRANT_ERR_IO);
    // A linear step whose X write fails is not completed in Y.
    m_slave.ClearRequests();
    // The two halves form one instruction, so the linear writer stops where the selector 2 writers
    // go on. Two requests, the read and the failed X write, show that the Y half was not sent.
    m_slave.FaultAt(1, Fault::NoReply());
    EXPECT_EQ(kelmot_PgmLID(kPort, kSlave, 30, 1, 2, 0, 1, 0, 0), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Step(Y, 30), kEmptyStep);
}
