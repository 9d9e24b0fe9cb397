#include "Velkaro/VelkaroSnapshotFile.h"

#include "Engine/Foundation/KyImage.h"

#include <QString>

namespace VelkaroSnapshotFile {

namespace {

struct FilterEntry
{
    const char* text;
    const char* patterns; // separated by blanks, as the file dialog reads them
};

constexpr FilterEntry kFilters[] = {
    {"BMP", "*.BMP"},
    {"JPEG", "*.JPG *.JPEG *.JPE *.JFI"},
    {"CompuServe GIF", "*.GIF"},
    {"PNG", "*.PNG"},
    {"TIFF", "*.TIF *.TIFF"},
    {"Targa", "*.TGA"},
    {"PCX", "*.PCX"},
    {"Wireless Bitmap", "*.WBMP *.WBM"},
    {"WMF", "*.WMF *.EMF"},
    {"JP2", "*.JP2 *.J2K"},
    {"JPC", "*.JPC *.J2C"},
    {"PGX", "*.PGX"},
    {"RAS", "*.RAS"},
    {"Portable Bit Map", "*.PNM *.PGM *.PPM"},
    {"MNG", "*.MNG"},
    {"Photoshop", "*.PSD"},
    {"RAW", "*.RAW *.NEF *.CRW *.DNG *.ARW *.ERF *.3FR *.DCR *.MEF *.X3F *.RAF *.MRW *.PEF *.SR2 *.ORF"},
};

} // namespace

std::wstring GetFileExtension(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot + 1);
}

uint32_t TypeIdFromPath(const std::wstring& path)
{
    const std::wstring extension = QString::fromStdWString(GetFileExtension(path)).toLower().toStdWString();
    return CKyImage::GetTypeIdFromName(extension);
}

QStringList NameFilters()
{
    QStringList filters;
    for (const FilterEntry& entry : kFilters)
        filters << QStringLiteral("%1 (%2)").arg(QLatin1String(entry.text), QLatin1String(entry.patterns));
    return filters;
}

} // namespace VelkaroSnapshotFile
