// The cast-iron particle object: completion on its mask, hit tests against
// its outline, and its picture rendered onto real targets and read back at
// the pixels that decide (fill, outline, outside, zoom, blinking opacity, a
// new class).

#include "Engine/Foundation/KyImage.h"
#include "Engine/Program/EngineMeasureProgramObjectCastiron.h"
#include "Engine/Program/EngineProgramCastiron.h"
#include "tests/Engine/Program/CastironTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cfloat>

namespace {

using Object = CEngineMeasureProgramObjectCastiron;
using KyTest::ResultOf;

// A 9 x 7 mask at (10, 20): a filled 7 x 5 block inside a one-pixel margin,
// so that its outline is the block's border and (14, 23) lies well inside.
constexpr int kMaskWidth = 9;

std::vector<uint8_t> BlockMask()
{
    std::vector<uint8_t> mask(kMaskWidth * 7, 0);
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 7; ++x)
            mask[static_cast<std::size_t>(y) * kMaskWidth + x] = 255;
    return mask;
}

std::unique_ptr<Object> Block()
{
    auto object = std::make_unique<Object>();
    object->SetObjectBound(CKyRect(10, 20, 18, 26));
    object->SetPixelBuffer(BlockMask());
    object->SetPixelCount(35);
    return object;
}

std::unique_ptr<CEngineProgramBaseGroupNode> Group(uint32_t colour)
{
    return std::make_unique<CEngineProgramBaseGroupNode>(L"class", L"", colour, 0.0, 0.0);
}

QImage Render(Object& object, double zoom = 1.0, CKyPoint3D origin = CKyPoint3D(0.0, 0.0, 0.0), int renderType = 0)
{
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    object.Draw(painter, zoom, origin, 0.0, renderType);
    painter.end();
    return target;
}

// A straight channel at the picture's alpha and the opacity, over black.
int Over(int channel, double opacity = 1.0)
{
    return static_cast<int>(channel * Object::kOverlayAlpha / 255.0 * opacity + 0.5);
}

void ExpectColour(const QImage& image, int x, int y, int red, int green, int blue)
{
    const QColor c = image.pixelColor(x, y);
    EXPECT_NEAR(c.red(), red, 1) << x << "," << y;
    EXPECT_NEAR(c.green(), green, 1) << x << "," << y;
    EXPECT_NEAR(c.blue(), blue, 1) << x << "," << y;
}

} // namespace

