/*
 * Keeps three parallel vectors with one entry per layer: the untouched source, its dyed copy and
 * the record of colour and offset. A change of dye runs CurrentLayerMix for that layer and then
 * AllLayerMix; a new order or offset needs only AllLayerMix. m_selection follows the thumbnail
 * list through OnLvnItemchangedThumbnail, and the tree, the picker, the drag and the layer buttons
 * act on it. CheckIndex throws while the vectors differ in length, so a change has to reach all
 * three before a layer is looked up or the composite is mixed.
 */
#include "Engine/Composition/EngineProgramFluorescenceDlg.h"

#include "Engine/Composition/ColourPickerButton.h"
#include "Engine/Composition/EngineProgramFluorescenceView.h"
#include "Engine/Composition/FluorescenceDyes.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr int kGroupPadding = 7;
constexpr int kGroupTitle = 18;
constexpr int kPickerHeight = 26;
// The average of the image mix.
constexpr int kMixAverage = 10;

QImage Square(uint8_t red, uint8_t green, uint8_t blue)
{
    QImage square(CEngineProgramFluorescenceDlg::kSquareSide, CEngineProgramFluorescenceDlg::kSquareSide,
                  QImage::Format_RGB888);
    square.fill(QColor(red, green, blue));
    return square;
}

// ANDs blue, green and red of every pixel with the dye's bytes; alpha stays.
void MaskWithDye(CKyImage& image, uint32_t colour)
{
    // The mask works on bits, not on brightness: a dye of red 255, green 128, blue 0 turns a pixel
    // of 200, 150, 100 into 200, 128, 0. A green of 100 would become 0, since it lacks the bit for
    // 128.
    const uint8_t red = static_cast<uint8_t>(colour & 0xFF);
    const uint8_t green = static_cast<uint8_t>((colour >> 8) & 0xFF);
    const uint8_t blue = static_cast<uint8_t>((colour >> 16) & 0xFF);
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    if (image.GetBpp() == 24) {
        for (int row = 0; row < height; ++row) {
            // Fetched anew for each row, so that padding at the end of a row is not taken for
            // pixels.
            uint8_t* p = image.GetBits(static_cast<uint32_t>(row));
            for (int x = 0; x < width; ++x, p += 3) {
                p[0] &= blue;
                p[1] &= green;
                p[2] &= red;
            }
        }
        return;
    }
    // A palette picture keeps its palette: each colour becomes the nearest entry.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            RGBQUAD c = image.GetPixelColor(x, y, 1);
            c.rgbBlue &= blue;
            c.rgbGreen &= green;
            c.rgbRed &= red;
            image.SetPixelColor(x, y, c, 0);
        }
    }
}

} // namespace

CEngineProgramFluorescenceDlg::CEngineProgramFluorescenceDlg(int liveAcquisition, QWidget* parent)
    : CompositionDialog(kFluorescenceTemplate, liveAcquisition, parent)
{
    const QRect column = ExtraColumnRect();
    m_dyeGroup = new QGroupBox(ControlText(IDC_DYE_GROUP), this);
    m_dyeGroup->setGeometry(column);
    // The tree and the picker are children of the dialog, not of the group, so the group has to
    // lie beneath them for them to be seen and to take the mouse.
    m_dyeGroup->lower();
    AddControl(IDC_DYE_GROUP, m_dyeGroup);

    const int inner = column.width() - 2 * kGroupPadding;
    m_dyeTree = new QTreeWidget(this);
    // The tree gets what title, picker and two paddings leave. In a column 300 high it is 300 - 18
    // - 14 - 26 = 242 high and spans 18 to 260; the picker spans 267 to 293, which leaves 7
    // between them and 7 below. The + 1 for the picker is needed because QRect::bottom() is the
    // last row inside the rectangle.
    m_dyeTree->setGeometry(column.left() + kGroupPadding, column.top() + kGroupTitle, inner,
                           column.height() - kGroupTitle - 2 * kGroupPadding - kPickerHeight);
    m_dyeTree->setHeaderHidden(true);
    m_dyeTree->setColumnCount(1);
    m_dyeTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dyeTree->setIconSize(QSize(kSquareSide, kSquareSide));
    AddControl(IDC_DYE_TREE, m_dyeTree);

    m_colourPicker = new ColourPickerButton(this);
    m_colourPicker->setGeometry(column.left() + kGroupPadding, column.bottom() - kGroupPadding - kPickerHeight + 1, inner,
                                kPickerHeight);
    AddControl(IDC_DYE_COLOR_PICKER, m_colourPicker);
    BuildDyeTree();
    EnableLayerControls(false);
}

