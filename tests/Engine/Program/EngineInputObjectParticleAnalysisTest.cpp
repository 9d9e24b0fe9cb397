// The particle-analysis tool with the real particle program: its ranges and
// colour fill against OpenCV, the manual shapes, the area of interest and its
// counts, the AOI message, the run of the program on the tool's buffer, the
// drawing, and the tool without its inputs.

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineRegisteredMessages.h"
#include "Engine/Program/EngineInputObjectParticleAnalysis.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "tests/Engine/Input/InputTestSupport.h"
#include "tests/Engine/Program/ParticleToolPicture.h"
#include "tests/Engine/Program/ToolEvents.h"
#include "tests/Support/ParticlePicture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Tool = CEngineInputObjectParticleAnalysis;

// Object colour (1, 0.5, 0.25) at transparency 0.5, as the overlay holds it.
constexpr QRgb kPaint = qRgba(255, 127, 63, 127);

// The tool selected in a host view over the picture, with the program and
// the picture attached, the range display on and its callback codes recorded.
struct ToolScene : ToolEvents
{
    // Base classes are constructed before members, so tool is handed to ToolEvents before its own
    // constructor has run. The base may bind a reference to it here but must not call it until the
    // scene is complete.
    explicit ToolScene(const cv::Mat& picture) : ToolEvents(tool), view(picture.cols, picture.rows)
    {
        ParticleToolPicture::ToImage(picture, image);
        // The overlay holds these floats scaled to 255 and cut down: 0.5 gives 127 and 0.25 gives
        // 63. The transparency acts as the alpha, so 0 paints a clear pixel and 1 an opaque one.
        program.SetObjectColor({1.0f, 0.5f, 0.25f, 1.0f});
        program.SetObjectTransparency(0.5f);
        view.input.SelectInputObject(&tool);
        tool.SetProgramParticleAnalysis(&program);
        tool.SetImage(&image);
        // With the range hidden a click reports its point and edits nothing, so the fill and shape
        // tests depend on this being on.
        tool.SetShowRange(1);
        // The callback captures this scene, so a scene must stay where it was built and not be
        // copied or moved. It is installed last, which keeps the setup calls above out of codes.
        tool.SetInputDataUpdateCallBack([this](int code) { codes.push_back(code); });
    }
    // The tool is a member declared after view and so is destroyed before it. Taking it out of the
    // input first keeps the view from holding a pointer to a dead tool.
    ~ToolScene() { view.input.UnSelectInputObject(); }

    int Width() const { return static_cast<int>(image.GetWidth()); }
    int Height() const { return static_cast<int>(image.GetHeight()); }
    // No grey lies above 255, so 300 to 300 matches nothing. The final 1 applies the range at once
    // and gives an empty selection of the picture's size, which the manual edits need before they
    // do anything.
    void SelectNone() { tool.SetRange(Tool::kGrey, 300, 300, 1); }
    void SelectAll() { tool.SetRange(Tool::kGrey, 0, 255, 1); }
    // The selection as 255 and 0, rows top-down.
    cv::Mat Selection() const
    {
        // cv::Mat takes a writable pointer, hence the cast, though nothing is written through it.
        // The clone owns its pixels, so a selection taken before an edit can be compared with one
        // taken after it.
        return cv::Mat(Height(), Width(), CV_8UC1, const_cast<uint8_t*>(tool.GetSelection().data())).clone();
    }
    bool Selected(int x, int y) const { return tool.GetSelection()[static_cast<std::size_t>(y) * Width() + x] != 0; }

    // The program, the image and the view are declared ahead of the tool, which is given pointers
    // to the first two. Members are destroyed in reverse order, so the tool goes first and those
    // pointers stay valid for its whole life.
    CEngineProgramParticleAnalysis program;
    CKyImage image;
    InputTest::HostView view;
    Tool tool;
    std::vector<int> codes;
};

// Counts the pixels that differ. Both pictures must have the same size and one channel:
// countNonZero accepts no more than one, and the comparison needs equal shapes.
int Differences(const cv::Mat& a, const cv::Mat& b)
{
    return cv::countNonZero(a != b);
}

// Uniform noise of every channel in 0 ... 255, smoothed so that a colour
// fill follows winding, holed regions.
cv::Mat SmoothNoise(int width, int height, uint64_t seed)
{
    cv::Mat noise(height, width, CV_8UC3);
    // The upper bound of an integer fill is exclusive, so 256 yields values up to 255. The fixed
    // seed gives the same picture on every run.
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat smooth;
    cv::GaussianBlur(noise, smooth, cv::Size(0, 0), 2.5);
    cv::Mat stretched;
    // Blurring averages the noise and pulls the values towards the middle. Stretching the smallest
    // to 0 and the largest to 255 restores the full span, so that narrow and wide ranges both find
    // pixels.
    cv::normalize(smooth, stretched, 0, 255, cv::NORM_MINMAX);
    return stretched;
}

