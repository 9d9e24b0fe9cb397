/*
 * Runs the picture side of a calibration dialog: a zoomed and scrolled view, live frames and a
 * coloured instruction text. SetLiveImage copies a frame into m_pending under m_lock and posts one
 * message; the GUI thread then swaps it with m_picture, uploads it to the draw manager and
 * recomputes the scroll bars. Zoom and offset live in the view's managers, and the bars only
 * mirror them. Derived dialogs call StartView before StartLive, and done() ends the live feed.
 * Code that holds m_lock must not call GetPictureSize or WithPicture, which lock it again.
 */
#include "Engine/CalibrationDialogs/CalibrationManagementDialog.h"

#include "Engine/CalibrationDialogs/EngineCalibrationDrawViewStatic.h"
#include "Engine/Draw/FrameConverter.h"
#include "Engine/Foundation/EngineResourceManager.h"

#include "Platform/Ui/KyMessageBox.h"

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QGridLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The bar runs from min to the last position Windows allows, max - page + 1.
void ShowOnBar(QScrollBar& bar, const CalibrationManagementDialog::ScrollState& state)
{
    // For max 1000 and page 400 the last position is 601. The inner max keeps a page of 0 from
    // pushing it past max + 1.
    const int last = state.max - std::max(state.page - 1, 0);
    const QSignalBlocker blocker(bar);
    bar.setRange(state.min, std::max(state.min, last));
    bar.setPageStep(std::max(state.page, 1));
    bar.setSingleStep(CalibrationManagementDialog::kLineStep);
    bar.setValue(state.pos);
    bar.setEnabled(state.max > state.min);
}

// The scroll state and clamped offset of one axis.
CalibrationManagementDialog::ScrollState AxisState(int scaled, int client, double& offset)
{
    CalibrationManagementDialog::ScrollState state;
    // The offset is measured from the centred picture, the bar position from its start. With 1000
    // scaled pixels in a 400 pixel client the offset is held to -300..300; offset 0 gives position
    // 300, offset 300 gives position 0.
    if (client < scaled) {
        const int limit = (scaled - client) / 2;
        offset = std::clamp(offset, double(-limit), double(limit));
        state.max = scaled;
        state.page = client;
        state.pos = static_cast<int>((scaled - client) / 2 - offset);
    } else {
        // A picture that fits is centred, and the state keeps its default values.
        offset = 0.0;
    }
    return state;
}

} // namespace

CalibrationManagementDialog::CalibrationManagementDialog(const CKyImage& image, int managementType, QWidget* parent)
    : QDialog(parent), m_picture(std::make_unique<CKyImage>(image, 1, 1, 1)), m_pending(std::make_unique<CKyImage>())
{
    SetManagementDialogType(managementType);
    m_view = new CEngineCalibrationDrawViewStatic(this);
    m_view->setObjectName(QStringLiteral("8024"));
    m_verticalBar = new QScrollBar(Qt::Vertical, this);
    m_verticalBar->setObjectName(QStringLiteral("8019"));
    m_horizontalBar = new QScrollBar(Qt::Horizontal, this);
    m_horizontalBar->setObjectName(QStringLiteral("8022"));
    // The slider position is passed on because the bar's value has not yet followed it when
    // actionTriggered is raised.
    connect(m_verticalBar, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScroll(true, action, m_verticalBar->sliderPosition()); });
    connect(m_horizontalBar, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScroll(false, action, m_horizontalBar->sliderPosition()); });
    m_info = new QTextEdit(this);
    m_info->setObjectName(QStringLiteral("8020"));
    m_info->setReadOnly(true);
}

CalibrationManagementDialog::~CalibrationManagementDialog()
{
    // Taking the lock waits for a frame copy in progress before the images go away.
    std::unique_lock lock(m_lock);
    m_live.store(0);
}

bool CalibrationManagementDialog::HasNewAngle(const CEngineInputCalibrationAngleBase& tool)
{
    return tool.LastDetectionFound() && tool.GetAngle() != CEngineInputCalibrationAngleBase::kNoAngle;
}

