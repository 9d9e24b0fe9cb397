/*
 * Checks how the draw manager turns uploaded camera frames into pictures, by rendering into memory
 * and comparing pixels at computed positions. The usual path is a View, an upload through
 * UpdateBitmap, a Render, and then probes of the render target; offscreen pictures come from
 * GetRenderBitmap instead and are independent of the view's size. The probe positions rest on one
 * rule: the zoomed frame is centred in the view, 400 x 300 by default, and then moved by the
 * scroll offset. Its origin is therefore (view size - zoom x frame size) / 2 + offset, and a
 * change to the default view size or to that rule moves nearly all the expected coordinates. An
 * upload has to come before a render, even one without pixels, because a render without a frame
 * does nothing.
 */
#include "tests/Engine/Draw/DrawTestSupport.h"

#include "Engine/Foundation/KyImage.h"

#include <gtest/gtest.h>

using namespace DrawTest;

namespace {

// The view's default background, expected wherever a test sets no background colour of its own.
const QColor kBackground(186, 192, 202);
// Three different channel values, so that a swap of red and blue cannot go unnoticed.
const QColor kFrameRed(200, 30, 40);

// Whether a pixel has the frame's colour, within the given tolerance.
bool IsFrame(const QImage& image, int x, int y, const QColor& frame = kFrameRed)
{
    // ColourNear compares alpha as well, so the rendered pixel has to be opaque to match.
    return ColourNear(Pixel(image, x, y), frame, 2);
}

} // namespace

// Pins the order of these virtual functions in the class: moving one of their declarations past
// another has to be a deliberate change that is made here too.
TEST(EngineDrawManagerTest, VirtualOperationsKeepTheirTableOrder)
{
    using D = CEngineDrawManager;
    ExpectSlotsInOrder({VirtualSlot(&D::Create), VirtualSlot(&D::Release), VirtualSlot(&D::Render),
                        VirtualSlot(&D::GetRenderBitmap), VirtualSlot(&D::UpdateBitmap)});
}

// A window alone is not enough: the render reports that nothing was done, and the target image is
// still null rather than blank.
TEST(EngineDrawManagerTest, RenderBeforeAnyUploadDrawsNothing)
{
    View view;
    EXPECT_EQ(view.draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultNothingDone);
    EXPECT_TRUE(view.draw.GetRenderTargetImage().isNull());
}

// Create and UpdateBitmap return 1 here although there is no window, so their result does not
// prove that a frame was taken. The frame size of 0 x 0 and the result of Render show that it was
// not.
TEST(EngineDrawManagerTest, WithoutAWindowUploadsAndRendersDoNothing)
{
    CEngineDrawManager draw;
    EXPECT_EQ(draw.Create(nullptr), 1);
    Frame frame = MakeSolidFrame(10, 10, kFrameRed);
    EXPECT_EQ(draw.UpdateBitmap(10, 10, 24, frame.bytes.data(), 0), 1);
    EXPECT_EQ(draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultNothingDone);
    EXPECT_EQ(draw.GetFrameSize(), QSizeF(0, 0));
}

// A null pixel pointer is a valid upload: it sets the frame size and fills that area with the
// colour from SetBackgroundBitmap, which differs from the view's own background. Many tests below
// use it when the pixels don't matter.
TEST(EngineDrawManagerTest, UploadWithoutPixelsShowsTheEmptyImageColourAtThatSize)
{
    View view;
    view.draw.SetBackgroundBitmap(KyColorFromRgb(10, 20, 30));
    ASSERT_EQ(view.draw.UpdateBitmap(100, 50, 24, nullptr, 0), 1);
    EXPECT_EQ(view.draw.GetFrameSize(), QSizeF(100, 50));
    const QImage image = view.RenderImage();
    ASSERT_EQ(image.size(), QSize(400, 300));
    // The 100 x 50 frame starts at ((400 - 100) / 2, (300 - 50) / 2) = (150, 125) and ends before
    // (250, 175). The probes take its first pixel, the neighbour to the left, and the first pixel
    // past the opposite corner.
    EXPECT_TRUE(ColourNear(Pixel(image, 150, 125), QColor(10, 20, 30)));
    EXPECT_TRUE(ColourNear(Pixel(image, 149, 125), kBackground));
    EXPECT_TRUE(ColourNear(Pixel(image, 0, 0), kBackground));
    EXPECT_TRUE(ColourNear(Pixel(image, 250, 175), kBackground));
}