// Winding bands for a colour fill to follow: one smooth field drives all
// three channels, each with noise of its own, so that the fill stops at
// every channel.
cv::Mat Bands(int width, int height, uint64_t seed)
{
    cv::Mat field(height, width, CV_8UC1);
    cv::RNG random(seed);
    random.fill(field, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(field, field, cv::Size(0, 0), 6.0);
    cv::normalize(field, field, 0, 255, cv::NORM_MINMAX);
    // The second channel runs against the first and the third at half the slope. A field value of
    // 100 gives 100, 155 and 110 before the noise is added.
    std::vector<cv::Mat> channels = {field.clone(), 255 - field, field / 2 + 60};
    for (cv::Mat& channel : channels) {
        cv::Mat noise(height, width, CV_8UC1);
        // One generator serves the field and all three channels, so each channel draws the next
        // stretch of the sequence and gets different noise, 0 to 12. The 8-bit addition saturates:
        // 250 plus 12 stays at 255 instead of wrapping to a dark value.
        random.fill(noise, cv::RNG::UNIFORM, 0, 13);
        channel += noise;
    }
    cv::Mat bands;
    cv::merge(channels, bands);
    return bands;
}

// The image's pixels as a picture of the type (rows top-down), each made
// by value(x, stored row): the oracle's input for every kind of picture.
template <class Value> cv::Mat PictureOf(const CKyImage& image, int type, Value&& value)
{
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    cv::Mat picture(height, width, type);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            value(picture, x, y, height - 1 - y);
    return picture;
}

// BGR as the image gives its colours.
cv::Mat ColoursOf(const CKyImage& image)
{
    return PictureOf(image, CV_8UC3, [&](cv::Mat& picture, int x, int y, int row) {
        const RGBQUAD c = image.GetPixelColor(x, row, 0);
        // The order is blue, green, red, so after cv::split channel 0 is blue and channel 2 is
        // red. The colour range test relies on that order.
        picture.at<cv::Vec3b>(y, x) = cv::Vec3b(c.rgbBlue, c.rgbGreen, c.rgbRed);
    });
}

cv::Mat GreysOf(const CKyImage& image)
{
    // The greys come from the image's own conversion and not from cvtColor. A different rounding
    // or weighting in OpenCV therefore can't show up as a wrong selection.
    return PictureOf(image, CV_8UC1, [&](cv::Mat& picture, int x, int y, int row) {
        picture.at<uint8_t>(y, x) = image.GetPixelGray(x, row);
    });
}

// cv::inRange of one channel; a wrapped range (low above high) is the union
// of the two ends.
cv::Mat InRange(const cv::Mat& channel, int low, int high)
{
    // For 200 and 50 the result is 200 to 255 joined with 0 to 50. For 255 and 0 only the two
    // extremes remain. For 300 and -10 both parts are empty and nothing is selected, whereas -10
    // and 300, being in order, take every pixel.
    cv::Mat mask;
    if (low <= high) {
        cv::inRange(channel, low, high, mask);
        return mask;
    }
    cv::Mat upper;
    cv::inRange(channel, low, 255, upper);
    cv::inRange(channel, 0, high, mask);
    return mask | upper;
}

// The selection of an 8-connected fill of +-25 per channel from the seed,
// by cv::floodFill.
cv::Mat FloodFill(const cv::Mat& colours, int x, int y)
{
    // floodFill wants a mask one pixel larger on every side; the last line cuts that border off
    // again.
    cv::Mat mask = cv::Mat::zeros(colours.rows + 2, colours.cols + 2, CV_8UC1);
    cv::Mat picture = colours.clone();
    // The fixed range compares each pixel with the seed and not with its neighbour, so a seed
    // channel of 100 admits 75 to 125 and a slow gradient can't carry the fill further. Mask-only
    // leaves the colours alone, and 255 shifted by 8 bits is the value written to the mask, which
    // matches the tool's selection.
    cv::floodFill(picture, mask, cv::Point(x, y), cv::Scalar(), nullptr, cv::Scalar::all(25), cv::Scalar::all(25),
                  8 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    return mask(cv::Rect(1, 1, colours.cols, colours.rows)).clone();
}

// --- ranges ---------------------------------------------------------------------

struct PictureKind
{
    std::string name;
    // Rebuilds the given image in place. The range tests call it on a scene's image after the tool
    // has been given its address, so the tool sees the new size and depth at its next applied
    // range.
    std::function<void(CKyImage&)> make;
};

// Widths that are no multiple of 16 reach the tail of every row.
const std::vector<PictureKind>& PictureKinds()
{
    static const std::vector<PictureKind> kinds = {
        {"24-bit", [](CKyImage& image) { ParticleToolPicture::ToImage(SmoothNoise(61, 37, 1), image); }},
        {"8-bit grey",
         [](CKyImage& image) {
             cv::Mat grey;
             cv::cvtColor(SmoothNoise(61, 37, 2), grey, cv::COLOR_BGR2GRAY);
             ParticleToolPicture::ToImage(grey, image);
         }},
        {"4-bit palette",
         [](CKyImage& image) {
             // The palette components move at different rates and one of them falls, so each range
             // picks another set of entries. At entry 15 they are 240, 60 and 145, so none
             // overflows a byte.
             image.Create(61, 37, 4, 0);
             for (uint8_t i = 0; i < 16; ++i)
                 image.SetPaletteColor(i, static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 13),
                                       static_cast<uint8_t>(i * 7 + 40));
             cv::RNG random(3);
             for (int y = 0; y < 37; ++y)
                 for (int x = 0; x < 61; ++x)
                     image.SetPixelIndex(x, y, static_cast<uint8_t>(random.uniform(0, 16)));
         }},
    };
    return kinds;
}

TEST(EngineInputObjectParticleAnalysisTest, GreyRangesMatchInRange)
{
    const std::pair<int, int> ranges[] = {{50, 200}, {200, 50}, {0, 255}, {128, 128}, {255, 0}, {-10, 300}, {300, -10}};
    for (const PictureKind& kind : PictureKinds()) {
        // The single pixel only gets the scene built with program and image attached. The next
        // line replaces the picture, and the ranges are applied after that.
        ToolScene scene(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)));
        kind.make(scene.image);
        const cv::Mat greys = GreysOf(scene.image);
        for (const auto& [low, high] : ranges) {
            scene.tool.SetRange(Tool::kGrey, low, high, 1);
            // Selection() wraps the tool's bytes using the image's size. This check has to stop
            // the test first, because a shorter buffer would be read past its end.
            ASSERT_EQ(scene.tool.GetSelection().size(), static_cast<std::size_t>(greys.total()));
            EXPECT_EQ(Differences(scene.Selection(), InRange(greys, low, high)), 0)
                << kind.name << " " << low << "/" << high;
        }
    }
}

