/*
 * Keeps the tiles' pictures, their centres and the tool's bitmaps in step, so that one index means
 * the same tile in all three. Inserting a tile, removing one with a rebuild and ending a move lead
 * to RebuildCanvas, which measures the tiles, remakes the white picture and hands its extent to
 * the tile tool. Mouse and key events pass a lock check on their way to the input manager, which
 * drives the tool; the tool answers through the callback set in OnInitialUpdate.
 */
#include "Engine/Composition/EngineProgramImageTilingView.h"

#include "Engine/Input/InputEventForwarding.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

CEngineProgramImageTilingView::CEngineProgramImageTilingView(QWidget* parent) : CompositionView(parent)
{
    // Without tracking, Qt delivers moves only while a button is down; the tool gets the others
    // too.
    viewport()->setMouseTracking(true);
}

CEngineProgramImageTilingView::~CEngineProgramImageTilingView()
{
    // The callback goes first, so that removing the tiles cannot call back into a view being
    // destroyed. The input manager then lets go of the tool, which is destroyed before it (reverse
    // order of declaration), and leaves the draw manager, which belongs to the base class and
    // outlives both.
    m_tileTool.SetInputDataUpdateCallBack({});
    m_inputManager.UnSelectInputObject();
    m_drawManager.RemoveObjectManager(&m_inputManager);
    m_tileTool.RemoveImage(-1);
}

void CEngineProgramImageTilingView::RegisterObjectManagers()
{
    // The tiles first, the busy animation over them.
    m_drawManager.AddObjectManager(&m_inputManager);
    m_drawManager.AddObjectManager(&m_objectManager);
}

void CEngineProgramImageTilingView::OnInitialUpdate()
{
    CompositionView::OnInitialUpdate();
    m_inputManager.SetOwnerMessageWindow(this);
    m_inputManager.SetOffsetManager(&m_offsetManager);
    m_inputManager.SetZoomManager(&m_zoomManager);
    UpdateClientSize();
    m_inputManager.SelectInputObject(&m_tileTool);
    m_inputManager.AddObjectManager(&m_objectManager);
    m_tileTool.SetInputDataUpdateCallBack([this](int code) { OnTileToolUpdate(code); });
}

void CEngineProgramImageTilingView::UpdateClientSize()
{
    m_inputManager.SetClientSize(QSizeF(viewport()->width(), viewport()->height()));
}

void CEngineProgramImageTilingView::OnTileToolUpdate(int code)
{
    if (code != CEngineInputObjectImageTilingObjectLayer::kCodeMoved) {
        Repaint();
        return;
    }
    // The tool calls under the input manager's lock, which the paint takes
    // after the draw manager's: the canvas is rebuilt once it is let go.
    if (m_rebuildPending)
        return;
    // Moves that end before the timer fires share one rebuild. The flag is cleared before the
    // rebuild, so a later move can ask for another. With the view as context, Qt drops the call if
    // the view is destroyed first.
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        RebuildCanvas();
    });
}

void CEngineProgramImageTilingView::InsertTile(int index, CKyImage* image, CKyPoint3D* position)
{
    // An index equal to the count appends. Only the pointers are kept and RebuildCanvas reads
    // through both, so position must not be null either, and both objects must live until
    // RemoveTile takes them out.
    if (index < 0 || index > GetTileCount() || image == nullptr)
        throw std::invalid_argument("no place for a tile at that index");
    m_tileImages.insert(m_tileImages.begin() + index, image);
    m_tilePositions.insert(m_tilePositions.begin() + index, position);
    // A tile without a bitmap keeps its place in the tool, so that the
    // indices of the view, the tool and the dialog stay the same.
    QImage bitmap;
    CKyImage colours(0);
    if (CKyImage* drawable = DrawablePicture(*image, colours)) {
        if (m_drawManager.CreateBitmapForDevice(&bitmap, static_cast<int>(drawable->GetWidth()),
                                                static_cast<int>(drawable->GetHeight()),
                                                static_cast<int>(drawable->GetBpp()), drawable->GetBits(0)) !=
            CEngineDrawManager::kResultOk)
            bitmap = QImage();
    }
    m_tileTool.InsertImage(index, bitmap, position);
    RebuildCanvas();
}

