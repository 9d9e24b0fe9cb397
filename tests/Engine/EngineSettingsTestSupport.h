#pragma once
// Helpers for the tests of the engine's settings archives: a fresh application-data
// folder below the test process's temporary home, and the expected files.

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace KyTest {

// Sets the viewer's names, so that the archives go to
// <XDG data home>/Corvane/Velkaro; returns that folder.
inline std::filesystem::path UseTemporaryAppData()
{
    EngineApplicationManager()->SetSolutionName(L"Velkaro", L"Corvane");
    return KyFolders::ToPath(EngineApplicationManager()->GetAppDataPath());
}

// The expected bytes of a settings file at its defaults (tests/data/Engine/Settings).
inline std::string ExpectedDefaultFile(const std::string& name)
{
    return ReadFile(TestDataDir() / "Engine" / "Settings" / (name + ".default"));
}

// Copies of the file cut short at token boundaries, from nothing to the file
// without its last token. (A cut inside the last number would leave a shorter
// number that still reads.)
inline std::vector<std::string> TruncatedCopies(const std::string& whole)
{
    std::vector<std::string> copies;
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{29}, whole.size() / 3,
                               whole.size() / 2, whole.size() - 3}) {
        const std::size_t cut = whole.rfind(' ', length);
        copies.push_back(cut == std::string::npos ? std::string() : whole.substr(0, cut));
    }
    return copies;
}

} // namespace KyTest