TEST(EngineDrawManagerTest, FrameIsPlacedByZoomAndScrollOffset)
{
    struct Case
    {
        double zoom;
        double offsetX;
        double offsetY;
        int frameWidth;
        int frameHeight;
        QRect expected; // pixels covered: left, top, right, bottom inclusive
    };
    // For example, zoom 2 makes 100 x 50 into 200 x 100, placed at ((400 - 200) / 2, (300 - 100) /
    // 2) = (100, 100). The offset (30, -40) then moves it to (130, 60). The offset counts in view
    // pixels and is not multiplied by the zoom.
    const Case cases[] = {
        {2.0, 0, 0, 100, 50, QRect(QPoint(100, 100), QPoint(299, 199))},
        {1.0, 0, 0, 100, 50, QRect(QPoint(150, 125), QPoint(249, 174))},
        {0.5, 0, 0, 200, 100, QRect(QPoint(150, 125), QPoint(249, 174))},
        {2.0, 30, -40, 100, 50, QRect(QPoint(130, 60), QPoint(329, 159))},
        {1.0, -150, 0, 100, 50, QRect(QPoint(0, 125), QPoint(99, 174))},
    };
    for (const Case& c : cases) {
        View view;
        view.zoom.SetZoomRatio(c.zoom);
        view.offset.SetScrollOffsetX(c.offsetX);
        view.offset.SetScrollOffsetY(c.offsetY);
        Frame frame = MakeSolidFrame(c.frameWidth, c.frameHeight, kFrameRed);
        ASSERT_EQ(view.Upload(frame), 1);
        const QImage image = view.RenderImage();
        const QRect& r = c.expected;
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " offset " << c.offsetX << ", " << c.offsetY);
        for (const QPoint& inside : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()})
            EXPECT_TRUE(IsFrame(image, inside.x(), inside.y())) << inside.x() << ", " << inside.y();
        const QPoint outside[] = {{r.left() - 1, r.center().y()}, {r.right() + 1, r.center().y()},
                                  {r.center().x(), r.top() - 1}, {r.center().x(), r.bottom() + 1}};
        // One pixel beyond the middle of each side, which catches a frame that is placed or sized
        // wrongly by a single pixel.
        for (const QPoint& p : outside) {
            // The last case starts at x = 0, so its left neighbour at x = -1 is not in the image
            // and cannot be read.
            if (image.rect().contains(p)) {
                EXPECT_TRUE(ColourNear(Pixel(image, p.x(), p.y()), kBackground)) << p.x() << ", " << p.y();
            }
        }
    }
}

// The last argument of Upload tells which end of memory is the top of the picture. With 0, memory
// row 0 is the bottom line, so the red rows appear below; with 1 the same bytes appear the other
// way up.
TEST(EngineDrawManagerTest, BottomUpRowsAreShownUprightAndTopDownRowsAsStored)
{
    // Memory rows 0 to 9 red, 10 to 19 blue; zoom 1 puts the 40 x 20 frame at (180, 140).
    Frame frame = MakeSplitFrame(40, 20, 10, Qt::red, Qt::blue);
    View view;
    ASSERT_EQ(view.Upload(frame, 0), 1);
    QImage image = view.RenderImage();
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 142), Qt::blue));
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 157), Qt::red));

    ASSERT_EQ(view.Upload(frame, 1), 1);
    image = view.RenderImage();
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 142), Qt::red));
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 157), Qt::blue));
}

TEST(EngineDrawManagerTest, EveryPixelFormatIsShownInItsColour)
{
    struct Case
    {
        const char* name;
        int bitsPerPixel;
        std::vector<unsigned char> pixel;
        QColor expected;
    };
    // Pixel bytes are in memory order: blue, green, red for 24 bits, and low byte first for 16
    // bits. There 0x1F, 0x7C is 0x7C1F, with the red and blue fields full and green empty, hence
    // magenta. The 12-bit case takes one byte a pixel, since 12 / 8 is 1.
    const Case cases[] = {
        {"8-bit grey", 8, {0x80}, QColor(128, 128, 128)},
        {"12 bits read as 8-bit grey", 12, {0x40}, QColor(64, 64, 64)},
        {"16-bit 5-5-5", 16, {0x1F, 0x7C}, QColor(255, 0, 255)},
        {"16-bit 5-5-5 green", 16, {0xE0, 0x03}, QColor(0, 255, 0)},
        {"24-bit", 24, {0x10, 0x80, 0xF0}, QColor(0xF0, 0x80, 0x10)},
        {"32-bit opaque", 32, {0x10, 0x80, 0xF0, 0xFF}, QColor(0xF0, 0x80, 0x10)},
    };
    for (const Case& c : cases) {
        Frame frame = MakeFrame(20, 10, c.bitsPerPixel);
        for (int row = 0; row < frame.height; ++row)
            for (int x = 0; x < frame.width; ++x)
                std::copy(c.pixel.begin(), c.pixel.end(), frame.Pixel(x, row));
        View view;
        ASSERT_EQ(view.Upload(frame), 1) << c.name;
        const QImage image = view.RenderImage();
        EXPECT_TRUE(ColourNear(Pixel(image, 195, 148), c.expected)) << c.name;
    }
}