TEST(EngineMeasureProgramObjectCastironTest, CompletionTracesTheOutlineAndStoresTheThreeResults)
{
    std::unique_ptr<Object> block = Block();
    EXPECT_EQ(block->GetType(), 1102);
    ASSERT_EQ(block->Completion(), 1);
    EXPECT_EQ(block->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    // The outline runs round the block's border pixels in mask coordinates, from its top-left.
    ASSERT_GE(block->GetPointCount(), 20);
    EXPECT_EQ(block->GetPoints()->GetAt(0).x, 1.0);
    EXPECT_EQ(block->GetPoints()->GetAt(0).y, 1.0);
    EXPECT_EQ(ResultOf(*block, Object::kResultArea), 35.0);
    // The block's diagonal between the corner pixel centres.
    const double d = std::hypot(6.0, 4.0);
    EXPECT_DOUBLE_EQ(ResultOf(*block, Object::kResultLargestDiameter), d);
    EXPECT_DOUBLE_EQ(ResultOf(*block, Object::kResultCircularity), 35.0 / (std::numbers::pi * d * d / 4) * 100);
    EXPECT_EQ(block->GetResultsCounts(), 3);

    EXPECT_EQ(block->Completion(), 0) << "already complete";
    EXPECT_EQ(block->GetResultsCounts(), 3);
}

TEST(EngineMeasureProgramObjectCastironTest, APixelAloneOrAnEmptyMaskHasTheSmallestDiameter)
{
    Object pixel;
    pixel.SetObjectBound(CKyRect(3, 4, 3, 4));
    pixel.SetPixelBuffer({255});
    pixel.SetPixelCount(1);
    ASSERT_EQ(pixel.Completion(), 1);
    EXPECT_EQ(pixel.GetPointCount(), 1);
    EXPECT_EQ(ResultOf(pixel, Object::kResultLargestDiameter), DBL_MIN);
    EXPECT_EQ(ResultOf(pixel, Object::kResultCircularity), 100.0);
    EXPECT_EQ(ResultOf(pixel, Object::kResultArea), 1.0);

    Object empty;
    empty.SetObjectBound(CKyRect(0, 0, 2, 2));
    empty.SetPixelBuffer(std::vector<uint8_t>(9, 0));
    empty.SetPixelCount(4);
    empty.SetStatus(CEngineDrawObjectBase::kStatusMovingVertex);
    ASSERT_EQ(empty.Completion(), 1);
    EXPECT_EQ(empty.GetPointCount(), 0);
    EXPECT_EQ(ResultOf(empty, Object::kResultLargestDiameter), DBL_MIN);
    EXPECT_EQ(ResultOf(empty, Object::kResultCircularity), 100.0);
    EXPECT_EQ(empty.GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex) << "a vertex move keeps its status";

    // A mask that does not fit its bound is no mask.
    Object misfit;
    misfit.SetObjectBound(CKyRect(0, 0, 9, 9));
    misfit.SetPixelBuffer(std::vector<uint8_t>(50, 255));
    misfit.SetPixelCount(50);
    ASSERT_EQ(misfit.Completion(), 1);
    EXPECT_EQ(misfit.GetPointCount(), 0);
    const QImage drawn = Render(misfit);
    ExpectColour(drawn, 2, 2, 0, 0, 0);
}

TEST(EngineMeasureProgramObjectCastironTest, HitTestsAskTheOutline)
{
    std::unique_ptr<Object> block = Block();
    CKyPoint3DArray inside;
    inside.Add(CKyPoint3D(14.0, 23.0, 0.0));
    EXPECT_EQ(block->HitTest(inside, 0), CEngineDrawObjectBase::kHitNone) << "not complete yet";
    ASSERT_EQ(block->Completion(), 1);
    EXPECT_EQ(block->HitTest(inside, 0), CEngineDrawObjectBase::kHitWhole);
    const CKyPoint3D outside[] = {CKyPoint3D(10.0, 20.0, 0.0), CKyPoint3D(19.0, 23.0, 0.0), CKyPoint3D(14.0, 30.0, 0.0)};
    for (const CKyPoint3D& point : outside) {
        CKyPoint3DArray region;
        region.Add(point);
        region.Add(CKyPoint3D(14.0, 23.0, 0.0));
        EXPECT_EQ(block->HitTest(region, 0), CEngineDrawObjectBase::kHitNone) << "only the first point counts";
    }
    CKyPoint3DArray none;
    EXPECT_EQ(block->HitTest(none, 0), CEngineDrawObjectBase::kHitNone);
}

TEST(EngineMeasureProgramObjectCastironTest, ThePictureShowsTheClassColourTheOutlineAndNothingElse)
{
    std::unique_ptr<Object> block = Block();
    ASSERT_EQ(block->Completion(), 1);
    // Without a class: (43, 87, 154).
    QImage drawn = Render(*block);
    ExpectColour(drawn, 14, 23, Over(43), Over(87), Over(154));
    // Outline.
    ExpectColour(drawn, 11, 21, Over(173), Over(255), Over(47));
    // Inside the bound, outside the particle.
    ExpectColour(drawn, 10, 20, 0, 0, 0);
    ExpectColour(drawn, 20, 22, 0, 0, 0);

    // A new class shows at once (a COLORREF, red in the low byte).
    block->SetGroup(Group(0x00336699));
    drawn = Render(*block);
    ExpectColour(drawn, 14, 23, Over(0x99), Over(0x66), Over(0x33));
    ExpectColour(drawn, 11, 21, Over(173), Over(255), Over(47));

    // Zoom 2 with the origin at (3, 5): pixel (14, 23) lands on (31, 51)..(33, 53).
    QImage zoomed(80, 80, QImage::Format_ARGB32_Premultiplied);
    zoomed.fill(Qt::black);
    {
        QPainter painter(&zoomed);
        block->Draw(painter, 2.0, CKyPoint3D(3.0, 5.0, 0.0), 0.0, 0);
    }
    ExpectColour(zoomed, 32, 52, Over(0x99), Over(0x66), Over(0x33));
    // The bound's corner pixel, outside the particle.
    ExpectColour(zoomed, 23, 45, 0, 0, 0);

    // Only the normal view shows particles.
    drawn = Render(*block, 1.0, CKyPoint3D(0.0, 0.0, 0.0), 1);
    ExpectColour(drawn, 14, 23, 0, 0, 0);
}

TEST(EngineMeasureProgramObjectCastironTest, ASelectedParticleBlinksWithTheStepOfItsView)
{
    KyTest::OwningManager owner;
    QWidget view;
    owner.manager.SetParentView(&view);
    CEngineProgramCastiron program;
    std::unique_ptr<Object> made = Block();
    Object* block = made.get();
    block->SetProgramCastiron(&program);
    block->SetGroup(Group(0x000000FF));
    ASSERT_EQ(block->Completion(), 1);
    block->SetSelected(1);
    EXPECT_EQ(Render(*block).pixelColor(14, 23), QColor(Qt::black)) << "selected outside a manager: nothing";

    owner.manager.AddObject(made.release());
    const struct
    {
        int step;
        double opacity;
    } steps[] = {{0, 0.0}, {100, 100 / 255.0}, {255, 1.0}, {300, 210 / 255.0}, {510, 0.0}};
    for (const auto& s : steps) {
        program.SetSelectedObjAnimateStep(&view, s.step);
        EXPECT_NEAR(Object::SelectedOpacity(s.step), s.opacity, 1e-12);
        ExpectColour(Render(*block), 14, 23, Over(255, s.opacity), 0, 0);
    }
    program.SetSelectedObjAnimateStep(&view, 300);
    block->SetSelected(0);
    ExpectColour(Render(*block), 14, 23, Over(255), 0, 0);
}

TEST(EngineMeasureProgramObjectCastironTest, ThePictureIsKeptUntilMarkedForRebuildingOrDrawnElsewhere)
{
    std::unique_ptr<Object> block = Block();
    ASSERT_EQ(block->Completion(), 1);
    // One target throughout: another paint device would have a picture of its own.
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    const auto drawn = [&target, &block] {
        target.fill(Qt::black);
        QPainter painter(&target);
        block->Draw(painter, 1.0, CKyPoint3D(0.0, 0.0, 0.0), 0.0, 0);
        painter.end();
        return target;
    };
    ExpectColour(drawn(), 11, 21, Over(173), Over(255), Over(47));
    // The outline is gone, but the picture made with it stays until marked.
    block->RemoveAllPoint();
    ExpectColour(drawn(), 11, 21, Over(173), Over(255), Over(47));
    block->UpdateBitmap();
    ExpectColour(drawn(), 11, 21, Over(43), Over(87), Over(154));

    // On another device the picture is made again from what the object holds now.
    block->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    ASSERT_EQ(block->Completion(), 1);
    ExpectColour(drawn(), 11, 21, Over(173), Over(255), Over(47));
    block->RemoveAllPoint();
    ExpectColour(drawn(), 11, 21, Over(173), Over(255), Over(47));
    QImage other(40, 40, QImage::Format_ARGB32_Premultiplied);
    other.fill(Qt::black);
    {
        QPainter painter(&other);
        block->Draw(painter, 1.0, CKyPoint3D(0.0, 0.0, 0.0), 0.0, 0);
    }
    ExpectColour(other, 11, 21, Over(43), Over(87), Over(154));

    // A new mask is shown at once.
    std::vector<uint8_t> mask = BlockMask();
    mask[3 * kMaskWidth + 4] = 0;
    block->SetPixelBuffer(mask);
    ExpectColour(drawn(), 14, 23, 0, 0, 0);
}

TEST(EngineMeasureProgramObjectCastironTest, TheOperationsEveryObjectHas)
{
    std::unique_ptr<Object> block = Block();
    QSizeF size(1, 1);
    EXPECT_EQ(block->IsValidViewPort(size, 1.0, CKyPoint3D(-1000.0, -1000.0, 0.0), 0.0), 1);
    EXPECT_EQ(block->IsValidMultiPoints(), 0);
    EXPECT_EQ(block->GetCompletionPoints(), 1);
    EXPECT_TRUE(block->GetBoundRect() == CKyRect(10, 20, 18, 26));
    EXPECT_EQ(block->CalcResultValue(Object::kResultArea), 0);
    CKyImage image;
    block->SetSourceImage(&image);
    EXPECT_EQ(block->CalcResultValue(Object::kResultArea), 1);
    block->SetGroup(Group(1));
    block->SetKSD4302FormType(5);
    std::unique_ptr<CEngineDrawObjectBase> fresh(block->AllocateObject(1));
    auto* other = dynamic_cast<Object*>(fresh.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetType(), 1102);
    EXPECT_EQ(other->GetGroup(), nullptr);
    EXPECT_EQ(other->GetKSD4302FormType(), 0);
    EXPECT_EQ(other->GetPixelCount(), 0);
    EXPECT_TRUE(other->GetPixelBuffer().empty());
    block->UpdateResultDisplay();
    EXPECT_EQ(block->GetResultDisplayPtr()->GetResultString(), L"");
}
