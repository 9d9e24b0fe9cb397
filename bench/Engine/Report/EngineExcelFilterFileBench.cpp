// A filter file of two sheets holding 5,000 placeholders ("{Obj17:DIAMETER}"
// and its likes, 2,500 on each sheet) filled from a report control of 100
// circles, beside python3-openpyxl loading the same template, setting the same
// 5,000 values and saving, in the same run. Both are timed by hand: ours
// around CreateXlsFilterFile, openpyxl inside its own process around its load,
// fill and save (its interpreter start and import left out).

#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Platform/Folders/KyFolders.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/RatioReporter.h"

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace R = EngineMeasureResult;

// 100 objects with 5 result types give 500 different keys. The two sheets have 2 x 50 x 50 = 5,000
// cells, and the script goes round the keys in turn, so each key stands in ten cells.
constexpr int kObjects = 100;
constexpr int kRowsPerSheet = 50;
constexpr int kColumnsPerSheet = 50;

// The keyword is the part of a placeholder after the colon. The type selects the circle's result
// and also its report column, type + 1.
struct Item
{
    const char* keyword;
    int type;
};
constexpr Item kItems[] = {{"X", R::kX}, {"Y", R::kY}, {"RADIUS", R::kRadius}, {"DIAMETER", R::kDiameter},
                           {"AREA", R::kArea}};

// make <template> <values>: writes the template and the value of every
// placeholder ("Obj17:DIAMETER 10.0" a line) that the bench gave.
// fill <template> <values> <out>: loads, sets the values, saves; prints the
// seconds that took.
constexpr const char* kPeer = R"(
import sys, time
import openpyxl

def values(path):
    table = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            key, value = line.split()
            table[key] = float(value)
    return table

def make(template, path):
    keys = list(values(path))
    workbook = openpyxl.Workbook()
    workbook.remove(workbook.active)
    at = 0
    for name in ("First", "Second"):
        sheet = workbook.create_sheet(name)
        for row in range(1, ROWS + 1):
            for column in range(1, COLUMNS + 1):
                sheet.cell(row=row, column=column, value="{" + keys[at % len(keys)] + "}")
                at += 1
    workbook.save(template)

def fill(template, path, out):
    table = values(path)
    start = time.perf_counter()
    workbook = openpyxl.load_workbook(template)
    for sheet in workbook.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                text = cell.value
                if isinstance(text, str) and text.startswith("{") and text.endswith("}"):
                    cell.value = table.get(text[1:-1].strip())
    workbook.save(out)
    print(time.perf_counter() - start)

if sys.argv[1] == "make":
    make(sys.argv[2], sys.argv[3])
else:
    fill(sys.argv[2], sys.argv[3], sys.argv[4])
)";

// The rows of the control hold plain addresses of the circles, so the circles must outlive it.
// Members are destroyed in reverse order, and control, declared after circles, goes first.
struct Setup
{
    std::filesystem::path folder;
    std::filesystem::path peer;
    std::filesystem::path values;
    std::filesystem::path templateFile;
    std::vector<std::unique_ptr<CEngineMeasureObjectCircle>> circles;
    std::unique_ptr<CEngineReportCtrl> control;
    // Becomes true only when the script has written the template; both benchmarks skip themselves
    // otherwise.
    bool made = false;
};