TEST(EngineDrawManagerTest, RowsFollowTheStrideRule)
{
    // Three 24-bit pixels take 9 bytes; rows are 12 bytes apart. The padding holds
    // white, which must never show.
    Frame frame = MakeFrame(3, 2, 24, 0xFF);
    ASSERT_EQ(frame.stride, 12);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x) {
            unsigned char* p = frame.Pixel(x, row);
            p[0] = 0;
            p[1] = static_cast<unsigned char>(row == 0 ? 0 : 200);
            p[2] = static_cast<unsigned char>(row == 0 ? 200 : 0);
        }
    View view;
    // The zoom of 10 makes every source pixel a 10 x 10 block, so each of the three columns can be
    // probed by itself.
    view.zoom.SetZoomRatio(10.0); // frame (185, 140)-(215, 160)
    view.window.resize(400, 300);
    ASSERT_EQ(view.Upload(frame, 1), 1);
    const QImage image = view.RenderImage();
    // The two source lines have their centres at y = 145 and y = 155. The probes at 144 and 156
    // lie outside the smooth ramp between them and show the pure colours. White padding read as
    // pixels would brighten them.
    for (int x : {187, 200, 213}) {
        EXPECT_TRUE(ColourNear(Pixel(image, x, 144), QColor(200, 0, 0), 3)) << x;
        EXPECT_TRUE(ColourNear(Pixel(image, x, 156), QColor(0, 200, 0), 3)) << x;
    }
}

// A failed upload does not restore the earlier picture. The old size of 100 x 50 stays and the new
// 60 x 60 is dropped, but the area is filled with the empty image colour, white by default.
TEST(EngineDrawManagerTest, AFailedUploadKeepsTheFrameSizeAndShowsTheEmptyImageColour)
{
    View view;
    Frame frame = MakeSolidFrame(100, 50, kFrameRed);
    ASSERT_EQ(view.Upload(frame), 1);
    // Four bits per pixel make rows of no bytes: nothing can be read.
    EXPECT_EQ(view.draw.UpdateBitmap(60, 60, 4, frame.bytes.data(), 0), 0);
    EXPECT_EQ(view.draw.GetFrameSize(), QSizeF(100, 50));
    const QImage image = view.RenderImage();
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 150), Qt::white));
    // The kept frame begins at y = 125; a 60 x 60 frame would begin at y = 120 and cover this
    // pixel.
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 120), kBackground));
}

// The gradient spans the height of the view, not that of the frame. The 10 x 10 frame covers only
// (195, 145) to (204, 154), clear of the probes.
TEST(EngineDrawManagerTest, GradientRunsFromWhiteAtTheTopToTheBackgroundColourAtTheBottom)
{
    View view;
    view.draw.SetBackgroundGradientMode(1);
    view.draw.SetBackgroundColor(KyColorFromRgb(0, 64, 128));
    ASSERT_EQ(view.draw.UpdateBitmap(10, 10, 24, nullptr, 0), 1);
    const QImage image = view.RenderImage();
    for (int x : {0, 200, 399}) {
        EXPECT_TRUE(ColourNear(Pixel(image, x, 0), Qt::white, 2)) << x;
        EXPECT_TRUE(ColourNear(Pixel(image, x, 299), QColor(0, 64, 128), 2)) << x;
    }
    // Half way down, half way between.
    EXPECT_TRUE(ColourNear(Pixel(image, 0, 150), QColor(127, 159, 191), 3));

    // Turning the gradient off takes effect at the next render, without a new upload; the
    // background colour set before then fills the view evenly.
    view.draw.SetBackgroundGradientMode(0);
    const QImage flat = view.RenderImage();
    EXPECT_TRUE(ColourNear(Pixel(flat, 0, 0), QColor(0, 64, 128)));
}