CEngineProgramFluorescenceDlg::~CEngineProgramFluorescenceDlg() = default;

void CEngineProgramFluorescenceDlg::BuildDyeTree()
{
    m_dyeSquares.push_back(Square(255, 255, 255));
    for (const FluorescenceDye& dye : FluorescenceDyes::Dyes())
        m_dyeSquares.push_back(Square(dye.red, dye.green, dye.blue));

    const std::span<const FluorescenceDye> dyes = FluorescenceDyes::Dyes();
    size_t number = 0;
    // number runs on across the groups, so the dyes have to lie in group order and the counts may
    // not add up to more than there are dyes. With groups of 3 and 2 the second group starts at
    // dyes[3], whose square is m_dyeSquares[4] and whose number for GetDyeEntry is 4.
    for (const FluorescenceDyeGroup& group : FluorescenceDyes::Groups()) {
        auto* root = new QTreeWidgetItem(m_dyeTree, QStringList{QString::fromWCharArray(group.name)});
        root->setIcon(0, QIcon(QPixmap::fromImage(m_dyeSquares[0])));
        root->setData(0, kDyeColourRole, QVariant::fromValue<uint32_t>(kNoColour));
        m_groupEntries.push_back(root);
        for (int i = 0; i < group.count; ++i, ++number) {
            const FluorescenceDye& dye = dyes[number];
            auto* entry = new QTreeWidgetItem(root, QStringList{QString::fromWCharArray(dye.name)});
            entry->setIcon(0, QIcon(QPixmap::fromImage(m_dyeSquares[number + 1])));
            entry->setData(0, kDyeColourRole, QVariant::fromValue<uint32_t>(dye.ColourRef()));
            m_dyeEntries.push_back(entry);
        }
        root->setExpanded(true);
    }
    m_dyeTree->scrollToTop();
    m_colourPicker->SetColor(kNoColour);
}

QTreeWidgetItem* CEngineProgramFluorescenceDlg::GetDyeEntry(int number) const
{
    if (number >= 1 && number <= static_cast<int>(m_dyeEntries.size()))
        return m_dyeEntries[static_cast<size_t>(number - 1)];
    // Number -1 gives group 0 and -2 gives group 1; number 0 gives -1 here and so ends in null.
    const int group = -1 - number;
    if (group >= 0 && group < static_cast<int>(m_groupEntries.size()))
        return m_groupEntries[static_cast<size_t>(group)];
    return nullptr;
}

void CEngineProgramFluorescenceDlg::CreateViews()
{
    m_view = new CEngineProgramFluorescenceView(GetTabWindow());
    AddView(m_view, GetTemplate().tabs.at(0));
}

void CEngineProgramFluorescenceDlg::InitDialogControls()
{
    // The view is used without a check, so CreateViews has to run before this.
    m_view->SetDragFunction([this](int set, QPoint* offset) { Dragging(set, offset); });
    Anchor(m_dyeGroup, 0, 0, 0, 1);
    Anchor(m_dyeTree, 0, 0, 0, 1);
    Anchor(m_colourPicker, 0, 1, 0, 0);

    OnClicked(IDC_BUTTON_ACQUIRE, [this] { OnBnClickedButtonAcquire(); });
    OnClicked(IDC_BUTTON_OPEN, [this] { OnBnClickedButtonOpen(); });
    OnClicked(IDC_BUTTON_REMOVE, [this] { OnBnClickedButtonRemove(); });
    OnClicked(IDC_BUTTON_LAYER_UP, [this] { OnBnClickedButtonLayerUp(); });
    OnClicked(IDC_BUTTON_LAYER_DOWN, [this] { OnBnClickedButtonLayerDown(); });
    OnClicked(IDC_BUTTON_TRANSFER, [this] { OnBnClickedButtonTransfer(); });
    connect(GetThumbnailList(), &QListWidget::currentRowChanged, this,
            [this](int row) { OnLvnItemchangedThumbnail(row); });
    connect(m_dyeTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                // Only an entry that becomes selected counts.
                if (!selected.indexes().isEmpty())
                    OnItemchangedFluorescenceDyeList(m_dyeTree->itemFromIndex(selected.indexes().first()));
            });
    connect(m_colourPicker, &ColourPickerButton::colourChosen, this,
            [this](uint32_t) { OnBnClickedFluorescenceDyeColorPicker(); });
}

