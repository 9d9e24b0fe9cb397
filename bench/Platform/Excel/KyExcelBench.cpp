// A report of 10,000 rows by 20 columns, half texts and half numbers, written
// through our workbook writer (wide texts in, saved beside the file and moved
// there) beside libxlsxwriter writing the same cells (UTF-8 texts in) in the
// same run.

#include "Platform/Excel/KyExcelWorkbook.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Both benchmarks write the same prepared cells, each iteration building a whole workbook from
// scratch and saving it to the same temporary path. Making the cells stays outside the timing,
// because ReportCells builds its table once, before the loop. Saving is inside it, so the time
// covers the finished file and not just the cell calls.
constexpr int kRows = 10000;
constexpr int kColumns = 20;

// Parallel lists: one index gives a text in both encodings and the number to its right. There are
// 10,000 * 10 = 100,000 entries, row by row.
struct Cells
{
    std::vector<std::wstring> wide;
    std::vector<std::string> utf8;
    std::vector<double> numbers;
};

// Even columns hold texts, odd columns numbers.
const Cells& ReportCells()
{
    static const Cells cells = [] {
        Cells made;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; column += 2) {
                // Row 3, column 4 gives the text ending in "3-4" and the number 3 * 0.25 + 4 =
                // 4.75, at index 3 * 10 + 2 = 32.
                const std::string text = "측정 " + std::to_string(row) + "-" + std::to_string(column);
                made.utf8.push_back(text);
                made.wide.push_back(L"측정 " + std::to_wstring(row) + L"-" + std::to_wstring(column));
                made.numbers.push_back(row * 0.25 + column);
            }
        }
        return made;
    }();
    return cells;
}

std::filesystem::path Output(const char* name)
{
    // The process id keeps two runs at the same time from sharing a file.
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + ".xlsx");
}

void OurWriter(benchmark::State& state)
{
    const Cells& cells = ReportCells();
    const std::filesystem::path file = Output("kyexcel-bench-ours");
    for (auto _ : state) {
        KyExcel::Workbook book;
        KyExcel::Sheet* sheet = book.AddSheet(L"Report");
        // Steps in the order ReportCells filled the lists; another loop order would need another
        // index.
        std::size_t index = 0;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; column += 2, ++index) {
                sheet->WriteText(row, column, cells.wide[index]);
                sheet->WriteNumber(row, column + 1, cells.numbers[index]);
            }
        }
        if (!book.Save(file))
            state.SkipWithError(book.Error().c_str());
    }
    std::filesystem::remove(file);
}

void Libxlsxwriter(benchmark::State& state)
{
    const Cells& cells = ReportCells();
    const std::filesystem::path file = Output("kyexcel-bench-peer");
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(file.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Report");
        std::size_t index = 0;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; column += 2, ++index) {
                worksheet_write_string(sheet, row, column, cells.utf8[index].c_str(), nullptr);
                worksheet_write_number(sheet, row, column + 1, cells.numbers[index], nullptr);
            }
        }
        // workbook_close writes the file and frees the workbook, so it belongs to the timed work
        // and book is invalid after it.
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
    std::filesystem::remove(file);
}

BENCHMARK(OurWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(Libxlsxwriter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