TEST(EngineDrawManagerTest, GuideRectanglesNeedTheTopFlagBit)
{
    // Frame 200 x 100 at (100, 100): centre (200, 150), dx 10, dy 5. The first column
    // starts at x = 180, the first row spans y = 140 to 145.
    const QColor guide(144, 238, 144);
    struct Case
    {
        uint32_t flags;
        bool guides;
    };
    // 0x7FFFFFFF sets all the bits except the top one, which proves that no lower bit turns the
    // guides on.
    for (const Case c : {Case{0, false}, Case{0x7FFFFFFFu, false}, Case{0x80000000u, true}, Case{0xFFFFFFFFu, true}}) {
        View view;
        Frame frame = MakeSolidFrame(200, 100, Qt::black);
        ASSERT_EQ(view.Upload(frame), 1);
        const QImage image = view.RenderImage(0, 1, c.flags);
        // Left edges of the three columns and the right edge of the last one.
        for (const QPoint& p : {QPoint(180, 142), QPoint(195, 150), QPoint(210, 157), QPoint(220, 142)})
            EXPECT_EQ(ColourNear(Pixel(image, p.x(), p.y()), guide, 2), c.guides)
                << std::hex << c.flags << std::dec << " at " << p.x() << ", " << p.y();
        // A point inside the first column stays black in all four cases: the guides are outlines
        // and are not filled.
        EXPECT_TRUE(ColourNear(Pixel(image, 185, 150), Qt::black)) << std::hex << c.flags;
    }
}

TEST(EngineDrawManagerTest, DiagramDrawsTheFrameOutlineAndTheMarksItIsAskedFor)
{
    // Frame 201 x 101: origin (99.5, 99.5), so 1-pixel lines on it fill whole pixels.
    const QColor outline(198, 198, 198);
    const QColor originLines(128, 128, 128);
    const QColor counterMark(211, 211, 211);
    View view;
    Frame frame = MakeSolidFrame(201, 101, Qt::black);
    ASSERT_EQ(view.Upload(frame), 1);

    QImage normal = view.RenderImage(0);
    EXPECT_FALSE(ColourNear(Pixel(normal, 99, 150), outline, 2));
    QImage diagram = view.RenderImage(1);
    // The right edge lies at 99.5 + 201 = 300.5, which is pixel 300. The outline thus takes pixels
    // 99 and 300 across, and pixel 99 at the top.
    EXPECT_TRUE(ColourNear(Pixel(diagram, 99, 150), outline, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 200, 99), outline, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 300, 150), outline, 2));

    // Origin lines through origin + (20, 30) = (119.5, 129.5), reaching 10 past the frame.
    view.draw.SetShowOriginByBgImage(1);
    view.draw.SetOriginByBgImage(CKyPoint3D(20.0, 30.0, 0.0));
    // Counter mark about origin + (150, 50) = (249.5, 149.5).
    view.draw.SetShowCounterPos(1);
    view.draw.SetCounterPos(CKyPoint3D(150.0, 50.0, 0.0));
    diagram = view.RenderImage(1);
    // The lines run from 99.5 - 10 = 89.5 to 300.5 + 10 = 310.5 across. So x = 92 and x = 306 are
    // on the line although they are outside the frame, while x = 85 is already background.
    EXPECT_TRUE(ColourNear(Pixel(diagram, 92, 129), originLines, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 306, 129), originLines, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 119, 92), originLines, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 119, 150), originLines, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 85, 129), kBackground, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 249, 144), counterMark, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 244, 149), counterMark, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 239, 155), counterMark, 2));
    EXPECT_TRUE(ColourNear(Pixel(diagram, 255, 139), counterMark, 2));

    // Both marks are still switched on, yet render type 0 leaves them out: they belong to the
    // diagram alone.
    normal = view.RenderImage(0);
    EXPECT_TRUE(ColourNear(Pixel(normal, 119, 150), Qt::black));
    EXPECT_TRUE(ColourNear(Pixel(normal, 249, 144), Qt::black));
}

