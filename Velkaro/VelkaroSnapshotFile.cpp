/*
 * Derives a snapshot's image type from its file name: "shot.v2.JPG" yields the extension "JPG",
 * which is looked up as "jpg", so upper and lower case select the same type.
 */
#include "Velkaro/VelkaroSnapshotFile.h"

#include "Engine/Foundation/KyImage.h"
#include "Platform/Ui/KyFileChooser.h"

#include <QString>

namespace VelkaroSnapshotFile {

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
    return KyUi::PictureFormatFilters();
}

} // namespace VelkaroSnapshotFile
