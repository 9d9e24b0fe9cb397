#pragma once
// The settings archives of the serial devices: one file per model in the
// serial library's archive form (library version 11, UTF-8, maps with their
// bucket count).
//
// Save replaces the file only once the whole archive is built and written, and
// returns false when it cannot (the old file stays). Load sets each field as
// soon as it is read and returns false on any failure (missing, empty, cut,
// malformed or newer file): the fields read before the failure keep the values
// read, as the devices' defaults then only overwrite what they cover.

#include <filesystem>

class CSerialDevicePropertiesBase;
class CCounterDevicePropertiesBase;
class CHardnessDevicePropertiesBase;

namespace DevicePropertiesArchive {

bool Save(const std::filesystem::path& file, const CSerialDevicePropertiesBase& properties);
bool Load(const std::filesystem::path& file, CSerialDevicePropertiesBase& properties);

bool Save(const std::filesystem::path& file, const CCounterDevicePropertiesBase& properties);
bool Load(const std::filesystem::path& file, CCounterDevicePropertiesBase& properties);

bool Save(const std::filesystem::path& file, const CHardnessDevicePropertiesBase& properties);
bool Load(const std::filesystem::path& file, CHardnessDevicePropertiesBase& properties);

} // namespace DevicePropertiesArchive
