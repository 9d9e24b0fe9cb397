/*
 * Paints an animated splash canvas whose look is fixed at construction by type and variant. Each
 * value of m_animation is stored in m_value and repainted at once, and the pictures and dots take
 * their positions from it. When a run finishes, m_leaving flips and the next run starts, so the
 * dots slide in and out by turns until StopAnimation. Each paint ends by raising m_paintCount and
 * setting the m_painted event, if there is one.
 */
#include "Engine/Controls/EngineSplashCanvasWnd.h"

#include "Engine/Foundation/EngineResourceManager.h"

#include "Platform/Sync/KyEvent.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace {

// Picture ids of the engine's resources.
constexpr int kCornerDefault = 8143, kCentreDefault = 8144, kTopDefault = 8145;
constexpr int kCornerType3 = 8146, kCentreType3 = 8147;
constexpr int kCornerType4 = 8158, kCentreType4 = 8159;
constexpr int kCentreVariant401 = 8268;
constexpr int kVariant401 = 401;

const QColor kSplashBlue = QColor::fromRgbF(0.0f, 0.44f, 0.77f);
const QColor kLightSkyBlue(135, 206, 250);
const QColor kDeepBlue(0, 112, 196);

// Dots rest 30 pixels apart, the first 60 pixels right of the centre, 80 above the bottom.
constexpr int kDotSpacing = 30;
constexpr int kDotOffset = 60;
constexpr int kDotRowFromBottom = 80;
constexpr int kTextInset = 10;

} // namespace

CEngineSplashCanvasWnd::CEngineSplashCanvasWnd(int type, int variant, QWidget* parent)
    : QWidget(parent), m_type(type), m_variant(variant)
{
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const CEngineResourceManager* resources = EngineResourceManager();
    // The type takes precedence over the variant: type 3 stays blue and type 4 white even with
    // variant 401. Looks that load no corner or top picture rely on drawImage ignoring a null
    // image.
    const bool whiteLook = type == 4 || (type != 3 && variant == kVariant401);
    if (type == 3) {
        m_cornerPicture = resources->GetResourcePicture(kCornerType3);
        m_centrePicture = resources->GetResourcePicture(kCentreType3);
        m_topPicture = resources->GetResourcePicture(kTopDefault);
    } else if (type == 4) {
        m_cornerPicture = resources->GetResourcePicture(kCornerType4);
        m_centrePicture = resources->GetResourcePicture(kCentreType4);
    } else if (variant == kVariant401) {
        m_centrePicture = resources->GetResourcePicture(kCentreVariant401);
    } else {
        m_cornerPicture = resources->GetResourcePicture(kCornerDefault);
        m_centrePicture = resources->GetResourcePicture(kCentreDefault);
        m_topPicture = resources->GetResourcePicture(kTopDefault);
    }
    if (whiteLook) {
        m_background = Qt::white;
        m_textColour = Qt::black;
        m_dotFillStart = kDeepBlue;
        m_dotFillEnd = kLightSkyBlue;
        m_dotOutline = kDeepBlue;
    } else {
        m_background = kSplashBlue;
        m_textColour = kLightSkyBlue;
        m_dotFillStart = kLightSkyBlue;
        m_dotFillEnd = Qt::white;
        m_dotOutline = kLightSkyBlue;
    }
    // 1.5 pixels at 96 dpi, 3 at 192; computed once, so a later change of dpi does not alter it.
    m_dotRadius = 1.5 * logicalDpiX() / 96.0;

    m_animation.setStartValue(kFirstValue);
    m_animation.setEndValue(kLastValue);
    m_animation.setDuration(kRunMilliseconds);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &CEngineSplashCanvasWnd::OnAnimationValueChanged);
    connect(&m_animation, &QVariantAnimation::finished, this, &CEngineSplashCanvasWnd::OnAnimationFinished);
}

CEngineSplashCanvasWnd::~CEngineSplashCanvasWnd()
{
    StopAnimation();
}

void CEngineSplashCanvasWnd::StartAnimation()
{
    m_animation.start();
}