TEST(EngineDrawManagerTest, ObjectManagersDrawInOrderWithTheViewPlacement)
{
    // The recording objects keep the address of this vector and write to it on each draw, so it is
    // declared before the view that draws them.
    std::vector<DrawCall> calls;
    View view;
    view.zoom.SetZoomRatio(2.0);
    view.offset.SetScrollOffsetX(10.0);
    CEngineObjectManager second;
    view.draw.AddObjectManager(&second);
    view.objects.AddObject(NewObjectAt(10, 10, Qt::red, &calls));
    second.AddObject(NewObjectAt(10, 10, Qt::green, &calls));
    Frame frame = MakeSolidFrame(100, 50, Qt::black);
    ASSERT_EQ(view.Upload(frame), 1);

    // Zoom 2 puts the frame at (100, 100) and the offset adds 10 across. The point (10, 10) lands
    // at 2 x 10 + 110 = 130 and 2 x 10 + 100 = 120.
    const QImage image = view.RenderImage(2);
    // Origin (110, 100); the point maps to (130, 120); the second manager draws last.
    EXPECT_TRUE(ColourNear(Pixel(image, 130, 120), Qt::green));
    ASSERT_EQ(calls.size(), 2u);
    for (const DrawCall& call : calls) {
        EXPECT_EQ(call.zoom, 2.0);
        EXPECT_EQ(call.origin, CKyPoint3D(110.0, 100.0, 0.0));
        EXPECT_EQ(call.angle, 0.0);
        EXPECT_EQ(call.renderType, 2);
    }

    calls.clear();
    // With the second argument 0 the frame is still rendered, but no object manager is asked to
    // draw.
    view.RenderImage(0, 0);
    EXPECT_TRUE(calls.empty());

    // Both objects cover the same square, so removing the second manager uncovers the red one
    // beneath.
    view.draw.RemoveObjectManager(&second);
    const QImage first = view.RenderImage();
    EXPECT_TRUE(ColourNear(Pixel(first, 130, 120), Qt::red));
    // The view's destructor clears only its own object manager; this one is emptied here.
    second.RemoveAll(1);
}

TEST(EngineDrawManagerTest, AManagerAddedTwiceIsDrawnTwiceAndRemovedOnce)
{
    std::vector<DrawCall> calls;
    View view;
    // The View constructor has already added this manager once. The list keeps duplicates, and a
    // removal takes out a single entry.
    view.draw.AddObjectManager(&view.objects);
    view.objects.AddObject(NewObjectAt(1, 1, Qt::red, &calls));
    ASSERT_EQ(view.draw.UpdateBitmap(10, 10, 24, nullptr, 0), 1);
    view.RenderImage();
    EXPECT_EQ(calls.size(), 2u);
    view.draw.RemoveObjectManager(&view.objects);
    calls.clear();
    view.RenderImage();
    EXPECT_EQ(calls.size(), 1u);
}

// The second Create reports success as well, so the caller can tell only from the size of the
// target that the first window was kept.
TEST(EngineDrawManagerTest, ASecondCreateKeepsTheFirstWindow)
{
    QWidget first;
    first.resize(400, 300);
    QWidget second;
    second.resize(200, 100);
    CEngineDrawManager draw;
    ASSERT_EQ(draw.Create(&first), 1);
    ASSERT_EQ(draw.Create(&second), 1);
    ASSERT_EQ(draw.UpdateBitmap(10, 10, 24, nullptr, 0), 1);
    ASSERT_EQ(draw.Render(0, 0, nullptr, 0), CEngineDrawManager::kResultOk);
    EXPECT_EQ(draw.GetRenderTargetImage().size(), QSize(400, 300));
}

TEST(EngineDrawManagerTest, TheTargetFollowsTheWindowOnResize)
{
    View view;
    ASSERT_EQ(view.draw.UpdateBitmap(10, 10, 24, nullptr, 0), 1);
    view.window.resize(320, 200);
    // The manager is told of the new size by this call. A hidden widget gets its resize event no
    // sooner than it is shown.
    view.draw.ResizeRenderSize();
    EXPECT_EQ(view.RenderImage().size(), QSize(320, 200));
}

TEST(EngineDrawManagerTest, AMinimisedWindowIsNotDrawn)
{
    View view;
    Frame frame = MakeSolidFrame(10, 10, kFrameRed);
    ASSERT_EQ(view.Upload(frame), 1);
    view.window.showMinimized();
    EXPECT_EQ(view.draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultNothingDone);
    view.window.showNormal();
    // The frame uploaded before minimising is still there, so no second upload is needed.
    EXPECT_EQ(view.draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultOk);
}

// After Release the frame is gone along with the target. Create alone does not bring it back: the
// test uploads again before it renders.
TEST(EngineDrawManagerTest, ReleaseDropsTheTargetUntilCreatedAgain)
{
    View view;
    ASSERT_EQ(view.draw.UpdateBitmap(10, 10, 24, nullptr, 0), 1);
    EXPECT_EQ(view.draw.Release(), 1);
    EXPECT_EQ(view.draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultNothingDone);
    EXPECT_TRUE(view.draw.GetRenderBitmap(nullptr, 0, 1).isNull());
    ASSERT_EQ(view.draw.Create(&view.window), 1);
    ASSERT_EQ(view.draw.UpdateBitmap(10, 10, 24, nullptr, 0), 1);
    EXPECT_EQ(view.draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultOk);
}

