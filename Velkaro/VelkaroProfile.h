#pragma once
// The viewer's profile section in the per-user settings: the key
// "SOFTWARE\Corvane\Velkaro\<section>", where the section is
// "KorSettings_1_0_2" in Korean and "EnuSettings_1_0_2" otherwise (the
// program's version 1.0.2). It keeps the last activated camera.

#include "Optiren/OptirenModuleInfo.h"

#include <string>

namespace VelkaroProfile {

constexpr wchar_t kMakerName[] = L"Corvane";
constexpr wchar_t kProgramName[] = L"Velkaro";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionBuild = 2;

// "KorSettings_1_0_2" for language 1, "EnuSettings_1_0_2" for any other.
std::wstring SectionName(int language);
// The settings key of a section.
std::wstring SectionKeyPath(const std::wstring& section);

// The last camera as stored; type and order are -1 and the texts empty where
// a value is missing.
struct LastCamera
{
    int type = -1;
    std::wstring moduleName;
    std::wstring guid;
    int order = -1;
};

LastCamera ReadLastCamera(const std::wstring& section);
// False when the values could not all be written.
bool WriteLastCamera(const std::wstring& section, const __OptirenModuleInfo& camera);

// Whether the list entry is the stored camera: type, module name, GUID and
// order all equal (texts compared exactly).
bool IsSameCamera(const LastCamera& stored, const __OptirenModuleInfo& camera);

} // namespace VelkaroProfile
