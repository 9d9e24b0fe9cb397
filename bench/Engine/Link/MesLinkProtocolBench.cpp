// MES replies of a mebibyte of line ends around a wafer list, parsed by
// ParseReply, beside the least any parser of them does: one pass that drops
// the carriage returns and line feeds, then a search for the list's tag.

#include "Engine/Link/MesLinkProtocol.h"
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t kMebibyte = size_t{1} << 20;

// Line ends `pattern` repeated to `size` characters, with a wafer list inside.
std::wstring Reply(const std::wstring& pattern, size_t size)
{
    std::wstring text = L"<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST>W01,W02,W03";
    while (text.size() < size)
        text += pattern;
    text += L"</WAFERLIST></MSG>";
    return text;
}

const std::wstring& Text(int which)
{
    static const std::wstring returns = Reply(L"\r", kMebibyte);
    static const std::wstring lineEnds = Reply(L"\r\n", kMebibyte);
    static const std::wstring tags = Reply(L"<MSG>\r\n</MSG>", kMebibyte);
    return which == 0 ? returns : which == 1 ? lineEnds : tags;
}

void Ours(benchmark::State& state, int which)
{
    const std::wstring& text = Text(which);
    for (auto _ : state) {
        MesLinkProtocol::Reply reply = MesLinkProtocol::ParseReply(text);
        benchmark::DoNotOptimize(reply);
    }
}

void Direct(benchmark::State& state, int which)
{
    const std::wstring& text = Text(which);
    for (auto _ : state) {
        std::wstring kept = text;
        std::erase_if(kept, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
        benchmark::DoNotOptimize(kept.find(L"<CMD>WAFERLIST_REP</CMD>"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* cases[] = {"CarriageReturns", "LineEnds", "MessageTags"};
    for (int which = 0; which < 3; ++which) {
        const std::string name = cases[which];
        benchmark::RegisterBenchmark((name + "/Ours").c_str(), Ours, which)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/Direct").c_str(), Direct, which)->Unit(benchmark::kMillisecond);
    }
    BenchSupport::InitializeInterleaved(argc, argv);
    BenchSupport::RatioReporter::RunAndPrint(true);
    return 0;
}