void CEngineProgramImageTilingView::RemoveTile(int index, int rebuild)
{
    // With no tiles even index 0 throws, while a negative index is accepted and clears nothing.
    if (index >= GetTileCount())
        throw std::invalid_argument("no tile at that index");
    if (index < 0) {
        m_tileImages.clear();
        m_tilePositions.clear();
    } else {
        m_tileImages.erase(m_tileImages.begin() + index);
        m_tilePositions.erase(m_tilePositions.begin() + index);
    }
    m_tileTool.RemoveImage(index);
    // A caller that changes several tiles can pass 0 and rebuild once at the end; until then the
    // canvas and m_extent still describe the old set.
    if (rebuild)
        RebuildCanvas();
}

void CEngineProgramImageTilingView::RebuildCanvas()
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    // The first tile sets the bounds and the others widen them. A 100 x 80 tile centred at (50,
    // 40) gives a = -50, b = 150, c = -40, d = 120, a canvas of 200 x 160. A second one of that
    // size at (140, 40) moves b to 240, so the width becomes 290.
    for (size_t i = 0; i < m_tileImages.size(); ++i) {
        const CKyPoint3D& position = *m_tilePositions[i];
        const double w = m_tileImages[i]->GetWidth();
        const double h = m_tileImages[i]->GetHeight();
        a = i == 0 ? position.x - w : std::min(a, position.x - w);
        b = i == 0 ? position.x + w : std::max(b, position.x + w);
        c = i == 0 ? position.y - h : std::min(c, position.y - h);
        d = i == 0 ? position.y + h : std::max(d, position.y + h);
    }
    m_picture.Destroy();
    if (!m_tileImages.empty()) {
        // Centres may be fractional, so the picture's size drops the fraction (290.7 becomes 290),
        // while m_extent below keeps the exact corners.
        const double width = std::trunc(std::fabs(b - a));
        const double height = std::trunc(std::fabs(d - c));
        try {
            // A canvas too large to hold is left out: the tiles stay, over nothing.
            if (width <= UINT32_MAX && height <= UINT32_MAX &&
                m_picture.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 0) != nullptr)
                m_picture.Clear(255);
        } catch (const std::bad_alloc&) {
            m_picture.Destroy();
        }
    }
    if (m_picture.IsValid())
        m_inputManager.SetImageSize(QSizeF(m_picture.GetWidth(), m_picture.GetHeight()));
    else
        m_inputManager.SetImageSize(QSizeF(0.0, 0.0));
    UploadPicture(kUploadAttempts);
    m_extent = CKyRect(a, c, b, d);
    m_tileTool.SetImgSize(m_extent);
    AfterShowPicture();
}

void CEngineProgramImageTilingView::AfterShowPicture()
{
    if (m_fitMode)
        ComputeFit();
    UpdateScrollSizes();
    Repaint();
}

bool CEngineProgramImageTilingView::ForwardKey(QEvent& event)
{
    // The false result tells the caller that the key was not used here, so it can be handled
    // elsewhere.
    if (m_movesLocked)
        return false;
    return InputEventForwarding::Forward(m_inputManager, *viewport(), event);
}

void CEngineProgramImageTilingView::ForwardMouseMove(uint32_t flags, const QPoint& point)
{
    if (!m_movesLocked)
        m_inputManager.OnMouseMove(flags, point);
}

void CEngineProgramImageTilingView::ForwardMouse(QMouseEvent& event)
{
    // Accepted before the lock check, so that a press the tool does not get is not passed on to
    // the parent widget either. A move has no button of its own in Qt, hence the test of the event
    // type before that of the button.
    event.accept();
    // The right button is not the tool's.
    if (m_movesLocked || (event.type() != QEvent::MouseMove && event.button() != Qt::LeftButton))
        return;
    InputEventForwarding::Forward(m_inputManager, *viewport(), event);
}

bool CEngineProgramImageTilingView::viewportEvent(QEvent* event)
{
    const bool handled = CompositionView::viewportEvent(event);
    // The base class handles the resize first; the input manager then gets the viewport's new
    // size.
    if (event->type() == QEvent::Resize)
        UpdateClientSize();
    return handled;
}

// The mouse is captured between press and release (Qt grabs it implicitly).
void CEngineProgramImageTilingView::mousePressEvent(QMouseEvent* event)
{
    ForwardMouse(*event);
}

void CEngineProgramImageTilingView::mouseReleaseEvent(QMouseEvent* event)
{
    ForwardMouse(*event);
}

void CEngineProgramImageTilingView::mouseMoveEvent(QMouseEvent* event)
{
    ForwardMouse(*event);
}

void CEngineProgramImageTilingView::mouseDoubleClickEvent(QMouseEvent* event)
{
    ForwardMouse(*event);
}