void CalibrationManagementDialog::GiveNewestPicture(int toolType)
{
    // The cast gives null when there is no such tool or it takes no picture, and then nothing is
    // copied.
    if (auto* tool = dynamic_cast<CEngineInputCalibrationAutoBase*>(m_view->GetTool(toolType)))
        WithPicture([tool](CKyImage& picture) { tool->CopyImage(picture); });
}

QGridLayout* CalibrationManagementDialog::MakePictureArea()
{
    auto* grid = new QGridLayout();
    grid->setSpacing(0);
    grid->addWidget(m_view, 0, 0);
    grid->addWidget(m_verticalBar, 0, 1);
    grid->addWidget(m_horizontalBar, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    return grid;
}

QString CalibrationManagementDialog::Text(int id)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceString(id));
}

QString CalibrationManagementDialog::Text(const std::wstring& key)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

int CalibrationManagementDialog::Message(int stringId, uint32_t type)
{
    return KyUi::ShowMessageBox(this, Text(stringId).toStdWString(),
                                QCoreApplication::applicationName().toStdWString(), type);
}

QSize CalibrationManagementDialog::GetPictureSize() const
{
    std::shared_lock lock(m_lock);
    return QSize(int(m_picture->GetWidth()), int(m_picture->GetHeight()));
}

void CalibrationManagementDialog::WithPicture(const std::function<void(CKyImage&)>& fn)
{
    // The function runs with the lock held exclusively, so live frames wait until it returns; keep
    // it short.
    std::unique_lock lock(m_lock);
    fn(*m_picture);
}

void CalibrationManagementDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_initialised)
        return;
    // Set before the call so that a show event raised during initialisation, or a later show, does
    // not run it again.
    m_initialised = true;
    OnInitDialog();
}

void CalibrationManagementDialog::StartView()
{
    const QSize size = GetPictureSize();
    // The view needs the picture size first, because the upload ends by computing the scroll bars
    // from the view's zoom and offsets.
    m_view->InitView(size.width(), size.height());
    UploadPicture();
}

void CalibrationManagementDialog::StartLive()
{
    std::unique_lock lock(m_lock);
    // Until this is set, SetLiveImage drops its frames.
    m_live.store(1);
}

void CalibrationManagementDialog::UploadPicture()
{
    // Only the GUI thread replaces the picture, so it is read here unlocked.
    CKyImage& picture = *m_picture;
    CEngineDrawManager& draw = m_view->GetDrawManager();
    if (!picture.IsValid()) {
        // An invalid picture hands over an empty bitmap instead of reading pixels that do not
        // exist.
        draw.UpdateBitmap(0, 0, 24, nullptr, 0);
    } else if (picture.GetBpp() == 24 || (picture.GetBpp() == 8 && picture.IsGrayScale())) {
        draw.UpdateBitmap(int(picture.GetWidth()), int(picture.GetHeight()), picture.GetBpp(), picture.GetBits(0), 0);
    } else {
        // The draw manager takes 24-bit colour and grey; other pictures go through their colours.
        CKyImage colours(picture, 1, 0, 0);
        // If the conversion fails nothing is uploaded, but the view is still repainted and the
        // bars are still recomputed.
        if (colours.IncreaseBpp(24))
            draw.UpdateBitmap(int(colours.GetWidth()), int(colours.GetHeight()), 24, colours.GetBits(0), 0);
    }
    m_view->update();
    // This locks m_lock through GetPictureSize, so UploadPicture must be called without the lock.
    OnRecalcScrollbar();
}

