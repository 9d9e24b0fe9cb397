// The Hough circle detector beside OpenCV's own blur and detector on the same
// stored rows, centres counted from the top row, fresh results per call, and
// pictures of other depths.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessHoughCircles.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Where discs overlap, the later one in the list wins, because DrawDiscs writes them in order.
struct Disc
{
    double x;
    double y; // from the top row
    double radius;
    uint8_t value;
};

// An 8-bit grey picture of discs; picture row y is stored row height - 1 - y.
void DrawDiscs(CKyImage& image, int width, int height, const std::vector<Disc>& discs, uint8_t background = 0)
{
    ASSERT_NE(image.Create(uint32_t(width), uint32_t(height), 8, 0), nullptr);
    image.SetGrayPalette();
    image.Clear(background);
    // Rows are walked in picture order and written bottom up: in a picture 480 high, picture row
    // 140 goes to stored row 339. The disc's edge counts as inside, so radius 50 around column 300
    // covers columns 250 to 350 on the centre row.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.GetBits(uint32_t(height - 1 - y));
        for (int x = 0; x < width; ++x)
            for (const Disc& d : discs)
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.radius * d.radius)
                    row[x] = d.value;
    }
}

// OpenCV on the stored rows with the detector's settings.
std::vector<cv::Vec3f> OpenCvCircles(CKyImage& gray)
{
    const int width = int(gray.GetWidth());
    const int height = int(gray.GetHeight());
    // The header uses the image's own row stride, since stored rows may be longer than the width.
    // The clone gives the blur memory of its own; without it the in-place blur would alter the
    // picture under test.
    cv::Mat rows = cv::Mat(height, width, CV_8UC1, gray.GetBits(0), gray.GetEffWidth()).clone();
    cv::GaussianBlur(rows, rows, {9, 9}, 0, 0, cv::BORDER_REPLICATE);
    std::vector<cv::Vec3f> circles;
    // The least distance between centres is a tenth of the shorter side, so 513 x 377 gives 37.7.
    // Dividing by 10.0 keeps the fraction. The last two arguments are the smallest radius, 20, and
    // 0 for no fixed upper limit.
    cv::HoughCircles(rows, circles, cv::HOUGH_GRADIENT, 2.0, std::min(width, height) / 10.0, 100, 100, 20, 0);
    return circles;
}

// The detector must already have run on the same picture, and gray must be 8-bit, because
// OpenCvCircles reads one byte per pixel. The counts are asserted first so that the loop stays
// within both result lists.
void ExpectSameAsOpenCv(CEngineImageProcessHoughCircles& detector, CKyImage& gray)
{
    const std::vector<cv::Vec3f> expected = OpenCvCircles(gray);
    const double height = gray.GetHeight();
    ASSERT_EQ(detector.GetCenters()->GetCount(), int(expected.size()));
    ASSERT_EQ(detector.GetRaidus()->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CKyPoint3D centre = detector.GetCenters()->GetAt(int(i));
        EXPECT_EQ(centre.x, double(expected[i][0])) << "circle " << i;
        // OpenCV counts from stored row 0, the detector from the top. With height 377, a centre at
        // picture row 90.25 is stored at 285.75, and 376 - 285.75 leads back to 90.25. Exact
        // comparison works because widening a float to double loses nothing.
        EXPECT_EQ(centre.y, height - 1 - double(expected[i][1])) << "circle " << i;
        EXPECT_EQ(centre.z, 0.0);
        EXPECT_EQ((*detector.GetRaidus())[i], double(expected[i][2])) << "circle " << i;
    }
}

TEST(HoughCircles, FindsADiscWithItsCentreCountedFromTheTop)
{
    CKyImage image;
    DrawDiscs(image, 640, 480, {{300, 140, 50, 255}});
    CEngineImageProcessHoughCircles detector;
    detector.HoughCircles(&image);
    ASSERT_EQ(detector.GetCenters()->GetCount(), 1);
    const CKyPoint3D centre = detector.GetCenters()->GetAt(0);
    EXPECT_NEAR(centre.x, 300, 1.5);
    EXPECT_NEAR(centre.y, 140, 1.5) << "a centre near the stored row 339 lies near picture row 140";
    EXPECT_NEAR((*detector.GetRaidus())[0], 50, 3);
    ExpectSameAsOpenCv(detector, image);
}