TEST(EngineDrawManagerTest, DeviceBitmapsOfTheViewAreConvertedBottomUp)
{
    View view;
    Frame frame = MakeSplitFrame(4, 2, 1, Qt::red, Qt::blue);
    // Starts at 1 x 1, so that the size check below proves the image was replaced and not merely
    // painted on.
    QImage bitmap(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Without a render target nothing is done.
    EXPECT_EQ(view.draw.CreateBitmapForDevice(&bitmap, 4, 2, 24, frame.bytes.data()),
              CEngineDrawManager::kResultNothingDone);
    ASSERT_EQ(view.draw.UpdateBitmap(10, 10, 24, nullptr, 0), 1);
    ASSERT_EQ(view.draw.CreateBitmapForDevice(&bitmap, 4, 2, 24, frame.bytes.data()), CEngineDrawManager::kResultOk);
    ASSERT_EQ(bitmap.size(), QSize(4, 2));
    // Memory row 0 is red and row 1 blue. Read bottom-up, the last row becomes the top line, hence
    // blue above red.
    EXPECT_TRUE(ColourNear(bitmap.pixelColor(0, 0), Qt::blue));
    EXPECT_TRUE(ColourNear(bitmap.pixelColor(0, 1), Qt::red));
}

// An offscreen picture ignores the view: its size is that of the frame, the zoom is 1 and the
// origin (0, 0), so object coordinates are picture pixels.
TEST(EngineDrawManagerTest, OffscreenPicturesHaveTheFrameSizeAndCarryTheObjects)
{
    View view;
    EXPECT_TRUE(view.draw.GetRenderBitmap(nullptr, 0, 1).isNull());
    view.draw.SetBackgroundBitmap(KyColorFromRgb(0, 0, 255));
    std::vector<DrawCall> calls;
    view.objects.AddObject(NewObjectAt(100, 50, Qt::red, &calls));
    ASSERT_EQ(view.draw.UpdateBitmap(300, 200, 24, nullptr, 0), 1);

    const QImage picture = view.draw.GetRenderBitmap(nullptr, 1, 1);
    ASSERT_EQ(picture.size(), QSize(300, 200));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(ColourNear(picture.pixelColor(0, 0), Qt::blue));
    EXPECT_TRUE(ColourNear(picture.pixelColor(100, 50), Qt::red));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].zoom, 1.0);
    EXPECT_EQ(calls[0].origin, CKyPoint3D(0.0, 0.0, 0.0));
    EXPECT_EQ(calls[0].renderType, 1);

    const QImage withoutObjects = view.draw.GetRenderBitmap(nullptr, 1, 0);
    EXPECT_TRUE(ColourNear(withoutObjects.pixelColor(100, 50), Qt::blue));
}

TEST(EngineDrawManagerTest, OffscreenPicturesOfHugeFramesAreScaledToEightThousandPixels)
{
    struct Case
    {
        int width;
        int height;
        QSize expected;
    };
    // A long side above 10000 is brought down to 8192 and the other side follows in proportion:
    // 6000 x 8192 / 12000 = 4096, and 3000 x 8192 / 10001 = 2457.3, cut to 2457. Exactly 10000 is
    // still left as it is.
    const Case cases[] = {
        {12000, 6000, QSize(8192, 4096)},
        {3000, 10001, QSize(2457, 8192)},
        {10000, 300, QSize(10000, 300)},
    };
    for (const Case& c : cases) {
        View view;
        view.draw.SetBackgroundBitmap(KyColorFromRgb(0, 255, 0));
        ASSERT_EQ(view.draw.UpdateBitmap(c.width, c.height, 24, nullptr, 0), 1);
        view.objects.AddObject(NewObjectAt(c.width / 2.0, c.height / 2.0, Qt::red));
        const QImage picture = view.draw.GetRenderBitmap(nullptr, 0, 1);
        ASSERT_EQ(picture.size(), c.expected) << c.width << " x " << c.height;
        EXPECT_EQ(picture.devicePixelRatio(), 1.0);
        EXPECT_TRUE(ColourNear(picture.pixelColor(0, 0), Qt::green));
        // The far corner has to be filled too: a frame drawn too small for the picture would leave
        // it in another colour.
        EXPECT_TRUE(ColourNear(picture.pixelColor(c.expected.width() - 1, c.expected.height() - 1), Qt::green));
        // The object drawn at the frame's centre lands at the picture's centre.
        EXPECT_TRUE(ColourNear(picture.pixelColor(c.expected.width() / 2, c.expected.height() / 2), Qt::red, 3));
    }
}

