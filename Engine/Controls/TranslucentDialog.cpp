/*
 * Composes a background picture and registered children into one image and presents it as the
 * window's surface and shape. The first setVisible runs OnCreate and then OnInitDialog, so the
 * first view exists before the window appears. Later changes arrive through OnRenderEvent, which
 * recomposes the whole view at once unless buffering is on. UpdateView ends by fitting the window
 * to the view, rebuilding the mask and asking for a paint, and paintEvent only copies the finished
 * view.
 */
#include "Engine/Controls/TranslucentDialog.h"

#include "Engine/Controls/StandardDialog.h"
#include "Engine/Controls/TranslucentWnd.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Foundation/Utility.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

QImage Premultiplied(const QImage& picture)
{
    return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

CTranslucentDialog::CTranslucentDialog(uint32_t nIDTemplate, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint), m_nIDTemplate(nIDTemplate)
{
    // Qt needs this before the native window is made, or the surface has no alpha channel.
    setAttribute(Qt::WA_TranslucentBackground);
}

CTranslucentDialog::CTranslucentDialog(uint32_t nIDTemplate, const wchar_t* lpszFile, QWidget* pParent)
    : CTranslucentDialog(nIDTemplate, pParent)
{
    m_image = Premultiplied(CUtility::LoadImageFile(lpszFile));
}

CTranslucentDialog::CTranslucentDialog(uint32_t nIDTemplate, uint32_t nImgID, const wchar_t* lpszType,
                                       const QString& hResourceModule, QWidget* pParent)
    : CTranslucentDialog(nIDTemplate, pParent)
{
    m_image = Premultiplied(CUtility::LoadImageW(nImgID, lpszType, hResourceModule));
}

CTranslucentDialog::~CTranslucentDialog()
{
    // Deleting the companion takes it out of its parent's child list, so QWidget's destructor
    // cannot delete it again.
    m_standardDlg.reset();
    // Children parented to the dialog are deleted only later, by QWidget's destructor, and must
    // not keep a listener that is already gone. One that has since been given another listener is
    // left alone.
    for (const QPointer<CTranslucentWnd>& child : m_translucentWndList) {
        if (child && child->GetRenderListener() == this)
            child->SetRenderListener(nullptr);
    }
    m_translucentWndList.clear();
}

void CTranslucentDialog::SetImage(CKyImage* pImage, int nCenterOnCursor)
{
    m_nCenterOnCursor = nCenterOnCursor;
    if (!pImage || !pImage->IsValid())
        return;
    // Nothing is composed here; a picture set after the first show appears with the next
    // UpdateView, which also resizes the window.
    QImage picture = Premultiplied(pImage->MakeBitmap(nullptr, 1));
    if (!picture.isNull())
        m_image = std::move(picture);
}

void CTranslucentDialog::RegisterTranslucentWnd(CTranslucentWnd* translucentWnd)
{
    if (!translucentWnd)
        return;
    translucentWnd->SetRenderListener(this);
    m_translucentWndList.emplace_back(translucentWnd);
}

void CTranslucentDialog::UnregisterTranslucentWnd(CTranslucentWnd* translucentWnd)
{
    if (!translucentWnd)
        return;
    translucentWnd->SetRenderListener(nullptr);
    const auto found = std::find(m_translucentWndList.begin(), m_translucentWndList.end(), translucentWnd);
    if (found != m_translucentWndList.end())
        m_translucentWndList.erase(found);
}

void CTranslucentDialog::StartBuffered()
{
    // Calls do not nest: a second start composes what has changed so far, and a single EndBuffered
    // ends the buffering.
    if (m_bBuffering)
        UpdateView();
    m_bBuffering = true;
}

void CTranslucentDialog::EndBuffered()
{
    if (!m_bBuffering)
        return;
    // Composed while the flag is still set, so a render event raised by a child during its drawing
    // does not start another composition.
    UpdateView();
    m_bBuffering = false;
}

void CTranslucentDialog::OnRenderEvent(CTranslucentWnd*)
{
    if (!m_bBuffering)
        UpdateView();
}

void CTranslucentDialog::UpdateView()
{
    if (m_image.isNull())
        return;
    const int width = m_image.width();
    const int height = m_image.height();
    QImage view(width, height, QImage::Format_ARGB32_Premultiplied);
    if (view.isNull())
        return;
    // A new QImage holds undefined pixels, and the pictures are blended over them.
    view.fill(Qt::transparent);
    {
        QPainter graphics(&view);
        graphics.setRenderHint(QPainter::Antialiasing, false);
        graphics.setRenderHint(QPainter::SmoothPixmapTransform, false);
        graphics.drawImage(QRect(0, 0, width, height), m_image);
        // Registration order is drawing order, so a later child covers an earlier one. Saving and
        // restoring keeps one child's painter settings from reaching the next.
        for (const QPointer<CTranslucentWnd>& child : m_translucentWndList) {
            if (child && child->IsVisible()) {
                graphics.save();
                child->Render(graphics);
                graphics.restore();
            }
        }
    }
    // The painter's block has ended by now; an image must not be moved while a painter is still
    // active on it.
    m_view = std::move(view);
    // The window takes the size of what it shows, as a layered window does.
    if (m_created && size() != m_view.size())
        resize(m_view.size());
    UpdateMask();
    update();
}

void CTranslucentDialog::UpdateMask()
{
    QRegion region = CUtility::CreateRegionFromBitmap(m_view, 0);
    // The mask also clips child widgets, so controls lying over transparent pixels would vanish
    // without their own area. That region is in the companion's coordinates and is shifted into
    // the dialog's. A companion that is a window of its own has no part in this shape.
    if (m_standardDlg && !m_standardDlg->isWindow()) {
        m_standardDlg->UpdateControlMask();
        region += m_standardDlg->GetControlRegion().translated(m_standardDlg->pos());
    }
    // A fully transparent window cannot be shaped to nothing: an empty mask
    // means none.
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
}

void CTranslucentDialog::setVisible(bool visible)
{
    if (visible && !m_created) {
        // Set before the set-up, so a nested show does not repeat it and UpdateView may already
        // resize the window.
        m_created = true;
        if (OnCreate() == -1)
            return;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

int CTranslucentDialog::OnCreate()
{
    int x = pos().x();
    int y = pos().y();
    const int width = m_image.width();
    const int height = m_image.height();
    if (m_bCenterAligned) {
        QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect workArea = screen->availableGeometry();
            // A picture 400 wide on a work area from 0 to 1920 starts at x = 760.
            x = workArea.left() + (workArea.width() - width) / 2;
            y = workArea.top() + (workArea.height() - height) / 2;
        }
    }
    if (m_nCenterOnCursor != 0) {
        const QPoint cursor = QCursor::pos();
        // The earlier x cancels out, leaving the pointer less half the width: with x = 760, width
        // 400 and the pointer at 500, 760 + 500 - 960 = 300.
        x = x + cursor.x() - int(std::trunc(x + width * 0.5));
        y = y + cursor.y() - int(std::trunc(y + height * 0.5));
    }

    CStandardDialog* companion = CreateControlDialog();
    m_standardDlg.reset(companion);
    // The companion first takes the dialog's present size; resizeEvent brings it to the picture's
    // size after the resize below.
    if (m_standardDlg)
        m_standardDlg->ShowDialog();

    move(x, y);
    if (!m_image.isNull())
        resize(width, height);
    return 0;
}

int CTranslucentDialog::OnInitDialog()
{
    // Registering composes nothing, so the children must be in the list before UpdateView draws
    // it.
    InitTranslucentChildren();
    UpdateView();
    return 1;
}

void CTranslucentDialog::paintEvent(QPaintEvent*)
{
    if (m_view.isNull())
        return;
    QPainter painter(this);
    // Source mode copies the view's alpha as it is instead of blending it with what the surface
    // holds.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_view);
}

void CTranslucentDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_standardDlg && !m_standardDlg->isWindow())
        m_standardDlg->resize(size());
}

void CTranslucentDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_bEnableDrag) {
        QWindow* handle = windowHandle();
        // The window system moves the window if it can; otherwise the mouse handlers do. With the
        // pointer at (510, 320) and the window at (300, 170) the offset is (210, 150), so a
        // pointer at (520, 330) puts the window at (310, 180).
        if (!handle || !handle->startSystemMove()) {
            m_dragging = true;
            m_dragOffset = event->globalPosition().toPoint() - pos();
        }
    }
    QDialog::mousePressEvent(event);
}

void CTranslucentDialog::mouseMoveEvent(QMouseEvent* event)
{
    // The button is checked as well, so a release that never arrived does not leave the window
    // following the pointer.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void CTranslucentDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
