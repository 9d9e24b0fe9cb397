/*
 * Serves one fixed table of picture formats, as rows or as filter strings, and runs dialogs the
 * caller has configured. Both run functions block in exec and return an empty result on cancel;
 * neither sets filters itself.
 */
#include "Platform/Ui/KyFileChooser.h"

#include <QFileDialog>

namespace KyUi {

namespace {

// Row order is the order of both the span and the filter list.
constexpr PictureFormat kPictureFormats[] = {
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

std::span<const PictureFormat> PictureFormats()
{
    // The table has static storage, so the span stays valid after the call.
    return kPictureFormats;
}

QStringList PictureFormatFilters()
{
    QStringList filters;
    // The second row gives "JPEG (*.JPG *.JPEG *.JPE *.JFI)".
    for (const PictureFormat& format : kPictureFormats)
        filters << QStringLiteral("%1 (%2)").arg(QLatin1String(format.text), QLatin1String(format.patterns));
    return filters;
}

std::optional<std::wstring> RunFileChooser(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return chosen.front().toStdWString();
}

std::vector<std::wstring> RunFileChooserFiles(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    std::vector<std::wstring> files;
    for (const QString& file : dialog.selectedFiles()) {
        // Empty names are skipped, so even an accepted dialog can give an empty vector.
        if (!file.isEmpty())
            files.push_back(file.toStdWString());
    }
    return files;
}

} // namespace KyUi
