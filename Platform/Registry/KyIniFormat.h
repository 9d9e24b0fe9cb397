#pragma once
// The INI layout QSettings uses for its native and INI formats, read and
// written by our own code and registered as a QSettings format. Qt's own
// writer reports a file cut short by a failed write (a full disk) as written
// and puts it in place of the old one; this one checks every byte reached the
// temporary file, so QSettings keeps the old file instead.

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>

namespace KyIniFormat {

// The registered format (files ending in ".conf" for organisation and
// application settings).
QSettings::Format Format();

// Reads the text into the map of keys ("section/key"); false for a file that
// is not wholly INI text (what parses is still read), which must then not be
// written over.
bool Parse(QByteArrayView text, QSettings::SettingsMap& map);

// The INI text of the map; false for a value of a type the file cannot hold.
bool Serialize(const QSettings::SettingsMap& map, QByteArray& text);

} // namespace KyIniFormat