void CEngineProgramFluorescenceDlg::CheckIndex(int index) const
{
    // The lengths are compared too, so a half-finished change of the three vectors throws instead
    // of reading past the shortest. Without layers every index throws.
    if (index < 0 || index >= static_cast<int>(m_layers.size()) || m_sources.size() != m_layers.size() ||
        m_coloured.size() != m_layers.size())
        throw std::invalid_argument("no fluorescence layer of this index");
}

CKyImage& CEngineProgramFluorescenceDlg::GetSourceImage(int index)
{
    CheckIndex(index);
    // The image lies behind a unique_ptr, so the reference survives the adding and moving of
    // layers and ends when this layer is removed.
    return *m_sources[static_cast<size_t>(index)];
}

CKyImage& CEngineProgramFluorescenceDlg::GetColouredImage(int index)
{
    CheckIndex(index);
    return *m_coloured[static_cast<size_t>(index)];
}

CEngineProgramFluorescenceLayer& CEngineProgramFluorescenceDlg::GetLayer(int index)
{
    CheckIndex(index);
    return *m_layers[static_cast<size_t>(index)];
}

void CEngineProgramFluorescenceDlg::CurrentLayerMix(int index)
{
    CheckIndex(index);
    CKyImage& coloured = *m_coloured[static_cast<size_t>(index)];
    // Starts from the source each time, because masks on top of each other would pile up: pure red
    // followed by pure green would leave black. The composite is not renewed here; the handlers
    // call AllLayerMix next.
    coloured.Copy(*m_sources[static_cast<size_t>(index)], 1, 1, 1);
    const uint32_t colour = m_layers[static_cast<size_t>(index)]->colour;
    if (colour != kNoColour)
        MaskWithDye(coloured, colour);
}

void CEngineProgramFluorescenceDlg::AllLayerMix()
{
    if (m_layers.empty()) {
        if (m_view)
            m_view->ShowPicture(nullptr);
        return;
    }
    const int count = static_cast<int>(m_layers.size());
    CheckIndex(count - 1);
    // The bottom layer is the base, and its own offset is not applied. The others are averaged in
    // one at a time, so they do not weigh alike: values of 80, 40 and 200 from the bottom up give
    // 60 and then 130, not the common mean of 107. That is why a new order changes the picture.
    m_composite.Copy(*m_coloured.back(), 1, 1, 1);
    // Towards the top: composite pixel (X, Y), rows from the bottom, takes the
    // layer's pixel (X - dx, Y + dy).
    for (int i = count - 2; i >= 0; --i) {
        const CKyPoint3D& offset = m_layers[static_cast<size_t>(i)]->offset;
        // Truncation goes towards zero: 2.7 gives 2 and -2.7 gives -2. With an offset of (5, 3)
        // the layer's pixel (0, 3) lands on composite pixel (5, 0), which is 5 to the right and 3
        // down.
        const int dx = static_cast<int>(std::trunc(offset.x));
        const int dy = static_cast<int>(std::trunc(offset.y));
        m_composite.Mix(*m_coloured[static_cast<size_t>(i)], kMixAverage, -dx, dy, 0);
    }
    if (m_view)
        m_view->ShowPicture(&m_composite);
}