// Runs the script and blocks until it ends, for at most 600,000 ms, ten minutes. A failed start, a
// timeout, a crash or a non-zero exit code all print the script's error text and return false;
// output is then left untouched.
bool RunPeer(const Setup& setup, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess python;
    python.start("/usr/bin/python3", QStringList{QString::fromStdString(setup.peer.string())} + arguments);
    if (!python.waitForFinished(600000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::fprintf(stderr, "openpyxl: %s\n", python.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = python.readAllStandardOutput();
    return true;
}

// 100 circles of growing radius in a report control ("Name" in column 1, the
// value of result type t in column t + 1), the values file and the template.
Setup& TheSetup()
{
    // The work is done at the first call, before either benchmark enters its timed loop, and both
    // then share the result.
    static Setup setup = [] {
        Setup made;
        // The process id keeps the folders of two benches running at once apart.
        made.folder = std::filesystem::temp_directory_path() / ("filter-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(made.folder);
        made.peer = made.folder / "peer.py";
        // The script uses ROWS and COLUMNS without defining them. They are put in front of it from
        // the C++ constants, so the sheet size is set in one place.
        std::string peer = kPeer;
        peer = "ROWS = " + std::to_string(kRowsPerSheet) + "\nCOLUMNS = " + std::to_string(kColumnsPerSheet) + "\n" +
               peer;
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before Python is started.
        std::ofstream(made.peer) << peer;
        made.values = made.folder / "values.txt";
        made.templateFile = made.folder / "template.xlsx";
        made.control = std::make_unique<CEngineReportCtrl>();
        made.control->InsertColumn(0, L"Show/Hide", 40);
        made.control->InsertColumn(1, L"Name", 80);
        // Result types 1 to 30 take columns 2 to 31, after the two fixed columns.
        for (int type = 1; type <= 30; ++type)
            made.control->InsertColumn(type + 1, L"T" + std::to_wstring(type), 60);
        std::ofstream values(made.values);
        for (int index = 0; index < kObjects; ++index) {
            auto circle = std::make_unique<CEngineMeasureObjectCircle>();
            // Radii run from 5 to 104. Three points 120 degrees apart around (500, 500) fix each
            // circle: object 17 has radius 22 and its first point at (522, 500).
            const double radius = 5.0 + index;
            for (int corner = 0; corner < 3; ++corner) {
                const double angle = corner * 2.0 * std::numbers::pi / 3.0;
                CKyPoint3D point(500 + radius * std::cos(angle), 500 + radius * std::sin(angle), 0);
                circle->AddPoint(point);
            }
            circle->Completion();
            circle->SetName(L"Obj" + std::to_wstring(index));
            auto row = made.control->CreateRow();
            row->GetItem(1)->SetValue(circle->GetName());
            for (const Item& item : kItems) {
                // The same text goes into the report cell and the values file, so both sides fill
                // in the same numbers. The script splits each line at white space into exactly two
                // parts and reads the second as a float, so neither key nor text may contain a
                // space.
                CEngineMeasureValueSet value;
                circle->GetResultValue(item.type, value);
                const std::wstring text = value.GetDoubleString(0, 3, 0, 1, nullptr);
                row->GetItem(item.type + 1)->SetValue(text);
                values << "Obj" << index << ":" << item.keyword << " " << QString::fromStdWString(text).toStdString()
                       << "\n";
            }
            // The row keeps the address as a number and does not own the circle. Moving the
            // unique_ptr into the vector below leaves the circle where it is, so the address stays
            // valid.
            row->SetData(reinterpret_cast<uintptr_t>(circle.get()));
            made.control->AddRow(std::move(row));
            made.circles.push_back(std::move(circle));
        }
        // Closing flushes the file. The script reads it in the next step and would otherwise miss
        // lines still in the buffer.
        values.close();
        made.made = RunPeer(made, {"make", QString::fromStdString(made.templateFile.string()),
                                   QString::fromStdString(made.values.string())});
        return made;
    }();
    return setup;
}

void FilterFileOurs(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.made) {
        state.SkipWithError("no template");
        return;
    }
    // The manager and the path conversions are made once, outside the time; each iteration writes
    // to the same output path.
    CEngineExcelManager manager;
    const std::wstring templateName = KyFolders::FromPath(setup.templateFile);
    const std::wstring output = KyFolders::FromPath(setup.folder / "ours.xlsx");
    for (auto _ : state) {
        // Only the call itself lies between the two clock readings: reading the template, filling
        // it and saving. A return of zero marks the benchmark as failed.
        const auto start = std::chrono::steady_clock::now();
        const int saved =
            manager.CreateXlsFilterFile(setup.control.get(), templateName.c_str(), output.c_str(), L"", L"", L"");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!saved)
            state.SkipWithError("not saved");
    }
}

void FilterFileDirect(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.made) {
        state.SkipWithError("no template");
        return;
    }
    for (auto _ : state) {
        // Each iteration starts a new Python process, but the time reported is the one the script
        // prints. trimmed() removes the line end before the number is converted.
        QByteArray seconds;
        if (!RunPeer(setup,
                     {"fill", QString::fromStdString(setup.templateFile.string()),
                      QString::fromStdString(setup.values.string()),
                      QString::fromStdString((setup.folder / "openpyxl.xlsx").string())},
                     &seconds)) {
            state.SkipWithError("openpyxl failed");
            break;
        }
        state.SetIterationTime(seconds.trimmed().toDouble());
    }
}

} // namespace

// Used for both registrations and for the name suffix in main, so the lookup there follows a
// change made here.
constexpr int kIterations = 10;
BENCHMARK(FilterFileOurs)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterFileDirect)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Declared first, so it is destroyed last, after the application object.
    const BenchSupport::TemporaryHome home("filter-bench");
    if (!home.IsMade())
        return 1;
    // Qt reads this variable when QApplication is constructed, so it is set before that. A
    // platform chosen by the caller is kept; otherwise the bench needs no display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With 10 iterations the full names end in "/iterations:10/manual_time", the form in which the
    // reporter is asked for them.
    const std::string suffix = "/iterations:" + std::to_string(kIterations) + "/manual_time";
    const double ours = reporter.Time("FilterFileOurs" + suffix);
    const double openpyxl = reporter.Time("FilterFileDirect" + suffix);
    if (ours > 0 && openpyxl > 0)
        std::printf("filter file of 5,000 placeholders: ours %.1f ms, openpyxl %.1f ms, ours / openpyxl = %.3f\n",
                    ours, openpyxl, ours / openpyxl);
    benchmark::Shutdown();
    // Removes the script, values, template and both outputs. With an error_code a failed removal
    // does not throw, and the result is ignored.
    std::error_code error;
    std::filesystem::remove_all(TheSetup().folder, error);
    return 0;
}