TEST(EngineInputObjectParticleAnalysisTest, ColourRangesMatchInRangeAndPaintTheObjectColour)
{
    struct Ranges
    {
        int red[2], green[2], blue[2];
    };
    const Ranges cases[] = {
        {{100, 200}, {0, 255}, {50, 120}},
        {{200, 50}, {30, 220}, {0, 255}},
        {{0, 255}, {180, 60}, {150, 40}},
    };
    for (const PictureKind& kind : PictureKinds()) {
        ToolScene scene(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)));
        kind.make(scene.image);
        std::vector<cv::Mat> channels;
        cv::split(ColoursOf(scene.image), channels);
        for (const Ranges& r : cases) {
            // The first two calls pass 0 and just store their ranges. The third passes 1 and
            // builds the selection from all three, so a pixel counts only if every channel is in
            // its range.
            scene.tool.SetRange(Tool::kRed, r.red[0], r.red[1], 0);
            scene.tool.SetRange(Tool::kGreen, r.green[0], r.green[1], 0);
            scene.tool.SetRange(Tool::kBlue, r.blue[0], r.blue[1], 1);
            const cv::Mat expected = InRange(channels[2], r.red[0], r.red[1]) &
                                     InRange(channels[1], r.green[0], r.green[1]) &
                                     InRange(channels[0], r.blue[0], r.blue[1]);
            EXPECT_EQ(Differences(scene.Selection(), expected), 0) << kind.name << " red " << r.red[0];
            int wrong = 0;
            for (int y = 0; y < scene.Height(); ++y)
                for (int x = 0; x < scene.Width(); ++x)
                    wrong += scene.tool.GetOverlay().pixel(x, y) != (scene.Selected(x, y) ? kPaint : 0u);
            EXPECT_EQ(wrong, 0) << kind.name;
        }
    }
}