void CalibrationManagementDialog::SetLiveImage(const uint8_t* bits, int width, int height, int bitsPerPixel,
                                               std::size_t byteCount)
{
    if (!m_live.load() || !bits || width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24))
        return;
    // The size is computed in 64 bits so that large dimensions cannot wrap round and pass the
    // check. A longer buffer is accepted and its tail ignored.
    const uint64_t rowBytes = uint64_t(FrameConverter::RowStride(width, bitsPerPixel));
    if (uint64_t(byteCount) < rowBytes * uint64_t(height))
        return;
    bool post = false;
    {
        std::unique_lock lock(m_lock);
        // Tested again because done() may have ended the live feed while this call waited for the
        // lock.
        if (!m_live.load())
            return;
        CKyImage& pending = *m_pending;
        // The buffer is reused while size and depth stay the same. After a swap it holds the
        // former picture, which may have another format and is then rebuilt. If Create fails the
        // frame is dropped and the next one tries again.
        if (!pending.IsValid() || int(pending.GetWidth()) != width || int(pending.GetHeight()) != height ||
            pending.GetBpp() != bitsPerPixel) {
            pending.Destroy();
            if (!pending.Create(uint32_t(width), uint32_t(height), uint32_t(bitsPerPixel), 1))
                return;
            if (bitsPerPixel == 8)
                pending.SetGrayPalette();
        }
        // One memcpy copies all rows, which works only when both sides have the same row length.
        if (!pending.IsValid() || pending.GetEffWidth() != rowBytes)
            return;
        std::memcpy(pending.GetBits(0), bits, static_cast<std::size_t>(rowBytes * uint64_t(height)));
        m_pendingReady = true;
        // At most one message is outstanding. If three frames arrive before the GUI thread gets to
        // it, the first posts, the others overwrite the buffer, and only the third is shown.
        post = !m_pendingPosted;
        m_pendingPosted = true;
    }
    if (post)
        KyUi::PostMessage(this, kFramePendingMessage, 0, 0);
}

void CalibrationManagementDialog::TakePendingFrame()
{
    {
        std::unique_lock lock(m_lock);
        // Cleared even when no frame is taken; otherwise SetLiveImage would never post again.
        m_pendingPosted = false;
        if (!m_pendingReady || !m_live.load())
            return;
        m_pendingReady = false;
        // Swapping the pointers avoids copying pixels under the lock, and the old picture becomes
        // the buffer for the next frame.
        std::swap(m_picture, m_pending);
    }
    // The lock is released by now, as the upload locks again. Reading m_picture is still sound
    // because the swap happens on this thread only.
    const QSize size(int(m_picture->GetWidth()), int(m_picture->GetHeight()));
    if (size != m_view->GetImageSize())
        m_view->SetImageSize(size.width(), size.height());
    UploadPicture();
}

int CalibrationManagementDialog::OnRecalcScrollbar()
{
    const QSize picture = GetPictureSize();
    const double zoom = m_view->GetZoomManager().GetZoomRatio();
    const int scaledWidth = static_cast<int>(zoom * picture.width());
    const int scaledHeight = static_cast<int>(zoom * picture.height());
    CEngineOffsetManager& offsets = m_view->GetOffsetManager();
    double offsetX = offsets.GetScrollOffsetX();
    double offsetY = offsets.GetScrollOffsetY();
    m_horizontal = AxisState(scaledWidth, m_view->width(), offsetX);
    m_vertical = AxisState(scaledHeight, m_view->height(), offsetY);
    // The clamped offsets are written back, so zooming out or a smaller picture cannot leave the
    // view scrolled past its edge.
    offsets.SetScrollOffsetX(offsetX);
    offsets.SetScrollOffsetY(offsetY);
    ShowOnBar(*m_verticalBar, m_vertical);
    ShowOnBar(*m_horizontalBar, m_horizontal);
    return 1;
}

void CalibrationManagementDialog::OnScroll(bool vertical, int action, int trackPosition)
{
    ScrollState& state = vertical ? m_vertical : m_horizontal;
    int position = state.pos;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        position -= kLineStep;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        position += kLineStep;
        break;
    case QAbstractSlider::SliderPageStepSub:
        position -= kPageStep;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        position += kPageStep;
        break;
    case QAbstractSlider::SliderMove:
        position = trackPosition;
        break;
    // Other actions, such as a jump to either end, change no position and only repaint.
    default:
        m_view->update();
        return;
    }
    // Only steps are limited here, as a dragged position already lies in the bar's range. With max
    // 1000 and page 400, stepping from 590 beyond 600 ends at 601, the end of that range.
    if (action != QAbstractSlider::SliderMove) {
        position = std::max(position, state.min);
        if (position > state.max - state.page)
            position = state.max - state.page + 1;
    }
    // The reverse of the position computed in AxisState: with min 0, max 1000 and page 400,
    // position 100 gives offset 300 - 100 = 200.
    const double offset = (state.max - state.page - state.min) / 2 - position;
    if (vertical)
        m_view->GetOffsetManager().SetScrollOffsetY(offset);
    else
        m_view->GetOffsetManager().SetScrollOffsetX(offset);
    state.pos = position;
    ApplyScroll(vertical, state);
    m_view->update();
}

