#pragma once
// CFeaturePersistence: a camera's whole feature set as a text file of our own.
// Every feature the camera can read and write now is one line, "name<TAB>value";
// a feature that a selector chooses is written once per entry of the selector,
// as "name[selector=entry]<TAB>value", followed by the selector's own line.
// Values: integers in decimal, floats in the shortest text that reads back
// exactly, enumeration entries by name, booleans as 0 or 1, strings with \\,
// \t, \n, \r and \xHH escapes. Lines starting with '#' are comments.
//
// Save writes the file whole through a temporary file, so a failed save leaves
// the old file. Load checks the whole file first (its size, every line, every
// feature, selector and entry against the camera) and sets nothing unless all
// of it holds; then it sets the features in file order, going round again for
// those another feature kept from being written (a width wider than the
// offset allows, a gain while the automatic gain is on), and with validation
// reads every value it set back. Every failure is an SdkError.

#include "Platform/CameraSdk/BaslerUSB/BaslerNodeMap.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerSdkTypes.h"

#include <cstddef>
#include <filesystem>

namespace BaslerSdk {

class BASLER_SDK_API CFeaturePersistence
{
public:
    // A feature set is a few kilobytes; no larger file is read.
    static constexpr size_t kLargestFile = 1024 * 1024;

    static void Save(const std::filesystem::path& file, INodeMap& nodeMap);
    static void Load(const std::filesystem::path& file, INodeMap& nodeMap, bool validate = true);
};

} // namespace BaslerSdk
