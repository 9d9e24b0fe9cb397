#include "Engine/Controls/EngineCustomInterfaceHistogramSlider.h"

#include "Engine/Foundation/EngineRegisteredMessages.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const uint32_t kMovingMessage = KyUi::RegisterWindowMessage(kHistogramSliderMovingName);
const uint32_t kMovedMessage = KyUi::RegisterWindowMessage(kHistogramSliderMovedName);

// Pixels: the invert button's column, the margin before the scale, the
// button's square, the grab band around the middle of the height and the
// distance of the sub thumb to the left of its position.
constexpr int kButtonColumn = 15;
constexpr int kScaleMargin = 6;
constexpr int kButtonSquare = 12;
constexpr int kGrabBand = 12;
constexpr int kSubThumbShift = 6;
// The track leaves this much at the top and the bottom.
constexpr double kTrackInset = 4;

QColor ChannelColour(int type, double alpha)
{
    switch (type) {
    case CEngineCustomInterfaceHistogramSlider::HISTOGRAM_RED: return QColor::fromRgbF(1, 0, 0, alpha);
    case CEngineCustomInterfaceHistogramSlider::HISTOGRAM_GREEN: return QColor::fromRgbF(0, 128 / 255.0, 0, alpha);
    case CEngineCustomInterfaceHistogramSlider::HISTOGRAM_BLUE: return QColor::fromRgbF(0, 0, 1, alpha);
    // Grey, and any type outside the four: black.
    default: return QColor::fromRgbF(0, 0, 0, alpha);
    }
}

QString ChannelLetter(int type)
{
    switch (type) {
    case CEngineCustomInterfaceHistogramSlider::HISTOGRAM_RED: return QStringLiteral("R");
    case CEngineCustomInterfaceHistogramSlider::HISTOGRAM_BLUE: return QStringLiteral("B");
    default: return QStringLiteral("G");
    }
}

