// The stored forms of the macro classes: record version 1 (file name, name,
// description, steps), step version 2 (method, object type, input type,
// points, combine option, source IDs, match objects, then the six maps), match
// object version 1 (the ID only). Older versions read what they held: a step
// below 2 nothing, a match object of version 0 nothing. A version newer than
// ours is refused, since its fields cannot be known.

#include "Engine/Construct/EngineMeasureCombineOptionArchive.h"
#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/Archive/KyArchivePoint3D.h"
#include "Engine/Foundation/Archive/KyArchiveReader.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/Archive/KyArchiveWriter.h"
#include "Engine/Macro/EngineMeasureMacroRecord.h"

#include <system_error>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/version.hpp>

BOOST_CLASS_VERSION(CEngineMeasureMacroRecord, 1)
BOOST_CLASS_VERSION(CEngineMeasureMacroStep, 2)
BOOST_CLASS_VERSION(CEngineMeasureMacroStepMatchObject, 1)

namespace {

template <class T>
void RefuseNewer(const unsigned int version)
{
    if (version > boost::serialization::version<T>::value)
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version);
}

} // namespace

template <class Archive>
void CEngineMeasureMacroStepMatchObject::serialize(Archive& ar, const unsigned int version)
{
    RefuseNewer<CEngineMeasureMacroStepMatchObject>(version);
    if (version < 1)
        return;
    KyArchive::SerializeString(ar, m_id);
}

template <class Archive>
void CEngineMeasureMacroStep::serialize(Archive& ar, const unsigned int version)
{
    RefuseNewer<CEngineMeasureMacroStep>(version);
    if (version < 2)
        return;
    ar & m_method;
    ar & m_objectType;
    ar & m_inputType;
    ar & m_points;
    ar & m_combineOption;
    KyArchive::SerializeArray(ar, m_sourceIds);
    KyArchive::SerializeArray(ar, m_matchObjects);
    KyArchive::SerializeMap(ar, m_referenceUse);
    KyArchive::SerializeMap(ar, m_referenceValue);
    KyArchive::SerializeMap(ar, m_judgLowerUse);
    KyArchive::SerializeMap(ar, m_judgUpperUse);
    KyArchive::SerializeMap(ar, m_judgLowerProperty);
    KyArchive::SerializeMap(ar, m_judgUpperProperty);
}

template <class Archive>
void CEngineMeasureMacroRecord::serialize(Archive& ar, const unsigned int version)
{
    RefuseNewer<CEngineMeasureMacroRecord>(version);
    KyArchive::SerializeString(ar, m_fileName);
    KyArchive::SerializeString(ar, m_name);
    KyArchive::SerializeString(ar, m_description);
    KyArchive::SerializeArray(ar, m_steps);
}

#define KY_MACRO_ARCHIVE_INSTANCES(Class)                                                                     \
    template void Class::serialize<KyArchive::TextWriter>(KyArchive::TextWriter&, const unsigned int);        \
    template void Class::serialize<KyArchive::TextReader>(KyArchive::TextReader&, const unsigned int);

KY_MACRO_ARCHIVE_INSTANCES(CEngineMeasureMacroStepMatchObject)
KY_MACRO_ARCHIVE_INSTANCES(CEngineMeasureMacroStep)
KY_MACRO_ARCHIVE_INSTANCES(CEngineMeasureMacroRecord)

// Defined here, where the class versions are known.
int CEngineMeasureMacroRecord::WritePropertyFile(const std::filesystem::path& file) const
{
    if (!IsMacroKey(m_fileName))
        return 0;
    return KyArchive::SaveObject(file, *this, KyArchive::kEngineFormat) ? 1 : 0;
}

int CEngineMeasureMacroRecord::ReadPropertyFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return 0;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > KyArchive::kLargestFile)
        return 0;
    // Read into a record of its own, so a refused file changes nothing here.
    CEngineMeasureMacroRecord read;
    if (!KyArchive::LoadObject(file, read, KyArchive::kEngineFormat) || !IsMacroKey(read.m_fileName))
        return 0;
    *this = std::move(read);
    return 1;
}
