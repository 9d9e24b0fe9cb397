// The archive of the serial settings: one object of class version 1 holding the
// use-serial switch, the serial block and the doubles.

#include "Dantrel/DevicePropertiesArchive.h"
#include "Dantrel/DevicePropertiesFields.h"

#include <boost/serialization/version.hpp>

namespace {

struct SerialRecord
{
    CSerialDevicePropertiesBase* properties;

    template <class Archive> void serialize(Archive& ar, const unsigned int /*version*/)
    {
        using namespace DevicePropertiesFields;
        Field(ar, *properties, &CSerialDevicePropertiesBase::IsUseSerial,
              &CSerialDevicePropertiesBase::SetUseSerial);
        SerialBlock(ar, *properties);
        DoubleMap(ar, *properties);
    }
};

} // namespace

BOOST_CLASS_VERSION(SerialRecord, 1)

namespace DevicePropertiesArchive {

bool Save(const std::filesystem::path& file, const CSerialDevicePropertiesBase& properties)
{
    return DevicePropertiesFields::Save<SerialRecord>(file, properties);
}

bool Load(const std::filesystem::path& file, CSerialDevicePropertiesBase& properties)
{
    return DevicePropertiesFields::Load<SerialRecord>(file, properties);
}

} // namespace DevicePropertiesArchive
