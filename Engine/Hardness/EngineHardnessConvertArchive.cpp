/*
 * Writes one hardness table to an archive file and reads it back. Save and Load hand the table to
 * the KyArchive file functions, and Boost then calls the save and load templates here for its
 * contents. Both templates have to handle the same fields in the same order and with the same
 * types, because the reader finds a field only by its position.
 */
#include "Engine/Hardness/EngineHardnessConvertArchive.h"

#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/Archive/KyArchiveReader.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/Archive/KyArchiveWriter.h"

#include <boost/serialization/split_free.hpp>
#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// The split macro sends Boost's single serialize call to save or load, depending on the archive's
// direction.
BOOST_CLASS_VERSION(CEngineHardnessConvertTable, 1)
BOOST_SERIALIZATION_SPLIT_FREE(CEngineHardnessConvertTable)

namespace boost::serialization {

// A file of a newer version is read as far as this version's fields go.
template <class Archive>
void save(Archive& ar, const CEngineHardnessConvertTable& table, const unsigned int /*version*/)
{
    // A copy, as the columns below are, because the table is const here and the same helpers fill
    // their argument when reading.
    std::wstring name = table.GetTableName();
    KyArchive::SerializeString(ar, name);
    // The number of types is not stored, so a change to kHardnessValueTypeCount changes the file's
    // form.
    for (int type = 0; type < kHardnessValueTypeCount; ++type) {
        std::vector<double> column = *table.GetHardnessColumnArray(type);
        KyArchive::SerializeArray(ar, column);
        const int include = table.GetColumnInclude(type);
        ar << include;
    }
}

template <class Archive>
void load(Archive& ar, CEngineHardnessConvertTable& table, const unsigned int /*version*/)
{
    std::wstring name;
    KyArchive::SerializeString(ar, name);
    table.SetTableName(name.c_str());
    for (int type = 0; type < kHardnessValueTypeCount; ++type) {
        // Fills the table's own column in place through the pointer.
        KyArchive::SerializeArray(ar, *table.GetHardnessColumnArray(type));
        int include = 0;
        ar >> include;
        table.SetColumnInclude(type, include);
    }
}

} // namespace boost::serialization

namespace EngineHardnessConvertArchive {

bool Save(const std::filesystem::path& file, const CEngineHardnessConvertTable& table)
{
    return KyArchive::SaveObject(file, table, KyArchive::kEngineFormat);
}

bool Load(const std::filesystem::path& file, CEngineHardnessConvertTable& table)
{
    // Read into a table of its own, so that a refused file changes nothing.
    CEngineHardnessConvertTable read;
    if (!KyArchive::LoadObject(file, read, KyArchive::kEngineFormat))
        return false;
    table = std::move(read);
    return true;
}

} // namespace EngineHardnessConvertArchive