TEST(EngineInputObjectParticleAnalysisTest, SetRangeWithoutApplyOnlyStoresTheRange)
{
    ToolScene scene(SmoothNoise(40, 30, 4));
    scene.tool.SetRange(Tool::kGrey, 100, 180, 1);
    const cv::Mat before = scene.Selection();
    scene.tool.SetRange(Tool::kGreen, 10, 20, 0);
    scene.tool.SetRange(7, 1, 2, 0);
    // Starting from -1 shows that GetRange really writes its results: red, which this scene
    // doesn't set, must come back as 0 and 0.
    int low = -1, high = -1;
    scene.tool.GetRange(Tool::kGreen, low, high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
    scene.tool.GetRange(Tool::kRed, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(Differences(scene.Selection(), before), 0);
}

// --- colour fill ------------------------------------------------------------------

TEST(EngineInputObjectParticleAnalysisTest, ColourFillMatchesFloodFill)
{
    const cv::Mat picture = Bands(120, 90, 5);
    const cv::Point seeds[] = {{10, 10}, {60, 45}, {119, 89}, {0, 70}};
    for (const cv::Point& seed : seeds) {
        // Every seed gets a new scene, since the end of the loop body leaves the tool erasing from
        // a full selection.
        ToolScene scene(picture);
        scene.SelectNone();
        scene.tool.SetManualModeType(Tool::kManualFill);
        scene.codes.clear();
        // The click falls in the middle of the pixel here and on its corner further down. Both
        // must hit the same seed, because a position such as 10.5 belongs to pixel 10.
        scene.Press(seed.x + 0.5, seed.y + 0.5);
        const cv::Mat expected = FloodFill(picture, seed.x, seed.y);
        // These two bounds keep the comparison meaningful: a fill that stops at once, or one that
        // floods most of the picture, would agree too easily.
        ASSERT_GT(cv::countNonZero(expected), 20) << seed;
        ASSERT_LT(cv::countNonZero(expected), static_cast<int>(picture.total()) / 2) << seed;
        EXPECT_EQ(Differences(scene.Selection(), expected), 0) << seed;
        EXPECT_EQ(scene.tool.GetOverlay().pixel(seed.x, seed.y), kPaint);
        EXPECT_EQ(scene.codes, std::vector<int>{Tool::kCodeChanged});
        EXPECT_EQ(scene.tool.GetPointCount(), 0);

        // Erasing from a full selection takes the same region away.
        scene.SelectAll();
        scene.tool.SetManualAdd(0);
        scene.Press(seed.x, seed.y);
        EXPECT_EQ(Differences(scene.Selection(), 255 - expected), 0) << seed;
        EXPECT_EQ(scene.tool.GetOverlay().pixel(seed.x, seed.y), 0u);
    }
}

// The picture has one colour, so by colour alone a fill would reach all 1200 pixels. Since it
// stops at pixels already painted, the new blue reaches the clicked one and the others keep the
// earlier paint, which shows that changing the program's colour repaints nothing by itself.
TEST(EngineInputObjectParticleAnalysisTest, FillInsideAPaintedAreaRepaintsOnlyTheClickedPixel)
{
    ToolScene scene(cv::Mat(30, 40, CV_8UC3, cv::Scalar(90, 100, 110)));
    scene.SelectAll();
    scene.program.SetObjectColor({0.0f, 0.0f, 1.0f, 1.0f});
    scene.tool.SetManualModeType(Tool::kManualFill);
    scene.Press(12, 7);
    const QImage& overlay = scene.tool.GetOverlay();
    EXPECT_EQ(overlay.pixel(12, 7), qRgba(0, 0, 255, 127));
    for (const auto& [x, y] : {std::pair{11, 7}, {13, 8}, {0, 0}, {39, 29}})
        EXPECT_EQ(overlay.pixel(x, y), kPaint) << x << "," << y;
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 30 * 40);
}

// The selection must not be derived from the overlay's alpha. At transparency 0 a painted pixel
// and an unpainted one are both clear, and a test on alpha would find nothing selected.
TEST(EngineInputObjectParticleAnalysisTest, TransparencyZeroStillSelectsAndFills)
{
    ToolScene scene(SmoothNoise(60, 40, 6));
    scene.program.SetObjectTransparency(0.0f);
    scene.tool.SetRange(Tool::kGrey, 0, 127, 1);
    const cv::Mat expected = InRange(GreysOf(scene.image), 0, 127);
    ASSERT_GT(cv::countNonZero(expected), 0);
    EXPECT_EQ(Differences(scene.Selection(), expected), 0);
    EXPECT_EQ(qAlpha(scene.tool.GetOverlay().pixel(0, 0)), 0);
    std::unique_ptr<unsigned char[]> buffer = scene.tool.CreateBinaryBuffer();
    ASSERT_NE(buffer, nullptr);
    // The cv::Mat borrows the buffer without owning it, so the unique_ptr has to outlive it. The
    // rows follow each other without padding, and with no area of interest the buffer equals the
    // selection.
    EXPECT_EQ(Differences(cv::Mat(40, 60, CV_8UC1, buffer.get()), expected), 0);

    // A fill that adds ends, marking its region, though its pixels stay clear.
    scene.SelectNone();
    scene.tool.SetManualModeType(Tool::kManualFill);
    scene.Press(30, 20);
    EXPECT_EQ(Differences(scene.Selection(), FloodFill(ColoursOf(scene.image), 30, 20)), 0);
}

// --- manual shapes --------------------------------------------------------------

TEST(EngineInputObjectParticleAnalysisTest, LineEraseCutsWithoutItsEndPixel)
{
    ToolScene scene(cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(200)));
    scene.SelectAll();
    scene.tool.SetManualModeType(Tool::kManualLine);
    scene.tool.SetManualAdd(0);
    scene.Press(5, 12);
    // The first click just sets the start of the line; the picture changes with the second.
    EXPECT_EQ(cv::countNonZero(255 - scene.Selection()), 0);
    scene.Press(25, 12);
    for (int x = 5; x < 25; ++x)
        EXPECT_FALSE(scene.Selected(x, 12)) << x;
    EXPECT_TRUE(scene.Selected(25, 12));
    EXPECT_TRUE(scene.Selected(4, 12));
    // The erased pixels are x 5 to 24, which makes 20. Leaving out the end pixel lets the next
    // line start there without touching it twice.
    EXPECT_EQ(cv::countNonZero(255 - scene.Selection()), 20);
    EXPECT_EQ(scene.codes, (std::vector<int>{Tool::kCodeChanged, Tool::kCodeChanged}));

    // A line running off the picture paints only the part inside it.
    scene.tool.SetManualAdd(1);
    scene.tool.SetManualModeType(Tool::kManualLine);
    scene.Press(-10, 12);
    scene.Press(60, 12);
    // The line along row 12 fills the 20 erased pixels again, so the selection is back to the full
    // 1200.
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 40 * 30);
}