void CEngineProgramFluorescenceDlg::Dragging(int set, QPoint* offset)
{
    if (offset == nullptr)
        return;
    const int count = static_cast<int>(m_layers.size());
    // The bottom layer is the fixed reference for the others. An offset it got while it lay higher
    // stays in its record and counts again once it is moved up.
    const bool movable = m_selection >= 0 && m_selection < count - 1;
    if (m_selection >= count)
        CheckIndex(m_selection);
    if (set == 0) {
        if (!movable) {
            *offset = QPoint(0, 0);
            return;
        }
        const CKyPoint3D& current = m_layers[static_cast<size_t>(m_selection)]->offset;
        *offset = QPoint(static_cast<int>(std::trunc(current.x)), static_cast<int>(std::trunc(current.y)));
        return;
    }
    if (!movable)
        return;
    CKyPoint3D& current = m_layers[static_cast<size_t>(m_selection)]->offset;
    // The point is the whole new offset, not a step, so handing over the same one twice changes
    // nothing.
    current.x = offset->x();
    current.y = offset->y();
    AllLayerMix();
}

void CEngineProgramFluorescenceDlg::EnableLayerControls(bool enable)
{
    m_dyeTree->setEnabled(enable);
    m_colourPicker->setEnabled(enable);
    EnableControl(IDC_BUTTON_TRANSFER, enable);
}

void CEngineProgramFluorescenceDlg::AddLayer(std::unique_ptr<CKyImage> source)
{
    // The results of CaptureFrame and LoadPicture come here unchecked; a null or invalid picture
    // adds no layer and leaves the selection alone.
    if (!source || !source->IsValid())
        return;
    m_sources.insert(m_sources.begin(), std::move(source));
    m_layers.insert(m_layers.begin(), std::make_unique<CEngineProgramFluorescenceLayer>());
    ShowThumbnails(Pointers(m_sources));
    // A new layer has no dye, so its coloured image is a plain copy. It has to be in place before
    // the row is set below: the row change leads to GetLayer, which throws while the vectors
    // differ in length.
    m_coloured.insert(m_coloured.begin(), std::make_unique<CKyImage>(*m_sources.front(), 1, 1, 1));
    // Layer 0 is a new layer even where the selection was 0: its dye is shown.
    m_selection = -1;
    GetThumbnailList()->setCurrentRow(0);
    EnableLayerControls(true);
    AllLayerMix();
}

void CEngineProgramFluorescenceDlg::OnBnClickedButtonAcquire()
{
    AddLayer(CaptureFrame(kCaptureFrame, nullptr));
}

void CEngineProgramFluorescenceDlg::OnBnClickedButtonOpen()
{
    // Each file goes on top of the one before, so the last valid one ends as layer 0.
    for (const std::wstring& file : AskPictureFiles())
        AddLayer(LoadPicture(file));
}

void CEngineProgramFluorescenceDlg::OnBnClickedButtonRemove()
{
    if (m_selection < 0)
        return;
    CheckIndex(m_selection);
    const auto at = static_cast<std::ptrdiff_t>(m_selection);
    m_sources.erase(m_sources.begin() + at);
    m_coloured.erase(m_coloured.begin() + at);
    m_layers.erase(m_layers.begin() + at);
    RemoveThumbnail(m_selection);
    if (GetThumbnailList()->count() == 0) {
        m_selection = -1;
        EnableLayerControls(false);
        // Wiped here because AllLayerMix leaves the composite as it is when there are no layers.
        m_composite.Clear(255);
        if (m_view)
            m_view->ShowPicture(nullptr);
        return;
    }
    // The index is kept where it can be, so the layer below moves into the selection: with layers
    // 0 to 2, removing 1 selects the former 2, and removing 2 steps back to 1.
    if (m_selection >= GetLayerCount())
        m_selection = GetLayerCount() - 1;
    SelectThumbnail(m_selection);
    AllLayerMix();
    // Called directly, because m_selection already holds this row and OnLvnItemchangedThumbnail
    // returns early for it.
    ShowLayerDye(m_selection);
}

