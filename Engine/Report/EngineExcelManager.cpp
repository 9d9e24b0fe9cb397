/*
 * Keeps the export options of the Excel reports under one archive key, measures the digit width of
 * the default font, and can save a small test workbook. EngineExcelManager hands out the single
 * shared instance, so options changed through it apply to later callers too.
 */
#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Report/EngineExcelReport.h"
#include "Platform/Excel/KyExcelWorkbook.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// What Excel takes for Calibri 11 when nothing can be measured.
constexpr int kDigitWidthWithoutFont = 7;
// A size of 11 points at 96 dots per inch gives 11 * 96 / 72 = 14.67, rounded to 15 pixels.
constexpr double kPointsPerInch = 72.0;

} // namespace

CEngineExcelManager::~CEngineExcelManager() = default;

int CEngineExcelManager::LoadProperties()
{
    return m_properties.ReadProperty(kPropertyKey);
}

int CEngineExcelManager::SaveProperties()
{
    return m_properties.WriteProperty(kPropertyKey);
}

int CEngineExcelManager::getMaximumDigitWidth(const KyExcel::Workbook* workbook) const
{
    // Font metrics need a GUI application, so a plain QCoreApplication gets the fixed width. The
    // workbook is only tested for null; font name and size come from the class constants.
    if (!workbook || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return kDigitWidthWithoutFont;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return kDigitWidthWithoutFont;
    // The font's height in pixels, as a multiply-divide rounds it.
    const int pixels = static_cast<int>(
        std::lround(KyExcel::Workbook::kDefaultFontSize * screen->logicalDotsPerInchY() / kPointsPerInch));
    if (pixels <= 0)
        return kDigitWidthWithoutFont;
    QFont font(QString::fromWCharArray(KyExcel::Workbook::kDefaultFontName));
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    int widest = 0;
    bool measured = false;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        // Digits the font lacks are left out, as their width would not be the font's own. If all
        // ten are lacking, the fixed width is returned.
        if (!metrics.inFont(QChar(digit)))
            continue;
        measured = true;
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    }
    return measured ? std::max(widest, 0) : kDigitWidthWithoutFont;
}

int CEngineExcelManager::TEST(const std::wstring& picture) const
{
    // Qt gives no temporary folder when the one named does not exist; the
    // file must then not land in the current folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty())
        return 0;
    KyExcel::Workbook workbook;
    if (KyExcel::Sheet* sheet = workbook.AddSheet(L"QQQQQQ"))
        EngineExcelReport::PlacePicture(*sheet, 0, 0, picture);
    // The result tells of the save alone; whether the picture could be placed does not enter into
    // it.
    return EngineExcelReport::SaveWorkbook(workbook, QDir(folder).filePath("1.xlsx").toStdWString()) ? 1 : 0;
}

CEngineExcelManager* EngineExcelManager()
{
    // Built at the first call and destroyed at program exit. Callers share the pointer and must
    // not delete it.
    static CEngineExcelManager manager;
    return &manager;
}