TEST(EngineInputObjectParticleAnalysisTest, CircleTakesThePixelsWithinItsRadius)
{
    ToolScene scene(cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(50)));
    scene.SelectNone();
    scene.tool.SetManualModeType(Tool::kManualCircle);
    // The two clicks end a diameter; the circle runs over the top edge.
    scene.Press(4, 3);
    scene.Press(16, 3);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            wrong += scene.Selected(x, y) != ((x - 10) * (x - 10) + (y - 3) * (y - 3) <= 36);
    EXPECT_EQ(wrong, 0);
}

TEST(EngineInputObjectParticleAnalysisTest, RightButtonClosesThePolygon)
{
    ToolScene scene(cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(50)));
    scene.SelectNone();
    scene.tool.SetManualModeType(Tool::kManualPolygon);
    for (const auto& [x, y] : {std::pair{10, 10}, {30, 10}, {30, 20}})
        scene.Press(x, y);
    EXPECT_EQ(scene.tool.GetPointCount(), 3);
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 0);
    // The last corner is where the mouse is when the right button goes down.
    scene.Move(10, 20);
    scene.codes.clear();
    // The right button is pressed far from the mouse's last position on purpose. Were (3, 3) taken
    // as the corner, the shape would not be the 20 by 10 rectangle counted below.
    scene.RightPress(3, 3);
    EXPECT_EQ(scene.codes, std::vector<int>{Tool::kCodeChanged});
    EXPECT_EQ(scene.tool.GetPointCount(), 0);
    // Even-odd: a pixel on a left or top edge lies outside, on a right or bottom edge inside.
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 20 * 10);
    EXPECT_TRUE(scene.Selected(11, 11));
    EXPECT_TRUE(scene.Selected(30, 20));
    EXPECT_FALSE(scene.Selected(10, 15));
    EXPECT_FALSE(scene.Selected(20, 10));

    // One corner and the mouse make a line.
    scene.Press(2, 25);
    scene.Move(8, 25);
    scene.RightPress(8, 25);
    // The line adds x 2 to 7 in row 25, six pixels without its end. That row lies below the
    // polygon, so the two counts simply add up.
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 200 + 6);
    EXPECT_TRUE(scene.Selected(2, 25));
    EXPECT_FALSE(scene.Selected(8, 25));
}

TEST(EngineInputObjectParticleAnalysisTest, ShiftKeepsTheShapeOnALineOrADiagonal)
{
    ToolScene scene(cv::Mat(40, 40, CV_8UC3, cv::Scalar::all(50)));
    scene.SelectNone();
    scene.tool.SetManualModeType(Tool::kManualLine);
    scene.Press(10, 10);
    InputTest::ScopedKeyState keys({KyUi::VK_SHIFT});
    struct Case
    {
        double x, y, expectedX, expectedY;
    };
    // Offsets are taken from the first click at (10, 10). An offset of 10 and 3 drops the smaller
    // part and gives (20, 10). With 10 and 6 the two are close enough for a diagonal, whose length
    // is the shorter one, giving (16, 16). Signs are kept: -6 and 4 become -4 and 4, so (6, 14).
    for (const Case& c : {Case{20, 13, 20, 10}, {12, 30, 10, 30}, {20, 16, 16, 16}, {16, 20, 16, 16}, {4, 14, 6, 14}}) {
        scene.Move(c.x, c.y);
        EXPECT_EQ(scene.tool.GetCurrentMousePoint(), CKyPoint3D(c.expectedX, c.expectedY, 0)) << c.x << "," << c.y;
    }
    // The click is held to the line too: ten pixels right and three down lands right of the first.
    scene.Press(20, 13);
    for (int x = 10; x < 20; ++x)
        EXPECT_TRUE(scene.Selected(x, 10)) << x;
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 10);
}

TEST(EngineInputObjectParticleAnalysisTest, ClickWithTheRangeHiddenOnlyReportsThePoint)
{
    ToolScene scene(cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(50)));
    scene.SelectNone();
    scene.tool.SetManualModeType(Tool::kManualFill);
    scene.tool.SetShowRange(0);
    scene.codes.clear();
    scene.Press(7, 9);
    EXPECT_EQ(scene.codes, std::vector<int>{Tool::kCodeClicked});
    EXPECT_EQ(scene.tool.GetCurrentMousePoint(), CKyPoint3D(7, 9, 0));
    EXPECT_EQ(scene.tool.GetPointCount(), 0);
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 0);
}

// --- edits without their inputs ---------------------------------------------------