TEST(HoughCircles, EqualsOpenCvOnTheSameRows)
{
    struct Case
    {
        int width;
        int height;
        std::vector<Disc> discs;
        int found;
    };
    // The number found is written down as well as compared with OpenCV, so that two empty results
    // cannot pass for agreement where discs are expected. The second case adds an odd width and a
    // centre between pixels.
    const Case cases[] = {
        {800, 600, {{150, 120, 40, 230}, {420, 300, 60, 200}, {650, 480, 30, 255}, {600, 120, 25, 180}}, 4},
        {513, 377, {{100.5, 90.25, 33, 160}, {350, 250, 45, 220}}, 2},
        // Circles of radius below 20 are not looked for.
        {400, 300, {{100, 100, 12, 255}, {300, 200, 15, 255}}, 0},
        // Centres closer than a tenth of the shorter side: at most one of them.
        {600, 400, {{300, 200, 40, 255}, {320, 200, 40, 255}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CKyImage image;
        DrawDiscs(image, c.width, c.height, c.discs, 20);
        CEngineImageProcessHoughCircles detector;
        detector.HoughCircles(&image);
        EXPECT_EQ(detector.GetCenters()->GetCount(), c.found);
        ExpectSameAsOpenCv(detector, image);
    }

    CKyImage small;
    DrawDiscs(small, 400, 300, {{100, 100, 12, 255}, {300, 200, 15, 255}}, 20);
    CEngineImageProcessHoughCircles detector;
    detector.HoughCircles(&small);
    for (double radius : *detector.GetRaidus())
        EXPECT_GE(radius, 20);

    CKyImage close;
    DrawDiscs(close, 600, 400, {{300, 200, 40, 255}, {310, 200, 40, 255}});
    // The same detector is used again, now with centres 10 apart where the least distance is 40.
    // The check allows none as well as one, but not two.
    detector.HoughCircles(&close);
    EXPECT_LE(detector.GetCenters()->GetCount(), 1);
}

TEST(HoughCircles, EachDetectionReplacesTheLast)
{
    CKyImage disc;
    DrawDiscs(disc, 640, 480, {{320, 240, 50, 255}});
    CKyImage blank;
    DrawDiscs(blank, 640, 480, {});
    // One detector runs through the whole sequence, because the results live in it. A disc is
    // detected before the blank, the null and the empty picture, so each of them has an old result
    // to clear.
    CEngineImageProcessHoughCircles detector;
    detector.HoughCircles(&disc);
    ASSERT_EQ(detector.GetCenters()->GetCount(), 1);
    detector.HoughCircles(&blank);
    EXPECT_EQ(detector.GetCenters()->GetCount(), 0) << "OpenCV leaves an output it found nothing for untouched";
    EXPECT_TRUE(detector.GetRaidus()->empty());
    detector.HoughCircles(&disc);
    EXPECT_EQ(detector.GetCenters()->GetCount(), 1);
    detector.HoughCircles(nullptr);
    EXPECT_EQ(detector.GetCenters()->GetCount(), 0);
    CKyImage empty;
    detector.HoughCircles(&disc);
    detector.HoughCircles(&empty);
    EXPECT_EQ(detector.GetCenters()->GetCount(), 0);
    EXPECT_TRUE(detector.GetRaidus()->empty());
}

// Other depths are searched on their grey copy, which also keeps the copy
// inside the detector's 8-bit rows.
TEST(HoughCircles, OtherDepthsAreSearchedOnTheirGreyCopy)
{
    // At 641 pixels a row of 1 or 4 bits ends in the middle of a byte, so the grey conversion also
    // meets partly used bytes.
    CKyImage gray;
    DrawDiscs(gray, 641, 479, {{200, 180, 45, 200}, {450, 300, 55, 120}}, 30);
    for (uint32_t bpp : {24u, 4u, 1u}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        CKyImage picture(gray);
        // Each depth is reached by way of 24 bits; the lower ones are then reduced from there.
        ASSERT_EQ(picture.IncreaseBpp(24), 1);
        if (bpp < 24) {
            ASSERT_EQ(picture.DecreaseBpp(bpp, 0), 1);
        }
        // The reference starts from the reduced picture, not from gray: going down to 4 or 1 bits
        // can change the shades, and OpenCV must see the same loss as the detector.
        CKyImage expected(picture);
        ASSERT_EQ(expected.GrayScale(), 1);
        CEngineImageProcessHoughCircles detector;
        detector.HoughCircles(&picture);
        EXPECT_EQ(picture.GetBpp(), bpp) << "the picture itself stays";
        ExpectSameAsOpenCv(detector, expected);
    }
    CEngineImageProcessHoughCircles detector;
    CKyImage colour(gray);
    colour.IncreaseBpp(24);
    detector.HoughCircles(&colour);
    // The loop shows only agreement with OpenCV, which two empty results would also satisfy. This
    // makes sure that both discs are really found in a colour picture.
    EXPECT_EQ(detector.GetCenters()->GetCount(), 2);
}

TEST(HoughCircles, TinyPicturesFindNothing)
{
    // The sizes lie at or below the 9 x 9 blur window: a single pixel, a strip narrower than the
    // window, and exactly its size. The calls must return normally with no circles.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 200}, std::pair{9, 9}}) {
        CKyImage image;
        DrawDiscs(image, w, h, {});
        CEngineImageProcessHoughCircles detector;
        detector.HoughCircles(&image);
        EXPECT_EQ(detector.GetCenters()->GetCount(), 0);
    }
}

} // namespace
