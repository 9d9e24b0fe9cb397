#pragma once
// CUtility: the static helpers of the translucent window kit: a module's
// folder, whether a file exists, pictures and other resources of a language
// library, and a window region from a picture's alpha.
//
// A module here is a language library's resource root (":/Engine/Ko"); an
// empty one means the engine's current language library. A resource is the
// file "<root>/<id>.<type>" with the type in lower case ("PNG" gives
// "8013.png"); RT_BITMAP names "<id>.bmp". Pictures are read through
// QImageReader with its allocation limit, so a broken, huge or missing one
// gives a null picture.

#include "Engine/Foundation/EngineExport.h"

#include <QImage>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <string>

class ENGINE_API CUtility
{
public:
    // The resource type of a device-dependent bitmap; its picture loses any alpha.
    static constexpr const wchar_t* RT_BITMAP = L"BITMAP";

    // The folder of the module holding the address, with a trailing '/'; the
    // executable's for null. Empty when unknown.
    static std::wstring GetModulePath(const void* hModule);
    // 1 when the path names a file that can be opened for reading (not a
    // folder), else 0.
    static int IsFileExist(const wchar_t* lpszFilePath);
    // Writes the resource's bytes to the file through a temporary file that
    // replaces it only when complete, so a failed write keeps the old file.
    // 0 when the resource is missing or empty or the file cannot be written.
    static int ExtractResourceToFile(const wchar_t* lpszType, uint32_t nResID, const wchar_t* lpszFilename,
                                     const QString& hModule = {});
    // The picture of the resource; null when there is none or it cannot be read.
    static QImage LoadImageW(uint32_t nID, const wchar_t* lpszType, const QString& hModule = {});
    // The picture of a file; null when it is missing or cannot be read.
    static QImage LoadImageFile(const wchar_t* lpszFilename);

    // The region of the pixels whose alpha exceeds the threshold (all pixels of
    // a picture without alpha); empty for a null picture.
    static QRegion CreateRegionFromBitmap(const QImage& pBitmap, uint8_t alphaThreshold = 0);
    // The same for the picture of a file or a resource; empty when there is none.
    static QRegion CreateRegion(const wchar_t* lpszFilename, uint8_t alphaThreshold = 0);
    static QRegion CreateRegion(uint32_t nID, const wchar_t* lpszType, const QString& hModule = {},
                                uint8_t alphaThreshold = 0);

private:
    static QString ResourcePath(uint32_t nID, const wchar_t* lpszType, const QString& hModule);
};