TEST(EngineDrawManagerTest, ZoomedFramesAreFilteredSmoothly)
{
    // Black and white halves at zoom 10: the step between them becomes a ramp
    // across one source pixel's width, whichever way the frame reaches the view.
    for (int bitsPerPixel : {24, 32}) {
        Frame frame = MakeFrame(4, 2, bitsPerPixel);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 4; ++x) {
                unsigned char* p = frame.Pixel(x, row);
                std::fill(p, p + 3, static_cast<unsigned char>(x < 2 ? 0 : 255));
                // The alpha byte must be set, because 32-bit frames are blended. The filler 0xAB
                // from MakeFrame would let the background show through.
                if (bitsPerPixel == 32)
                    p[3] = 255;
            }
        View view;
        view.zoom.SetZoomRatio(10.0); // frame (180, 140)-(220, 160); the step at x = 200
        ASSERT_EQ(view.Upload(frame), 1);
        const QImage image = view.RenderImage();
        EXPECT_TRUE(ColourNear(Pixel(image, 185, 150), Qt::black, 2)) << bitsPerPixel;
        EXPECT_TRUE(ColourNear(Pixel(image, 215, 150), Qt::white, 2)) << bitsPerPixel;
        // The ramp runs between the centres of the two source pixels, x = 195 to x = 205, so x =
        // 200 is near half brightness. Taking the nearest pixel instead would give 0 or 255 here
        // and fail.
        const int middle = Pixel(image, 200, 150).red();
        EXPECT_GT(middle, 100) << bitsPerPixel;
        EXPECT_LT(middle, 155) << bitsPerPixel;
        EXPECT_LT(Pixel(image, 197, 150).red(), middle) << bitsPerPixel;
        EXPECT_GT(Pixel(image, 203, 150).red(), middle) << bitsPerPixel;
    }
}

TEST(EngineDrawManagerTest, ThirtyTwoBitFramesBlendOverTheBackground)
{
    Frame frame = MakeFrame(20, 10, 32);
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 20; ++x) {
            unsigned char* p = frame.Pixel(x, row);
            p[0] = 0;
            p[1] = 0;
            p[2] = 255;
            p[3] = 128; // red at half alpha
        }
    View view;
    view.draw.SetBackgroundColor(KyColorFromRgb(0, 0, 255));
    ASSERT_EQ(view.Upload(frame), 1);
    const QImage image = view.RenderImage();
    // The bytes hold straight alpha: red gives 255 x 128 / 255 = 128 and the blue background keeps
    // 127. If they were taken as premultiplied, red would stay at 255.
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 150), QColor(128, 0, 127), 2));
}

TEST(EngineDrawManagerTest, OffscreenPicturesOverAnImageShowItsColoursUpright)
{
    struct Case
    {
        const char* name;
        int bitsPerPixel;
        std::function<void(CKyImage&)> paint;
        QColor top;
        QColor bottom;
    };
    // RGBQUAD lists blue, green, red and a reserved byte, so {0, 0, 255, 0} is red and {255, 0, 0,
    // 0} is blue.
    const auto paintRows = [](CKyImage& image, RGBQUAD top, RGBQUAD bottom) {
        // Pixel rows count from the bottom of the picture.
        for (int32_t y = 0; y < static_cast<int32_t>(image.GetHeight()); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(image.GetWidth()); ++x)
                image.SetPixelColor(x, y, y < static_cast<int32_t>(image.GetHeight()) / 2 ? bottom : top);
    };
    const Case cases[] = {
        {"24-bit", 24, [&](CKyImage& i) { paintRows(i, {0, 0, 255, 0}, {255, 0, 0, 0}); }, Qt::red, Qt::blue},
        {"8-bit grey", 8,
         [&](CKyImage& i) {
             i.SetGrayPalette();
             paintRows(i, {200, 200, 200, 0}, {50, 50, 50, 0});
         },
         QColor(200, 200, 200), QColor(50, 50, 50)},
        {"8-bit palette", 8,
         [&](CKyImage& i) {
             i.SetGrayPalette();
             // Entries 1 and 2 replace greys, so the picture is right only if the colours come
             // from the palette and not from the index taken as a brightness.
             i.SetPaletteColor(1, 255, 0, 0);
             i.SetPaletteColor(2, 0, 255, 0);
             // Rows count from the bottom here as well: the lower 25 rows get index 2, green, and
             // the upper ones index 1, red.
             for (int32_t y = 0; y < 50; ++y)
                 for (int32_t x = 0; x < 100; ++x)
                     i.SetPixelIndex(x, y, y < 25 ? 2 : 1);
         },
         Qt::red, Qt::green},
    };
    for (const Case& c : cases) {
        View view;
        ASSERT_EQ(view.draw.UpdateBitmap(100, 50, 24, nullptr, 0), 1);
        CKyImage image(100, 50, static_cast<uint32_t>(c.bitsPerPixel));
        ASSERT_TRUE(image.IsValid()) << c.name;
        c.paint(image);
        const QImage picture = view.draw.GetRenderBitmap(&image, 1, 1);
        ASSERT_EQ(picture.size(), QSize(100, 50)) << c.name;
        EXPECT_TRUE(ColourNear(picture.pixelColor(50, 5), c.top, 1)) << c.name;
        EXPECT_TRUE(ColourNear(picture.pixelColor(50, 45), c.bottom, 1)) << c.name;
    }
}