TEST(EngineInputObjectParticleAnalysisTest, EditsWithoutTheirInputsAreIgnored)
{
    struct Case
    {
        const char* name;
        // Takes one input away after the range has been built, so each case fails for a single
        // reason. The first case takes nothing away; there the selection is missing from the
        // start.
        std::function<void(ToolScene&)> breakIt;
    };
    const Case cases[] = {
        {"no range built", [](ToolScene&) {}},
        {"picture resized", [](ToolScene& s) { ParticleToolPicture::ToImage(SmoothNoise(50, 30, 8), s.image); }},
        {"no program", [](ToolScene& s) { s.tool.SetProgramParticleAnalysis(nullptr); }},
        {"no picture", [](ToolScene& s) { s.tool.SetImage(nullptr); }},
    };
    for (const Case& c : cases) {
        ToolScene scene(SmoothNoise(40, 30, 7));
        if (std::string(c.name) != "no range built")
            scene.tool.SetRange(Tool::kGrey, 0, 127, 1);
        const std::vector<uint8_t> before = scene.tool.GetSelection();
        c.breakIt(scene);
        scene.codes.clear();
        // Two clicks would complete a line or a circle, and one is enough for a fill, so every
        // mode gets the chance to make its edit.
        for (int mode : {Tool::kManualFill, Tool::kManualLine, Tool::kManualCircle}) {
            scene.tool.SetManualModeType(mode);
            scene.Press(5, 5);
            scene.Press(20, 20);
        }
        scene.tool.SetManualModeType(Tool::kManualPolygon);
        scene.Press(5, 5);
        scene.RightPress(20, 20);
        EXPECT_EQ(scene.tool.GetPointCount(), 0) << c.name;
        EXPECT_TRUE(scene.codes.empty()) << c.name;
        EXPECT_EQ(scene.tool.GetSelection(), before) << c.name;
        EXPECT_EQ(scene.tool.CreateBinaryBuffer(), nullptr) << c.name;
    }

    // Without a program or a picture, building the range keeps the old selection.
    ToolScene scene(SmoothNoise(40, 30, 7));
    scene.SelectAll();
    scene.tool.SetProgramParticleAnalysis(nullptr);
    scene.SelectNone();
    // Giving the program back leaves the picture as the one missing input for the second attempt.
    // Had either SelectNone worked, the count below would be 0.
    scene.tool.SetProgramParticleAnalysis(&scene.program);
    scene.tool.SetImage(nullptr);
    scene.SelectNone();
    EXPECT_EQ(cv::countNonZero(scene.Selection()), 40 * 30);
}

// --- area of interest -------------------------------------------------------------

TEST(EngineInputObjectParticleAnalysisTest, AlignedRectanglesCountExactly)
{
    ToolScene scene(cv::Mat(100, 120, CV_8UC3, cv::Scalar::all(50)));
    unsigned char untouched[4] = {7, 7, 7, 7};
    // With no area drawn the size is 0 and the caller's mask isn't written, so a caller must not
    // read the mask as an empty area.
    EXPECT_EQ(scene.tool.GetAoiSize(untouched), 0.0);
    EXPECT_EQ(untouched[0], 7);

    scene.tool.SetAoiMode(Tool::kAoiAdd);
    scene.tool.SetAoiObj(Tool::kAoiRectangle);
    scene.Press(10, 10);
    // The shape being drawn counts, to the mouse.
    scene.Move(20, 20);
    EXPECT_EQ(scene.tool.GetAoiSize(nullptr), 100.0);
    scene.Press(30, 25);
    ASSERT_EQ(scene.tool.GetAoiList().size(), 1u);
    EXPECT_EQ(scene.tool.GetAoiSize(nullptr), 20.0 * 15.0);

    // A rectangle cut out over part of it leaves the difference.
    scene.tool.SetAoiMode(Tool::kAoiCut);
    scene.Press(20, 15);
    scene.Press(40, 40);
    // The mask holds four bytes per pixel. Filling it with 7 beforehand makes any byte that
    // GetAoiSize leaves unwritten stand out.
    std::vector<unsigned char> mask(120 * 100 * 4, 7);
    EXPECT_EQ(scene.tool.GetAoiSize(mask.data()), 300.0 - 10.0 * 10.0);
    const auto maskAt = [&](int x, int y, int byte) { return mask[(static_cast<std::size_t>(y) * 120 + x) * 4 + byte]; };
    EXPECT_EQ(maskAt(12, 12, 0), 255);
    EXPECT_EQ(maskAt(25, 20, 0), 0);
    EXPECT_EQ(maskAt(5, 5, 0), 0);
    // The fourth byte is 255 even outside the area, so it can't be used to tell inside from
    // outside; the first byte does that.
    EXPECT_EQ(maskAt(5, 5, 3), 255);

    // The binary buffer keeps the selection inside the area only.
    scene.SelectAll();
    std::unique_ptr<unsigned char[]> buffer = scene.tool.CreateBinaryBuffer();
    ASSERT_NE(buffer, nullptr);
    cv::Mat expected = cv::Mat::zeros(100, 120, CV_8UC1);
    expected(cv::Rect(10, 10, 20, 15)) = 255;
    // The cut is applied after the added rectangle, in the order they were drawn. It reaches
    // beyond that rectangle, but only the shared 10 by 10 pixels matter, leaving 200.
    expected(cv::Rect(20, 15, 20, 25)) = 0;
    EXPECT_EQ(Differences(cv::Mat(100, 120, CV_8UC1, buffer.get()), expected), 0);

    // A first shape cut out of nothing leaves nothing.
    scene.tool.ClearAoi();
    EXPECT_TRUE(scene.tool.GetAoiList().empty());
    scene.tool.SetAoiMode(Tool::kAoiCut);
    scene.Press(10, 10);
    scene.Press(50, 50);
    // A list holding only a cut is not the same as an empty list. Without shapes the buffer keeps
    // the whole selection, while here it must be entirely zero.
    EXPECT_EQ(scene.tool.GetAoiSize(nullptr), 0.0);
    buffer = scene.tool.CreateBinaryBuffer();
    EXPECT_EQ(cv::countNonZero(cv::Mat(100, 120, CV_8UC1, buffer.get())), 0);
}

