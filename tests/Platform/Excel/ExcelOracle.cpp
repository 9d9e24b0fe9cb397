/*
 * Paints a picture in one colour with Qt and saves it as a PNG; a failed save becomes a test
 * failure.
 */
#include "tests/Platform/Excel/ExcelOracle.h"

#include <QColor>
#include <QImage>

namespace KyTest {

void WritePng(const std::filesystem::path& file, int width, int height, uint32_t rgb)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    if (!image.save(QString::fromStdString(file.string()), "PNG"))
        ADD_FAILURE() << "cannot write " << file;
}

} // namespace KyTest
