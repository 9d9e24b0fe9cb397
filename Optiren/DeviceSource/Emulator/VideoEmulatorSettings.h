#pragma once
// The emulator's slide-show list in the per-user settings: key
// "SOFTWARE\Corvane\Tolm\VideoEmulator", "nImages" entries named "Img%d".

#include "Optiren/OptirenExport.h"

#include <optional>
#include <string>
#include <vector>

namespace VideoEmulatorSettings {

constexpr wchar_t kKeyPath[] = L"SOFTWARE\\Corvane\\Tolm\\VideoEmulator";
// A damaged count cannot make a reader loop for hours.
constexpr int kMaxImages = 100000;

// Every "Img%d" for n below "nImages", a missing text read as empty; no value
// when the key does not open.
OPTIREN_API std::optional<std::vector<std::wstring>> ReadImageList();
// "nImages" and one "Img%d" per entry; older entries beyond the count stay.
OPTIREN_API bool WriteImageList(const std::vector<std::wstring>& images);

} // namespace VideoEmulatorSettings