TEST(EngineInputObjectParticleAnalysisTest, EllipseCountsWithinOnePerimeterOfItsArea)
{
    ToolScene scene(cv::Mat(150, 200, CV_8UC3, cv::Scalar::all(50)));
    scene.tool.SetAoiMode(Tool::kAoiAdd);
    scene.tool.SetAoiObj(Tool::kAoiEllipse);
    scene.Press(20, 30);
    scene.Press(180, 110.5);
    const double a = 80.0;
    const double b = 40.25;
    // The half axes follow from the clicks: (180 - 20) / 2 is 80 and (110.5 - 30) / 2 is 40.25.
    // Ramanujan's approximation gives a perimeter of about 388, the tolerance around an area of
    // about 10116.
    const double perimeter = std::numbers::pi * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
    const double area = scene.tool.GetAoiSize(nullptr);
    EXPECT_NEAR(area, std::numbers::pi * a * b, perimeter);
    // Edge pixels count: at least every pixel the ellipse covers.
    EXPECT_GE(area, std::numbers::pi * a * b);
}

TEST(EngineInputObjectParticleAnalysisTest, AoiMessageOnTheFirstClickAndMovesNotTheSecondClick)
{
    class Receiver : public QWidget
    {
    public:
        int messages = 0;

    protected:
        bool event(QEvent* event) override
        {
            // The cast below is valid only for this event type, so everything else goes back to
            // QWidget first.
            if (event->type() != KyUi::KyMessageEvent::EventType())
                return QWidget::event(event);
            const auto* message = static_cast<KyUi::KyMessageEvent*>(event);
            EXPECT_EQ(message->WParam(), 0u);
            EXPECT_EQ(message->LParam(), 0);
            messages += message->Message() == KyUi::RegisterWindowMessage(kParticleAnalysisAoiUpdateName);
            return true;
        }
    };
    const auto delivered = [](Receiver& receiver) {
        // Posted messages wait in the queue until they are sent here. The count is a running
        // total, so each check states all the messages up to that point.
        QCoreApplication::sendPostedEvents(&receiver);
        return receiver.messages;
    };

    ToolScene scene(cv::Mat(60, 80, CV_8UC3, cv::Scalar::all(50)));
    // Held by pointer so that the window can be destroyed halfway through while the tool still
    // knows it as its target.
    auto receiver = std::make_unique<Receiver>();
    scene.tool.SetHwndAoiDlg(receiver.get());
    scene.tool.SetAoiObj(Tool::kAoiRectangle);
    scene.codes.clear();
    scene.tool.SetAoiMode(Tool::kAoiAdd);
    scene.Move(5, 5);
    EXPECT_EQ(delivered(*receiver), 0);
    scene.Press(10, 10);
    EXPECT_EQ(delivered(*receiver), 1);
    scene.Move(15, 12);
    scene.Move(20, 14);
    EXPECT_EQ(delivered(*receiver), 3);
    scene.Press(20, 14);
    EXPECT_EQ(delivered(*receiver), 3);
    // The moves report changes; the clicks that draw the shape do not.
    EXPECT_EQ(scene.codes, std::vector<int>(4, Tool::kCodeChanged));

    // A window that has gone is not posted to.
    scene.Press(30, 30);
    receiver.reset();
    scene.Move(35, 35);
    scene.Press(40, 40);
    QCoreApplication::sendPostedEvents();
    // The second rectangle is still completed although its window vanished between its two clicks.
    EXPECT_EQ(scene.tool.GetAoiList().size(), 2u);
}

// --- the program's run ------------------------------------------------------------

