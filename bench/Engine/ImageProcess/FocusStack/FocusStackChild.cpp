// The program whose time and memory the focus-stack benchmark measures: it
// reads the frames, combines them with one method and writes the result, and
// links nothing but the engine, as a host of the combiner would.
//
//   bench_EngineImageProcessCombineFocusStackChild METHOD OUTPUT FRAME...
//
// METHOD is one of the six methods, or "PyramidWeightedAverage" or
// "PyramidMaximumContrast" followed by ":P1,P2,P3": the steps of that method
// run with these pyramid weights (for the quality the weights cost).

#include "Engine/Foundation/KyImage.h"
#include "bench/Support/BenchSupport.h"
#include "tests/Engine/ImageProcess/FocusStackMethods.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The pyramid steps with other weights; 0 when the name asks for none.
int CombineWithWeights(CEngineImageProcessCombine& combine, const std::string& method,
                       std::vector<CKyImage*>& frames, CKyImage& result)
{
    const size_t colon = method.find(':');
    const std::string family = method.substr(0, colon);
    const bool weighted = family == "PyramidWeightedAverage";
    if (!weighted && family != "PyramidMaximumContrast")
        return 0;
    int p1 = 0, p2 = 0, p3 = 0;
    if (std::sscanf(method.c_str() + colon + 1, "%d,%d,%d", &p1, &p2, &p3) != 3)
        return 0;
    if (combine.PrepareImageBuffer(frames) != 1 || combine.PyramidClear() != 1)
        return -1;
    for (const int frame : std::vector<int>(combine.GetFrameList()))
        if ((weighted ? combine.PyramidWeight(frame) : combine.PyramidMax(frame)) != 1)
            return -1;
    combine.SetPyramidWeights(p1, p2, p3);
    if ((weighted ? combine.PyramidWToOut() : combine.PyramidToOut()) != 1)
        return -1;
    return combine.WriteOutputPicture(&result);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string method = argv[1];
    const std::string output = argv[2];
    FocusTest::Method run = nullptr;
    for (const auto& [name, m] : FocusTest::Methods())
        if (method == name)
            run = m;
    std::vector<std::unique_ptr<CKyImage>> pictures;
    std::vector<CKyImage*> frames;
    for (int i = 3; i < argc; ++i) {
        pictures.push_back(std::make_unique<CKyImage>());
        if (!pictures.back()->Load(fs::path(argv[i]).wstring()))
            return 3;
        frames.push_back(pictures.back().get());
    }
    const fs::path work = fs::path(output).parent_path() / ("work-" + std::to_string(getpid()));
    fs::create_directories(work);
    CKyImage result;
    int code = 0;
    {
        CEngineImageProcessCombine combine(static_cast<int>(BenchSupport::ProcessThreads()), work.wstring());
        code = run ? (combine.*run)(frames, &result) : CombineWithWeights(combine, method, frames, result);
    }
    fs::remove_all(work);
    if (code != 1)
        return 4;
    return result.Save(fs::path(output).wstring(), CKyImage::GetImageTypeFromExt(L"tif")) ? 0 : 5;
}
