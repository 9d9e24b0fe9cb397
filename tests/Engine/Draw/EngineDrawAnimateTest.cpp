#include "Engine/Draw/EngineDrawAnimateCircularOrb.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A base with a Draw of its own, to see the base's defaults.
class PlainAnimation : public CEngineDrawAnimateBase
{
public:
    ~PlainAnimation() override { Stop(); }
    void Draw(QPainter&, double, CKyPoint3D) override {}
};

void Advance(CEngineDrawAnimateBase& animation, int steps)
{
    for (int i = 0; i < steps; ++i)
        animation.IncreaseStep();
}

QImage DrawFrame(CEngineDrawAnimateCircularOrb& orb, int width = 400, int height = 300)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    orb.Draw(painter, 1.0, CKyPoint3D());
    return image;
}

} // namespace

TEST(EngineDrawAnimateTest, StepsCycleThroughTheMaximumAndBackToZero)
{
    PlainAnimation plain;
    CEngineDrawAnimateCircularOrb orb;
    struct Case
    {
        CEngineDrawAnimateBase* animation;
        int maximum;
        int delay;
    };
    for (const Case& c : {Case{&plain, 100, 17}, Case{&orb, 900, 15}}) {
        EXPECT_EQ(c.animation->GetStep(), 0);
        EXPECT_EQ(c.animation->GetMaximumStep(), c.maximum);
        EXPECT_EQ(c.animation->GetDelay(), c.delay);
        Advance(*c.animation, c.maximum);
        EXPECT_EQ(c.animation->GetStep(), c.maximum);
        c.animation->IncreaseStep();
        EXPECT_EQ(c.animation->GetStep(), 0);
    }
}

TEST(EngineDrawAnimateTest, TextFadesInOverFiftyStepsAndOutOverTheNext)
{
    const std::pair<int, double> cases[] = {{0, 0.0},   {25, 0.5},   {50, 1.0}, {75, 0.5},
                                            {100, 0.0}, {125, 0.5},  {150, 1.0}, {900, 0.0}};
    for (const auto& [step, alpha] : cases)
        EXPECT_NEAR(CEngineDrawAnimateCircularOrb::TextAlpha(step), alpha, 1e-12) << step;
}

TEST(EngineDrawAnimateTest, FirstFrameDimsThePictureAndPutsTheOrbsRightOfTheCentre)
{
    CEngineDrawAnimateCircularOrb orb;
    const QImage frame = DrawFrame(orb);
    // White dimmed by black at alpha 0.9.
    const QColor corner = frame.pixelColor(5, 5);
    EXPECT_NEAR(corner.red(), 26, 2);
    EXPECT_NEAR(corner.blue(), 26, 2);
    // Ring radius 300 / 5 = 60 about (200, 150): the outer orbs meet at (260, 150), the
    // cyan one drawn last; the inner ones at (245, 150), the white one on top.
    const QColor outer = frame.pixelColor(274, 150);
    EXPECT_GT(outer.blue(), 100);
    EXPECT_LT(outer.red(), 60);
    const QColor inner = frame.pixelColor(242, 150);
    EXPECT_GT(inner.red(), 200);
    EXPECT_GT(inner.green(), 200);
    EXPECT_GT(inner.blue(), 200);
    // Nothing glows on the left of the ring at step 0.
    EXPECT_LT(frame.pixelColor(140, 150).green(), 60);
}

TEST(EngineDrawAnimateTest, OrbsMoveWithTheStep)
{
    CEngineDrawAnimateCircularOrb orb;
    Advance(orb, 45); // orb 1 at 90 degrees: straight below the centre (y grows downward)
    const QImage frame = DrawFrame(orb);
    const QColor below = frame.pixelColor(200, 210);
    EXPECT_GT(below.green(), 150);
    EXPECT_LT(below.red(), 80);
}

TEST(EngineDrawAnimateTest, TextIsInvisibleAtStepZeroAndOpaqueAtStepFifty)
{
    CEngineDrawAnimateCircularOrb plain;
    CEngineDrawAnimateCircularOrb withText;
    withText.SetText(L"WORKING WORKING WORKING");
    // Text 300 / 25 = 12 pixels high, centred: it crosses the ring's middle.
    const QRect middle(80, 140, 240, 20);
    EXPECT_EQ(DrawFrame(withText).copy(middle), DrawFrame(plain).copy(middle));

    Advance(plain, 50);
    Advance(withText, 50);
    const QImage lit = DrawFrame(withText).copy(middle);
    const QImage unlit = DrawFrame(plain).copy(middle);
    int brighter = 0;
    for (int y = 0; y < middle.height(); ++y)
        for (int x = 0; x < middle.width(); ++x)
            brighter += lit.pixelColor(x, y).lightness() > unlit.pixelColor(x, y).lightness() + 100;
    EXPECT_GT(brighter, 50);
}
