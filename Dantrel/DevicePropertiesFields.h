#pragma once
// The stored fields that the device property archives share, each written from
// its getter or read and handed to its setter at once, and the records'
// loading and saving in the serial archive form.

#include "Dantrel/SerialDevicePropertiesBase.h"
#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"

#include <filesystem>
#include <string>
#include <type_traits>

namespace DevicePropertiesFields {

template <class Archive, class Object, class Value, class Argument>
void Field(Archive& ar, Object& object, Value (Object::*get)() const, void (Object::*set)(Argument))
{
    if constexpr (Archive::is_saving::value) {
        const Value value = (object.*get)();
        ar << value;
    } else {
        std::remove_cvref_t<Argument> value{};
        ar >> value;
        (object.*set)(value);
    }
}

// Port name, baud rate, parity, data bits, flow control and stop bits, as stored.
template <class Archive> void SerialBlock(Archive& ar, CSerialDevicePropertiesBase& properties)
{
    using P = CSerialDevicePropertiesBase;
    Field(ar, properties, &P::GetCOMPort, &P::SetCOMPort);
    Field(ar, properties, &P::GetBaudRate, &P::SetBaudRate);
    Field(ar, properties, &P::GetParityValue, &P::SetParity);
    Field(ar, properties, &P::GetDataBitsValue, &P::SetDataBits);
    Field(ar, properties, &P::GetFlowControlValue, &P::SetFlowControl);
    Field(ar, properties, &P::GetStopBitsValue, &P::SetStopBits);
}

// The doubles through the archive's map adapter (class version 0); reading
// replaces what the map held once the whole map is read.
template <class Archive> void DoubleMap(Archive& ar, CSerialDevicePropertiesBase& properties)
{
    CSerialDevicePropertiesBase::DoubleMap map;
    if constexpr (Archive::is_saving::value)
        map = properties.GetDoubleMap();
    KyArchive::SerializeMap(ar, map);
    if constexpr (!Archive::is_saving::value)
        properties.SetDoubleMap(std::move(map));
}

// A record refers to a live properties object; saving only reads it.
template <class Record, class Properties>
bool Save(const std::filesystem::path& file, const Properties& properties)
{
    const Record record{const_cast<Properties*>(&properties)};
    return KyArchive::SaveObject(file, record, KyArchive::kSerialFormat);
}

template <class Record, class Properties> bool Load(const std::filesystem::path& file, Properties& properties)
{
    Record record{&properties};
    return KyArchive::LoadObject(file, record, KyArchive::kSerialFormat);
}

} // namespace DevicePropertiesFields