// Disconnecting first keeps any signal from the stop away from OnAnimationFinished, which would
// start another run. The connections are made only in the constructor, so a later StartAnimation
// would no longer move the picture.
void CEngineSplashCanvasWnd::StopAnimation()
{
    m_animation.disconnect(this);
    m_animation.stop();
}

void CEngineSplashCanvasWnd::SetInfoText(const std::wstring& text)
{
    m_infoText = text;
    repaint();
}

void CEngineSplashCanvasWnd::OnAnimationValueChanged(const QVariant& value)
{
    m_value = value.toInt();
    repaint();
}

void CEngineSplashCanvasWnd::OnAnimationFinished()
{
    // Flipped before start(), which can emit valueChanged and so repaint straight away with the
    // new direction.
    m_leaving = m_leaving ? 0 : 1;
    ++m_runCount;
    m_animation.start();
}

// Gives the x of dot k, or nothing while it waits to enter. Dot k moves while v goes from 100k to
// 100k + 100. With w = 600 the scale is 3.6 and dot 1 rests at 330: entering, it is absent up to v
// = 100, at 150 when v = 150 and at rest from v = 200; leaving, it goes from 330 to 690, past the
// right edge. A run has to reach 100 * kDotCount for the last dot to arrive.
std::optional<double> CEngineSplashCanvasWnd::DotX(int k, int v, int w, bool leaving)
{
    const double scale = (w / 2.0 + kDotOffset) / 100.0;
    const double rest = w / 2.0 + kDotOffset - kDotSpacing * k;
    const int slice = std::min(v, 100 * k + 100) - 100 * k;
    if (!leaving) {
        if (k > 0 && v <= 100 * k)
            return std::nullopt;
        return scale * slice - kDotSpacing * k;
    }
    if (k == 0)
        return rest + scale * std::min(v, 100);
    if (v <= 100 * k)
        return rest;
    return rest + scale * slice;
}

void CEngineSplashCanvasWnd::PaintPictures(QPainter& painter)
{
    const int v = m_value;
    const QPoint centre((width() - m_centrePicture.width()) / 2, (height() - m_centrePicture.height()) / 2);
    // The pictures fade in and slide during the first run only. At v = 100 the corner is at x = 14
    // and the top picture at 300, the fixed positions used below, so the switch does not jump
    // noticeably.
    if (!m_introDone) {
        painter.setOpacity(std::min(1.0, v / 100.0));
        painter.drawImage(QPointF(14.0 * v / 100.0, 14.0), m_cornerPicture);
        painter.drawImage(QPointF(400.0 - v, 17.0), m_topPicture);
        painter.drawImage(centre, m_centrePicture);
        // Dots and text share this painter and would otherwise be drawn faded too.
        painter.setOpacity(1.0);
        if (v > 100)
            m_introDone = 1;
        return;
    }
    painter.drawImage(QPoint(14, 14), m_cornerPicture);
    painter.drawImage(QPoint(300, 17), m_topPicture);
    painter.drawImage(centre, m_centrePicture);
}

void CEngineSplashCanvasWnd::PaintDots(QPainter& painter)
{
    const double y0 = height() - kDotRowFromBottom;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < kDotCount; ++k) {
        const std::optional<double> x = DotX(k, m_value, width(), m_leaving != 0);
        if (!x)
            continue;
        const QPointF centre(*x, y0);
        // The gradient is in canvas coordinates, so it is built anew around each dot's centre.
        QRadialGradient fill(centre, m_dotRadius);
        fill.setColorAt(0.0, m_dotFillStart);
        fill.setColorAt(1.0, m_dotFillEnd);
        painter.setBrush(fill);
        painter.setPen(QPen(m_dotOutline, 1.0));
        painter.drawEllipse(centre, m_dotRadius, m_dotRadius);
    }
}

void CEngineSplashCanvasWnd::paintEvent(QPaintEvent*)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        PaintPictures(painter);
        PaintDots(painter);
        if (!m_infoText.empty()) {
            painter.setPen(m_textColour);
            painter.drawText(rect().adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdWString(m_infoText));
        }
    }
    // The inner block has already destroyed the painter, so whoever waits on m_painted wakes after
    // the drawing has ended and the count has been raised.
    ++m_paintCount;
    if (m_painted)
        m_painted->Set();
}