TEST(EngineDrawManagerTest, OffscreenObjectsSitOnTheMiddleOfALargerImage)
{
    std::vector<DrawCall> calls;
    View view;
    view.objects.AddObject(NewObjectAt(0, 0, Qt::red, &calls));
    ASSERT_EQ(view.draw.UpdateBitmap(100, 50, 24, nullptr, 0), 1);
    CKyImage image(120, 70, 24);
    image.Clear(0);
    const QImage picture = view.draw.GetRenderBitmap(&image, 1, 1);
    ASSERT_EQ(picture.size(), QSize(100, 50));
    ASSERT_EQ(calls.size(), 1u);
    // The frame is taken as centred on the image: (120 - 100) / 2 = 10 and (70 - 50) / 2 = 10. The
    // picture itself keeps the frame's size, not the image's.
    EXPECT_EQ(calls[0].origin, CKyPoint3D(10.0, 10.0, 0.0));
    EXPECT_TRUE(ColourNear(picture.pixelColor(10, 10), Qt::red));
    EXPECT_TRUE(ColourNear(picture.pixelColor(30, 30), Qt::black));

    // An image without pixels gives a null picture, unlike a null pointer, which stands for the
    // uploaded frame.
    CKyImage empty;
    EXPECT_TRUE(view.draw.GetRenderBitmap(&empty, 1, 1).isNull());
}

TEST(EngineDrawManagerTest, LiveVideoPutsTheFrameCentreAtTheStagePosition)
{
    // 2 micrometres a pixel, the stage at (0.2 mm, 0.1 mm, 0.003 mm): objects see the
    // image centre at image pixel (100, 50); the frame itself stays centred.
    ScopedCalibration calibration(2.0, 1, 30.0);
    std::vector<DrawCall> calls;
    View view;
    view.zoom.SetZoomRatio(2.0);
    view.draw.SetLiveVideoView(1);
    view.draw.SetCounterDRO(0.2, 0.1, 0.003, 2);
    view.objects.AddObject(NewObjectAt(100, 50, Qt::green, &calls));
    Frame frame = MakeSolidFrame(100, 50, Qt::black);
    ASSERT_EQ(view.Upload(frame), 1);

    const QImage image = view.RenderImage(0);
    ASSERT_EQ(calls.size(), 1u);
    // Frame origin (100, 100); shifted by 2 x (50, 25) - 2 x (100, 50).
    EXPECT_NEAR(calls[0].origin.x, 100 + 100 - 200, 1e-9);
    EXPECT_NEAR(calls[0].origin.y, 100 + 50 - 100, 1e-9);
    // The height is not divided by the pixel size: 0.003 mm arrives as 3 micrometres.
    EXPECT_NEAR(calls[0].origin.z, 3.0, 1e-9);
    EXPECT_EQ(calls[0].angle, 30.0);
    // The object at (100, 50) lands at 2 x 100 + 0 = 200 and 2 x 50 + 50 = 150, the centre of the
    // view, because the stage stands on that very point.
    EXPECT_TRUE(ColourNear(Pixel(image, 200, 150), Qt::green));
    EXPECT_TRUE(ColourNear(Pixel(image, 120, 110), Qt::black));

    // Off screen the same shift at zoom 1; the diagram is never shifted.
    calls.clear();
    view.draw.GetRenderBitmap(nullptr, 0, 1);
    ASSERT_EQ(calls.size(), 1u);
    // Half the frame, (50, 25), minus the stage position in pixels, (100, 50), gives (-50, -25).
    // The view's zoom of 2 plays no part offscreen.
    EXPECT_NEAR(calls[0].origin.x, 50 - 100, 1e-9);
    EXPECT_NEAR(calls[0].origin.y, 25 - 50, 1e-9);
    EXPECT_EQ(calls[0].angle, 30.0);
    calls.clear();
    view.RenderImage(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].origin, CKyPoint3D(100, 100, 0));
    EXPECT_EQ(calls[0].angle, 0.0);
}
