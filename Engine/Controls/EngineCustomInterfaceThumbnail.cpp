/*
 * Keeps two sequences in step, the list items and m_imageList, through an index stored in the
 * items under kImageRole. DrawThumbnail renders a picture into a cell, the cell goes into
 * m_imageList, and SetItemImage makes the item's icon from it. The icon is a copy, so a changed
 * cell shows only once SetItemImage runs again for its item. Rebuilding, adding and removing
 * switch screen updates off while the two sides differ.
 */
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"

#include "Engine/Foundation/KyImage.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// The item's image index is kept with the item.
constexpr int kImageRole = Qt::UserRole + 1;
// The cell's own ratio, height over width (80 / 90).
constexpr double kCellRatio = 0.8888889;
constexpr QRgb kFrameColour = qRgb(0xC0, 0xC0, 0xC0);

} // namespace

CEngineCustomInterfaceThumbnail::CEngineCustomInterfaceThumbnail(QWidget* parent) : QListWidget(parent)
{
}

CEngineCustomInterfaceThumbnail::~CEngineCustomInterfaceThumbnail() = default;

void CEngineCustomInterfaceThumbnail::Initialize()
{
    m_imageList.clear();
    // Icon mode by itself lets the user drag items about, hence the Static movement below.
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
}

QImage CEngineCustomInterfaceThumbnail::DrawThumbnail(CKyImage* pImage)
{
    QImage cell(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB888);
    cell.fill(Qt::white);
    QPainter painter(&cell);
    const uint32_t width = pImage ? pImage->GetWidth() : 0;
    const uint32_t height = pImage ? pImage->GetHeight() : 0;
    // A picture without pixels has no ratio: the cell stays empty.
    if (pImage && pImage->IsValid() && width > 0 && height > 0) {
        const double ratio = double(height) / double(width);
        int x = 0, y = 0, w = kThumbnailWidth, h = kThumbnailHeight;
        // A 100 x 200 picture has ratio 2 and fills the height: w = 40, x = 25. A 200 x 100 one
        // has ratio 0.5 and fills the width: h = 45, y = 17.
        if (ratio > kCellRatio) {
            w = int(kThumbnailHeight / ratio);
            x = (kThumbnailWidth - w) / 2;
        } else {
            h = int(ratio * kThumbnailWidth);
            y = (kThumbnailHeight - h) / 2;
        }
        // Truncation can bring a side to 0, as for a 1 x 1000 picture (80 / 1000); the cell then
        // stays white.
        if (w > 0 && h > 0)
            pImage->Stretch(&painter, x, y, w, h, KyImaging::SRCCOPY);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(kFrameColour));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, kThumbnailWidth - 1, kThumbnailHeight - 1);
    return cell;
}

int CEngineCustomInterfaceThumbnail::GetItemImage(int item) const
{
    const QListWidgetItem* entry = this->item(item);
    return entry ? entry->data(kImageRole).toInt() : -1;
}

void CEngineCustomInterfaceThumbnail::SetItemImage(int item, int image)
{
    QListWidgetItem* entry = this->item(item);
    if (!entry)
        return;
    // Stored even when the image is still missing, so that RebuildImage can find the item once its
    // cell is drawn.
    entry->setData(kImageRole, image);
    const bool shown = image >= 0 && size_t(image) < m_imageList.size() && !m_imageList[size_t(image)].isNull();
    entry->setIcon(shown ? QIcon(QPixmap::fromImage(m_imageList[size_t(image)])) : QIcon());
}

void CEngineCustomInterfaceThumbnail::RedrawItemsOfImage(int image)
{
    for (int i = 0; i < count(); ++i) {
        if (GetItemImage(i) == image)
            SetItemImage(i, image);
    }
}

void CEngineCustomInterfaceThumbnail::RebuildImage(const std::vector<CKyImage*>& images,
                                                   const std::vector<std::wstring>& captions)
{
    setUpdatesEnabled(false);
    clear();
    m_imageList.assign(images.size(), QImage());
    for (size_t i = 0; i < captions.size(); ++i) {
        addItem(QString::fromStdWString(captions[i]));
        SetItemImage(int(i), int(i));
    }
    for (size_t j = 0; j < images.size(); ++j) {
        m_imageList[j] = DrawThumbnail(images[j]);
        RedrawItemsOfImage(int(j));
    }
    setUpdatesEnabled(true);
}

void CEngineCustomInterfaceThumbnail::AddImage(CKyImage* pImage, const std::wstring& caption)
{
    if (!pImage || !pImage->IsValid())
        return;
    setUpdatesEnabled(false);
    const int index = count();
    // Makes the new entry's index equal the new item's row. With 3 items and 5 images the list is
    // cut to 4 and entry 3 is overwritten; a shorter list is padded with null images.
    m_imageList.resize(size_t(index) + 1);
    addItem(QString::fromStdWString(caption));
    m_imageList.back() = DrawThumbnail(pImage);
    SetItemImage(index, index);
    setUpdatesEnabled(true);
}

void CEngineCustomInterfaceThumbnail::RemoveImage(int index)
{
    if (index < 0 || index >= count())
        return;
    setUpdatesEnabled(false);
    if (size_t(index) < m_imageList.size())
        m_imageList.erase(m_imageList.begin() + index);
    // takeItem gives up ownership, so the item is deleted here. The later items have moved up one
    // row and still hold their old indexes until the loop renumbers them.
    delete takeItem(index);
    for (int i = index; i < count(); ++i)
        SetItemImage(i, i);
    setUpdatesEnabled(true);
}