void CalibrationManagementDialog::ApplyScroll(bool vertical, const ScrollState& state)
{
    QScrollBar& bar = vertical ? *m_verticalBar : *m_horizontalBar;
    const QSignalBlocker blocker(bar);
    // The bar has already moved its slider by its own step but not yet taken over the value, so
    // setting the slider position here replaces that step with the computed one.
    bar.setSliderPosition(state.pos);
}

void CalibrationManagementDialog::ShowInstruction(int stringId)
{
    m_info->clear();
    const QString text = Text(stringId);
    int start = 0;
    while (start < text.size()) {
        // Searching from start + 1 skips the piece's own '<'. In "<R>Stop<B>Go" the first piece is
        // "<R>Stop" (0 to 6, red) and the second "<B>Go" (black).
        int next = text.indexOf(QLatin1Char('<'), start + 1);
        if (next < 0)
            next = int(text.size());
        QString piece = text.mid(start, next - start);
        QColor colour(Qt::black);
        // Tags are case-sensitive: <B> is black and <b> is blue. A colour lasts only to the next
        // '<', and a piece with an unknown tag is shown whole in black.
        if (piece.startsWith(QLatin1String("<B>"))) {
            piece.remove(0, 3);
        } else if (piece.startsWith(QLatin1String("<R>"))) {
            colour = QColor(Qt::red);
            piece.remove(0, 3);
        } else if (piece.startsWith(QLatin1String("<G>"))) {
            colour = QColor(0, 128, 0);
            piece.remove(0, 3);
        } else if (piece.startsWith(QLatin1String("<b>"))) {
            colour = QColor(Qt::blue);
            piece.remove(0, 3);
        }
        AddInfoText(piece, colour, kInfoPointSize);
        start = next;
    }
}

void CalibrationManagementDialog::AddInfoText(const QString& text, const QColor& colour, int pointSize)
{
    QTextCursor cursor = m_info->textCursor();
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontPointSize(pointSize);
    format.setFontWeight(QFont::Normal);
    format.setFontUnderline(false);
    cursor.insertText(text, format);
    cursor.clearSelection();
    // textCursor() returned a copy, so it must be set back for the widget's own cursor to move to
    // the end.
    m_info->setTextCursor(cursor);
    if (QScrollBar* bar = m_info->verticalScrollBar())
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

bool CalibrationManagementDialog::OnDialogMessage(const KyUi::KyMessageEvent&)
{
    // False passes the message on to QDialog::event; a derived dialog returns true for the
    // messages it handles.
    return false;
}

bool CalibrationManagementDialog::event(QEvent* event)
{
    if (event->type() != KyUi::KyMessageEvent::EventType())
        return QDialog::event(event);
    auto* message = static_cast<KyUi::KyMessageEvent*>(event);
    switch (message->Message()) {
    case CEngineCalibrationDrawViewStatic::kRecalcScrollbarMessage:
        message->SetResult(OnRecalcScrollbar());
        return true;
    case CEngineCalibrationDrawViewStatic::kEnableControlsMessage:
        // The detection about to start works on the newest picture.
        if (message->WParam() == 0)
            GiveNewestPicture(int(message->LParam()));
        OnEnableControls(int(message->WParam()), int(message->LParam()));
        return true;
    case kFramePendingMessage:
        TakePendingFrame();
        return true;
    default:
        return OnDialogMessage(*message) || QDialog::event(event);
    }
}

void CalibrationManagementDialog::wheelEvent(QWheelEvent* event)
{
    // A wheel event that reaches the dialog itself zooms the view as well.
    m_view->WheelZoom(*event);
}

void CalibrationManagementDialog::done(int result)
{
    {
        std::unique_lock lock(m_lock);
        // Live frames are stopped before the dialog closes. A SetLiveImage call waiting for the
        // lock then sees 0 and leaves, and a message already posted finds no frame to take.
        m_live.store(0);
        m_pendingReady = false;
    }
    QDialog::done(result);
}
