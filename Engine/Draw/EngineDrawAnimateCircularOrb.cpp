/*
 * Draws one frame of a busy animation purely from the current step, so a repaint at the same step
 * gives the same picture. The base class's thread advances the step and asks for repaints; Draw
 * then layers the dimming, the text, the ring and the orbs in that order. Only the text is kept
 * between frames.
 */
#include "Engine/Draw/EngineDrawAnimateCircularOrb.h"

#include "Engine/Draw/KyDrawTarget.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// Must give each orb a whole number of turns, or the orbs jump when the step wraps: 900 steps make
// 5, 8, -9 and -6 turns at the speeds below. It is also a multiple of 100, the length of a text
// pulse.
constexpr int kMaximumStep = 900;
constexpr int kDelay = 15;
constexpr double kOrbRadius = 25.0;
constexpr double kInnerOrbit = 15.0; // how much nearer the centre the inner orbs run
constexpr int kTextFadeSteps = 50;

struct Orb
{
    double red;
    double green;
    double blue;
    double orbitInset;
    double degreesPerStep;
};

const Orb kOrbs[] = {
    {0.0, 1.0, 0.0, 0.0, 2.0},
    {1.0, 121.0 / 255.0, 121.0 / 255.0, kInnerOrbit, 3.2},
    {0.0, 240.0 / 255.0, 1.0, 0.0, -3.6},
    {1.0, 1.0, 1.0, kInnerOrbit, -2.4},
};

} // namespace

CEngineDrawAnimateCircularOrb::CEngineDrawAnimateCircularOrb()
{
    SetMaximumStep(kMaximumStep);
    SetDelay(kDelay);
}

CEngineDrawAnimateCircularOrb::~CEngineDrawAnimateCircularOrb()
{
    Stop();
}

void CEngineDrawAnimateCircularOrb::SetText(const wchar_t* text)
{
    m_text = text ? text : L"";
}

double CEngineDrawAnimateCircularOrb::TextAlpha(int step)
{
    // Even whole parts fade in and odd ones fade out: step 25 gives 0.5, step 75 gives 1 - 0.5 =
    // 0.5, and step 100 gives 0. Step 50 passes both tests and returns 1.
    const double e = static_cast<double>(step) / kTextFadeSteps;
    const double whole = std::floor(e);
    if (e > 0 && std::fmod(whole, 2.0) == 0.0)
        return e - whole;
    if (e > 1)
        return 1.0 - (e - whole);
    return e;
}

void CEngineDrawAnimateCircularOrb::Draw(QPainter& painter, double, CKyPoint3D)
{
    const QSizeF size = KyDraw::TargetSize(painter);
    const double width = size.width();
    const double height = size.height();
    // Read once, because the animation thread may advance the step during drawing and text and
    // orbs must match.
    const int step = GetStep();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width, height), QColor::fromRgbF(0, 0, 0, 0.9f));

    if (!m_text.empty()) {
        QFont font(QStringLiteral("Lucida Calligraphy"));
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(height / 25.0))));
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(1, 1, 1, static_cast<float>(TextAlpha(step))));
        painter.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, QString::fromStdWString(m_text));
    }

    const QPointF centre(width / 2.0, height / 2.0);
    const double ring = height / 5.0;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(47, 47, 47), 10.0));
    painter.drawEllipse(centre, ring, ring);
    // The narrower stroke over the 10 pixel one leaves a 1 pixel rim on either side.
    painter.setPen(QPen(QColor(34, 34, 34), 8.0));
    painter.drawEllipse(centre, ring, ring);

    painter.setPen(Qt::NoPen);
    for (const Orb& orb : kOrbs) {
        // Since y grows downwards, positive speeds run clockwise: at 2 degrees per step, step 45
        // is 90 degrees, straight below the centre.
        const double angle = orb.degreesPerStep * step * std::numbers::pi / 180.0;
        const double orbit = ring - orb.orbitInset;
        const QPointF at(std::cos(angle) * orbit + centre.x(), std::sin(angle) * orbit + centre.y());
        QRadialGradient glow(at, kOrbRadius);
        glow.setColorAt(0.0, QColor::fromRgbF(orb.red, orb.green, orb.blue, 0.9));
        glow.setColorAt(1.0, QColor::fromRgbF(orb.red, orb.green, orb.blue, 0.0));
        painter.setBrush(glow);
        painter.drawEllipse(at, kOrbRadius, kOrbRadius);
    }
    painter.restore();
}
