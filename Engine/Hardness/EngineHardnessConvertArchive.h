#pragma once
// The stored form of a hardness conversion table (class version 1): its name,
// then for each of the 23 value types in id order its column (the array form:
// count, element version, values) and its include flag. One table is one
// settings archive file in the engine's format.

#include "Engine/Hardness/EngineHardnessConvertTable.h"

#include <filesystem>

namespace EngineHardnessConvertArchive {

// Writes the table as the whole file, through a temporary file beside it;
// false (the old file as it was) when anything fails.
bool Save(const std::filesystem::path& file, const CEngineHardnessConvertTable& table);
// Reads a table file whole; false, with the table untouched, for a file that is
// missing, above the settings-file limit or does not read as a table archive.
bool Load(const std::filesystem::path& file, CEngineHardnessConvertTable& table);

} // namespace EngineHardnessConvertArchive