void CEngineProgramFluorescenceDlg::MoveLayer(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    const auto at = static_cast<std::ptrdiff_t>(from);
    // Moved out before the erase, which would otherwise destroy the images and the record.
    std::unique_ptr<CKyImage> source = std::move(m_sources[static_cast<size_t>(from)]);
    std::unique_ptr<CKyImage> coloured = std::move(m_coloured[static_cast<size_t>(from)]);
    std::unique_ptr<CEngineProgramFluorescenceLayer> layer = std::move(m_layers[static_cast<size_t>(from)]);
    m_sources.erase(m_sources.begin() + at);
    m_coloured.erase(m_coloured.begin() + at);
    m_layers.erase(m_layers.begin() + at);
    RemoveThumbnail(from);
    // The place counts in the list without the moved layer. Moving 1 to 2 in A, B, C, D leaves A,
    // C, D and then gives A, C, B, D.
    const auto place = static_cast<std::ptrdiff_t>(to);
    m_sources.insert(m_sources.begin() + place, std::move(source));
    m_coloured.insert(m_coloured.begin() + place, std::move(coloured));
    m_layers.insert(m_layers.begin() + place, std::move(layer));
    ShowThumbnails(Pointers(m_sources));
    // Set before the thumbnail is selected, so that a report of this row is ignored. The same
    // layer stays selected, so the tree and the picker already show its dye.
    m_selection = to;
    SelectThumbnail(to);
    AllLayerMix();
}

void CEngineProgramFluorescenceDlg::OnBnClickedButtonLayerUp()
{
    if (m_selection <= 0 || m_selection >= GetLayerCount())
        return;
    MoveLayer(m_selection, m_selection - 1);
}

void CEngineProgramFluorescenceDlg::OnBnClickedButtonLayerDown()
{
    if (m_selection < 0 || m_selection >= GetLayerCount() - 1)
        return;
    MoveLayer(m_selection, m_selection + 1);
}

void CEngineProgramFluorescenceDlg::OnBnClickedButtonTransfer()
{
    m_outputImage.Copy(m_composite, 1, 1, 1);
    OnOK();
}

int CEngineProgramFluorescenceDlg::OnLvnItemchangedThumbnail(int item)
{
    // A row of -1, which a list without a current item reports, leaves m_selection as it was.
    if (item < 0 || item == m_selection || item >= GetLayerCount())
        return 0;
    m_selection = item;
    ShowLayerDye(item);
    return 0;
}

void CEngineProgramFluorescenceDlg::ShowLayerDye(int index)
{
    const CEngineProgramFluorescenceLayer& layer = GetLayer(index);
    {
        // Showing the dye is not choosing it: the tree reports nothing here.
        const QSignalBlocker blocker(m_dyeTree->selectionModel());
        if (layer.dyeEntry != nullptr) {
            m_dyeTree->setCurrentItem(layer.dyeEntry);
        } else {
            m_dyeTree->clearSelection();
            m_dyeTree->setCurrentItem(nullptr);
        }
    }
    // The blocked signals are also the ones the tree view repaints on, so the new highlight has to
    // be drawn by request.
    m_dyeTree->viewport()->update();
    // Taken from the layer, not from the tree entry: a colour chosen with the picker changes only
    // the layer's colour and leaves dyeEntry as it was, so the two can differ.
    m_colourPicker->SetColor(layer.colour);
}

int CEngineProgramFluorescenceDlg::OnItemchangedFluorescenceDyeList(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return 0;
    // A group entry holds kNoColour, so choosing a group takes the dye off the layer.
    const uint32_t colour = item->data(0, kDyeColourRole).value<uint32_t>();
    m_colourPicker->SetColor(colour);
    if (m_selection < 0 || m_selection >= GetLayerCount())
        return 0;
    CEngineProgramFluorescenceLayer& layer = *m_layers[static_cast<size_t>(m_selection)];
    layer.dyeEntry = item;
    layer.colour = colour;
    CurrentLayerMix(m_selection);
    AllLayerMix();
    return 0;
}

void CEngineProgramFluorescenceDlg::OnBnClickedFluorescenceDyeColorPicker()
{
    if (m_selection < 0 || m_selection >= GetLayerCount())
        return;
    m_layers[static_cast<size_t>(m_selection)]->colour = m_colourPicker->GetColor();
    CurrentLayerMix(m_selection);
    AllLayerMix();
}

void CEngineProgramFluorescenceDlg::mouseMoveEvent(QMouseEvent* event)
{
    // DragTo compares the position with the press position, which is in viewport coordinates, so
    // the dialog's coordinates are mapped first.
    if (m_view != nullptr)
        m_view->DragTo(m_view->viewport()->mapFrom(this, event->position().toPoint()));
    CompositionDialog::mouseMoveEvent(event);
}