TEST(EngineInputObjectParticleAnalysisTest, BinaryBufferRunsTheProgramToTheComponentCount)
{
    ParticlePicture::Settings settings;
    settings.width = 300;
    settings.height = 200;
    settings.discs = 60;
    settings.smallestRadius = 3;
    settings.largestRadius = 9;
    settings.seed = 5;
    std::vector<uint8_t> values = ParticlePicture::Make(settings);
    cv::Mat colour;
    cv::cvtColor(cv::Mat(settings.height, settings.width, CV_8UC1, values.data()), colour, cv::COLOR_GRAY2BGR);
    ToolScene scene(colour);
    // A minimum size of 1 keeps even single pixels, and the 8-neighbour rule matches the 8 passed
    // to connectedComponents. With any other setting the two counts could not be expected to
    // agree.
    scene.program.SetMinOjbectSize(1);
    scene.program.Set8Neighbors(1);
    scene.tool.SetRange(Tool::kGrey, 120, 255, 1);
    // An erased cut and an elliptic area of interest shape the selection.
    scene.tool.SetManualModeType(Tool::kManualLine);
    scene.tool.SetManualAdd(0);
    scene.Press(0, 100);
    scene.Press(299, 60);
    // From here the clicks draw the area of interest and no longer the manual line, so the cut
    // must be finished first.
    scene.tool.SetAoiMode(Tool::kAoiAdd);
    scene.tool.SetAoiObj(Tool::kAoiEllipse);
    scene.Press(10, 10);
    scene.Press(290, 190);

    std::unique_ptr<unsigned char[]> buffer = scene.tool.CreateBinaryBuffer();
    ASSERT_NE(buffer, nullptr);
    cv::Mat labels;
    const int expected =
        cv::connectedComponents(cv::Mat(settings.height, settings.width, CV_8UC1, buffer.get()), labels, 8) - 1;
    ASSERT_GT(expected, 20);
    CEngineObjectManager manager;
    CKyPoint3DArray border;
    EXPECT_EQ(scene.program.DoRun(&scene.image, buffer.get(), settings.width, settings.height, 0, 10.0, 0.0,
                                  scene.tool.GetAoiSize(nullptr), border, &manager),
              1);
    EXPECT_EQ(manager.GetObjectsCount(), expected);
    manager.RemoveAll(1);
}

// --- drawing ----------------------------------------------------------------------

TEST(EngineInputObjectParticleAnalysisTest, OverlayShowsInsideTheAreaOfInterest)
{
    // The left half bright: it is selected.
    cv::Mat picture(InputTest::kImageHeight, InputTest::kImageWidth, CV_8UC3, cv::Scalar::all(30));
    picture(cv::Rect(0, 0, 100, InputTest::kImageHeight)) = cv::Scalar::all(220);
    ToolScene scene(picture);
    scene.program.SetObjectColor({0.0f, 0.0f, 1.0f, 1.0f});
    scene.program.SetObjectTransparency(1.0f);
    scene.tool.SetRange(Tool::kGrey, 128, 255, 1);
    const auto colourAt = [&](const QImage& image, double x, double y) {
        // Positions are given in image coordinates and converted by the view, so the checks hold
        // however the view places the picture in its window.
        return image.pixelColor(scene.view.ClientPoint(x, y)).rgb();
    };
    scene.tool.SetShowRange(0);
    // The point is bright and selected, yet it shows the plain backdrop: hiding the range stops
    // the overlay from being drawn.
    EXPECT_EQ(colourAt(scene.view.Render(), 50, 50), qRgb(16, 16, 16));
    scene.tool.SetShowRange(1);

    QImage shown = scene.view.Render();
    EXPECT_EQ(colourAt(shown, 50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(colourAt(shown, 150, 50), qRgb(16, 16, 16));

    scene.tool.SetAoiMode(Tool::kAoiAdd);
    scene.tool.SetAoiObj(Tool::kAoiRectangle);
    scene.Press(20, 20);
    scene.Press(120, 100);
    shown = scene.view.Render();
    EXPECT_EQ(colourAt(shown, 50, 50), qRgb(0, 0, 255));
    // This point and the next are selected but lie outside the rectangle from (20, 20) to (120,
    // 100), so the overlay must be clipped there.
    EXPECT_EQ(colourAt(shown, 50, 120), qRgb(16, 16, 16));
    EXPECT_EQ(colourAt(shown, 10, 10), qRgb(16, 16, 16));

    // The manual line's preview runs from its first point to the mouse, in magenta.
    scene.tool.SetManualModeType(Tool::kManualLine);
    scene.Press(110.5, 130.5);
    scene.Move(190.5, 130.5);
    shown = scene.view.Render();
    EXPECT_EQ(colourAt(shown, 150, 130), qRgb(255, 0, 255));
    EXPECT_EQ(colourAt(shown, 150, 135), qRgb(16, 16, 16));

    // At transparency 0 the overlay shows nothing, though it still selects.
    scene.program.SetObjectTransparency(0.0f);
    // A new transparency takes effect when the overlay is painted again, so the same range is
    // applied once more.
    scene.tool.SetRange(Tool::kGrey, 128, 255, 1);
    shown = scene.view.Render();
    EXPECT_EQ(colourAt(shown, 50, 50), qRgb(16, 16, 16));
    EXPECT_TRUE(scene.Selected(50, 50));
}

} // namespace
