#pragma once
// CEngineCustomInterfaceThumbnail: a list of thumbnails in icon mode. Item i
// shows image i of the control's image list, 90 x 80 pictures in 24-bit
// colour: each picture scaled into the cell keeping its aspect ratio, centred
// on white and framed in grey. Its selection and its change signals
// (currentRowChanged, itemSelectionChanged) are those of QListWidget.

#include "Engine/Foundation/EngineExport.h"

#include <QImage>
#include <QListWidget>

#include <string>
#include <vector>

class CKyImage;

class ENGINE_API CEngineCustomInterfaceThumbnail : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int kThumbnailWidth = 90;
    static constexpr int kThumbnailHeight = 80;

    explicit CEngineCustomInterfaceThumbnail(QWidget* parent = nullptr);
    ~CEngineCustomInterfaceThumbnail() override;

    // Empties the image list and shows the items as 90 x 80 icons.
    void Initialize();
    // Replaces the content: one item per caption, showing the image of its
    // index; one thumbnail per image. An item without an image shows none; an
    // image that holds no pixels gives an empty framed cell.
    void RebuildImage(const std::vector<CKyImage*>& images, const std::vector<std::wstring>& captions);
    // Appends an item with the image's thumbnail; nothing for an invalid image.
    void AddImage(CKyImage* pImage, const std::wstring& caption);
    // Removes item and image `index`; the items after it show the images of
    // their new positions. An index outside the list changes nothing.
    void RemoveImage(int index);

    const std::vector<QImage>& GetImageList() const { return m_imageList; }
    // The image index of an item; -1 outside the list.
    int GetItemImage(int item) const;

    // The thumbnail cell of an image: white, the picture stretched into
    // (x, y, width, height) as the aspect ratio gives, a grey frame.
    static QImage DrawThumbnail(CKyImage* pImage);

private:
    void SetItemImage(int item, int image);
    void RedrawItemsOfImage(int image);

    std::vector<QImage> m_imageList;
};