// The rectangle between two corners, as the drawing calls take them.
QRectF Corners(double left, double top, double right, double bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

CEngineCustomInterfaceHistogramSlider::CEngineCustomInterfaceHistogramSlider(int HistogramType, QWidget* parent)
    : QWidget(parent), m_nHistogramType(HistogramType)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CEngineCustomInterfaceHistogramSlider::~CEngineCustomInterfaceHistogramSlider() = default;

void CEngineCustomInterfaceHistogramSlider::SetRangeMin(int nMin, int bRedraw)
{
    m_nRangeMin = nMin;
    m_nSubPos = std::max(m_nSubPos, nMin);
    m_nMainPos = std::max(m_nMainPos, nMin);
    if (bRedraw)
        update();
}

void CEngineCustomInterfaceHistogramSlider::SetRangeMax(int nMax, int bRedraw)
{
    m_nRangeMax = nMax;
    m_nSubPos = std::min(m_nSubPos, nMax);
    m_nMainPos = std::min(m_nMainPos, nMax);
    if (bRedraw)
        update();
}

void CEngineCustomInterfaceHistogramSlider::SetRange(int nMin, int nMax, int bRedraw)
{
    SetRangeMin(nMin, 0);
    SetRangeMax(nMax, 0);
    if (bRedraw)
        update();
}

void CEngineCustomInterfaceHistogramSlider::GetRange(int& nMin, int& nMax) const
{
    nMin = m_nRangeMin;
    nMax = m_nRangeMax;
}

void CEngineCustomInterfaceHistogramSlider::SetPos(int nPos)
{
    m_nMainPos = std::max(std::min(nPos, m_nRangeMax), m_nSubPos);
    update();
}

void CEngineCustomInterfaceHistogramSlider::SetSubPos(int nPos)
{
    m_nSubPos = std::max(std::min(nPos, m_nMainPos), m_nRangeMin);
    update();
}

int CEngineCustomInterfaceHistogramSlider::SetPageSize(int nSize)
{
    const int previous = m_nPageSize;
    m_nPageSize = nSize;
    return previous;
}

void CEngineCustomInterfaceHistogramSlider::SetEnableButtonInvert(int bEnable)
{
    m_bEnableButton = bEnable;
    update();
}

int CEngineCustomInterfaceHistogramSlider::LeftMargin() const
{
    return m_bEnableButton ? kButtonColumn + kScaleMargin : kScaleMargin;
}

int CEngineCustomInterfaceHistogramSlider::Pos2Pixel(int nPos) const
{
    const int e = LeftMargin();
    const double range = double(m_nRangeMax) - double(m_nRangeMin);
    const double span = double(m_nClientW) - e - m_nThumbWidth;
    // An empty range would divide by zero: every position is the left end.
    const double offset = range == 0 ? 0 : std::trunc((double(nPos) - m_nRangeMin) / range * span);
    return int(std::trunc(e + offset + m_nHalfThumb));
}

int CEngineCustomInterfaceHistogramSlider::Pixel2Pos(int nPixel) const
{
    const int e = LeftMargin();
    const double span = double(m_nClientW) - e - m_nThumbWidth;
    // A client just as wide as the margins has no scale: the left end.
    if (span == 0)
        return m_nRangeMin;
    const double range = double(m_nRangeMax) - double(m_nRangeMin);
    return int(std::trunc((double(nPixel) - e - m_nHalfThumb) / span * range + m_nRangeMin));
}

void CEngineCustomInterfaceHistogramSlider::Post(uint32_t message, intptr_t lParam)
{
    KyUi::PostMessage(parentWidget(), message, uintptr_t(intptr_t(m_nCtrlID)), lParam);
}

void CEngineCustomInterfaceHistogramSlider::OnLButtonDown(const QPoint& point)
{
    const int x = point.x();
    const int y = point.y();
    const int mid = m_nClientH / 2 - kGrabBand / 2;
    const bool inBand = mid <= y && y <= mid + kGrabBand;
    if (m_bEnableButton && 0 <= x && x <= kButtonSquare && inBand) {
        m_bInvert = !m_bInvert;
        update();
        return;
    }
    // The press keeps the mouse (Qt's grab) until the release.
    setFocus(Qt::MouseFocusReason);
    m_nDraggedThumb = THUMB_NONE;
    const int main = Pos2Pixel(m_nMainPos);
    const int sub = Pos2Pixel(m_nSubPos) - kSubThumbShift;
    if (inBand && main - m_nHalfThumb <= x && x <= main + m_nHalfThumb)
        m_nDraggedThumb = THUMB_MAIN;
    else if (inBand && sub - m_nHalfThumb <= x && x <= sub + m_nHalfThumb)
        m_nDraggedThumb = THUMB_SUB;
    if (m_nDraggedThumb == THUMB_NONE)
        return;
    m_bDragging = 1;
    const int grabbed = Pos2Pixel(m_nDraggedThumb == THUMB_MAIN ? m_nMainPos : m_nSubPos);
    m_nDragOffset = std::abs(x - grabbed) <= m_nHalfThumb ? x - grabbed : 0;
    OnMouseMove(point);
    update();
}

void CEngineCustomInterfaceHistogramSlider::OnMouseMove(const QPoint& point)
{
    if (!m_bDragging)
        return;
    int x = point.x() - m_nDragOffset;
    const int lo = m_nHalfThumb + (m_bEnableButton ? kButtonColumn : 0) +
                   (m_nDraggedThumb == THUMB_MAIN ? kSubThumbShift : 0);
    x = std::max(x, lo);
    x = std::min(x, m_nClientW - m_nHalfThumb);
    if (m_nDraggedThumb == THUMB_MAIN) {
        if (x != Pos2Pixel(m_nMainPos)) {
            SetPos(Pixel2Pos(x));
            Post(kMovingMessage, m_nMainPos);
        }
    } else if (m_nDraggedThumb == THUMB_SUB) {
        const int xs = x + kSubThumbShift;
        if (xs != Pos2Pixel(m_nSubPos)) {
            SetSubPos(Pixel2Pos(xs));
            Post(kMovingMessage, m_nSubPos);
        }
    }
}

void CEngineCustomInterfaceHistogramSlider::OnLButtonUp()
{
    m_nDraggedThumb = THUMB_NONE;
    m_bDragging = 0;
    update();
    Post(kMovedMessage, m_nMainPos);
}

bool CEngineCustomInterfaceHistogramSlider::OnKeyDown(int key)
{
    // In 64 bits, so that a page step near the ends of int cannot wrap.
    long long next = m_nMainPos;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: next -= 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: next += 1; break;
    case Qt::Key_PageUp: next -= m_nPageSize; break;
    case Qt::Key_PageDown: next += m_nPageSize; break;
    case Qt::Key_Home: next = m_nRangeMin; break;
    case Qt::Key_End: next = m_nRangeMax; break;
    default: return false;
    }
    SetPos(int(std::clamp<long long>(next, INT32_MIN, INT32_MAX)));
    Post(kMovedMessage, m_nMainPos);
    return true;
}

void CEngineCustomInterfaceHistogramSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    QWidget::mousePressEvent(event);
    event->accept();
}

void CEngineCustomInterfaceHistogramSlider::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CEngineCustomInterfaceHistogramSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    QWidget::mouseReleaseEvent(event);
    event->accept();
}

void CEngineCustomInterfaceHistogramSlider::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void CEngineCustomInterfaceHistogramSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CEngineCustomInterfaceHistogramSlider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CEngineCustomInterfaceHistogramSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_nClientW = width();
    m_nClientH = height();
    update();
}

void CEngineCustomInterfaceHistogramSlider::paintEvent(QPaintEvent*)
{
    if (m_nClientW == 0 && m_nClientH == 0) {
        m_nClientW = width();
        m_nClientH = height();
    }
    QPainter painter(this);
    Draw(painter, width(), height());
}

void CEngineCustomInterfaceHistogramSlider::Draw(QPainter& painter, double w, double h) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, w, h), Qt::white);
    const double left = m_bEnableButton ? kButtonColumn : 0;
    painter.fillRect(Corners(left, kTrackInset, w, h - kTrackInset), ChannelColour(m_nHistogramType, 0.1));

    const double main = Pos2Pixel(m_nMainPos);
    const double sub = Pos2Pixel(m_nSubPos) - kSubThumbShift;
    const QColor medium = ChannelColour(m_nHistogramType, 0.5);
    if (!m_bInvert) {
        painter.fillRect(Corners(sub, kTrackInset, main, h - kTrackInset), medium);
    } else {
        painter.fillRect(Corners(left, kTrackInset, sub, h - kTrackInset), medium);
        painter.fillRect(Corners(main, kTrackInset, w, h - kTrackInset), medium);
    }

    const QColor faint = ChannelColour(m_nHistogramType, 0.3);
    const QColor strong = ChannelColour(m_nHistogramType, 0.7);
    const double half = m_nHalfThumb;
    const auto drawThumb = [&](double centre, bool dragged) {
        painter.fillRect(Corners(centre - half, 0, centre + half, h), Qt::white);
        painter.fillRect(Corners(centre - half + 1, 0, centre + half - 1, h), dragged ? strong : faint);
    };
    drawThumb(main, m_nDraggedThumb == THUMB_MAIN);
    drawThumb(sub, m_nDraggedThumb == THUMB_SUB);

    if (m_bEnableButton)
        DrawInvertButton(painter, h, strong);
}

void CEngineCustomInterfaceHistogramSlider::DrawInvertButton(QPainter& painter, double h, const QColor& strong) const
{
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    const QRectF square = Corners(0, h / 2 - kButtonSquare / 2, kButtonSquare, h / 2 + kButtonSquare / 2);
    painter.save();
    painter.setFont(font);
    if (m_bInvert) {
        painter.fillRect(square, strong);
        painter.setPen(Qt::white);
    } else {
        painter.setPen(QPen(strong, 1));
        painter.drawRect(square);
    }
    painter.drawText(square, Qt::AlignCenter, ChannelLetter(m_nHistogramType));
    painter.restore();
}
