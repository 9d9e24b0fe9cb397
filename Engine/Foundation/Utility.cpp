/*
 * Finds module folders, tests and writes files, and turns resources or picture files into images
 * and window regions. Resource calls build a path from root, ID and type, read its bytes, then
 * either decode them or write them out; the region overloads load a picture and hand it to the
 * alpha scan. Failure travels along this chain as an empty value: no path gives no bytes, then a
 * null picture, then an empty region. With no root passed in, the resource manager is asked on
 * each call, so results follow its current root.
 */
#include "Engine/Foundation/Utility.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Imaging/Codec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

QImage ReadPicture(QImageReader& reader)
{
    // The reader keeps to its allocation limit, so a huge picture is refused
    // before its pixels are allocated.
    QImage picture;
    // On failure a fresh null image is returned, so a partly decoded picture never reaches the
    // caller.
    if (!reader.read(&picture))
        return {};
    return picture;
}

QImage ReadPictureBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    // The data must be set before opening, because QBuffer ignores setData while it is open.
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // No format or file name is given, so the reader recognises the format from the bytes
    // themselves.
    QImageReader reader(&buffer);
    return ReadPicture(reader);
}

// An empty path, a file that cannot be opened and an empty file all give an empty array; callers
// cannot tell them apart.
QByteArray ReadResource(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

std::wstring CUtility::GetModulePath(const void* hModule)
{
    std::wstring folder;
    if (hModule) {
        folder = KyFolders::ModuleFolder(hModule);
    } else {
        std::error_code error;
        // On Linux this link names the running executable. The error_code overload reports failure
        // without throwing, which leaves the folder empty.
        const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error)
            folder = KyFolders::FromPath(executable.parent_path());
    }
    if (folder.empty())
        return {};
    return folder.back() == L'/' ? folder : folder + L'/';
}

int CUtility::IsFileExist(const wchar_t* lpszFilePath)
{
    if (!lpszFilePath || !*lpszFilePath)
        return 0;
    std::filesystem::path path;
    try {
        path = KyFolders::ToPath(lpszFilePath);
    } catch (...) {
        return 0;
    }
    // Opening tests read permission as well as existence. O_NONBLOCK keeps a named pipe without a
    // writer from blocking the call, and O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return 0;
    struct stat status{};
    // Asking the open descriptor rather than the path again ensures that the object checked is the
    // one that was opened. Folders, pipes and devices fail the regular-file test.
    const bool isFile = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    return isFile ? 1 : 0;
}

QString CUtility::ResourcePath(uint32_t nID, const wchar_t* lpszType, const QString& hModule)
{
    if (!lpszType || !*lpszType)
        return {};
    const QString root = hModule.isEmpty() ? EngineResourceManager()->GetResourceRoot() : hModule;
    if (root.isEmpty())
        return {};
    const QString type = QString::fromWCharArray(lpszType);
    const QString extension = type == QString::fromWCharArray(RT_BITMAP) ? QStringLiteral("bmp") : type.toLower();
    return root + QLatin1Char('/') + QString::number(nID) + QLatin1Char('.') + extension;
}

int CUtility::ExtractResourceToFile(const wchar_t* lpszType, uint32_t nResID, const wchar_t* lpszFilename,
                                    const QString& hModule)
{
    if (!lpszFilename || !*lpszFilename)
        return 0;
    const QByteArray bytes = ReadResource(ResourcePath(nResID, lpszType, hModule));
    // Stops before the target is touched, so a missing resource leaves an existing file alone.
    if (bytes.isEmpty())
        return 0;
    // Exceptions from the path conversion or the replacement become 0, like an ordinary write
    // failure.
    try {
        std::string error;
        const bool written = KyImaging::ReplaceFile(
            KyFolders::ToPath(lpszFilename),
            [&bytes](KyImaging::ByteSink& sink) { return sink.Write(bytes.constData(), size_t(bytes.size())); },
            error);
        return written ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

QImage CUtility::LoadImageW(uint32_t nID, const wchar_t* lpszType, const QString& hModule)
{
    const QImage picture = ReadPictureBytes(ReadResource(ResourcePath(nID, lpszType, hModule)));
    // This test must come before the type is used below: a null type yields an empty path and so a
    // null picture, and returns here.
    if (picture.isNull())
        return {};
    // A device-dependent bitmap carries no alpha and no palette.
    if (QString::fromWCharArray(lpszType) == QString::fromWCharArray(RT_BITMAP))
        return picture.convertToFormat(QImage::Format_RGB32);
    return picture;
}

QImage CUtility::LoadImageFile(const wchar_t* lpszFilename)
{
    // The file check turns away folders, pipes and devices before the image reader opens anything.
    if (!lpszFilename || !*lpszFilename || !IsFileExist(lpszFilename))
        return {};
    QImageReader reader(QString::fromWCharArray(lpszFilename));
    return ReadPicture(reader);
}

QRegion CUtility::CreateRegionFromBitmap(const QImage& pBitmap, uint8_t alphaThreshold)
{
    if (pBitmap.isNull())
        return {};
    const int width = pBitmap.width();
    const int height = pBitmap.height();
    // Without alpha the threshold plays no part, and the full rectangle is returned even for 255.
    if (!pBitmap.hasAlphaChannel())
        return QRegion(0, 0, width, height);
    // ARGB32 stores each pixel as one QRgb with alpha not premultiplied, which the row cast below
    // relies on.
    const QImage argb = pBitmap.convertToFormat(QImage::Format_ARGB32);

    // Runs of kept pixels, row by row; a row whose runs equal the row above
    // extends that band, so the rectangles come in the banded order that
    // QRegion::setRects needs.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous;
    // Index of the first rectangle of the current band; the rectangles from here to the end are
    // the ones a matching row stretches.
    size_t bandStart = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // Runs are half-open. With threshold 0, alphas 0, 255, 255, 0, 9 give (1, 3) and (4, 5);
        // at least one dropped pixel separates neighbouring runs.
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < width;) {
            while (x < width && qAlpha(row[x]) <= alphaThreshold)
                ++x;
            const int start = x;
            while (x < width && qAlpha(row[x]) > alphaThreshold)
                ++x;
            if (x > start)
                runs.emplace_back(start, x);
        }
        // An empty row never extends a band. It falls through and clears previous, so an equal row
        // after a gap starts new rectangles instead of bridging the gap.
        if (y > 0 && !runs.empty() && runs == previous) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
            continue;
        }
        bandStart = rects.size();
        // QRect corners are inclusive, hence end - 1: the run (1, 3) covers columns 1 and 2. If
        // the next row has the same runs, only the bottom moves down.
        for (const auto& [start, end] : runs)
            rects.emplace_back(QPoint(start, y), QPoint(end - 1, y));
        previous = std::move(runs);
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

QRegion CUtility::CreateRegion(const wchar_t* lpszFilename, uint8_t alphaThreshold)
{
    return CreateRegionFromBitmap(LoadImageFile(lpszFilename), alphaThreshold);
}

QRegion CUtility::CreateRegion(uint32_t nID, const wchar_t* lpszType, const QString& hModule,
                               uint8_t alphaThreshold)
{
    return CreateRegionFromBitmap(LoadImageW(nID, lpszType, hModule), alphaThreshold);
}
