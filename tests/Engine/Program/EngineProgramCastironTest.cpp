// The cast-iron run on made pictures at a known calibration: discs and thin
// rotated flakes with their diameters found by trying every pixel pair, the
// size classes at their boundaries, the form classes of each standard, the
// tests a particle must pass, a second run after a change of standard, what
// the run refuses, and the settings archive.

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Program/EngineProgramCastiron.h"
#include "tests/Engine/Program/CastironTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cfloat>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using KyTest::CastironObjects;
using KyTest::OwningManager;
using KyTest::Picture;
using KyTest::PixelPoint;
using KyTest::ResultOf;
using Object = CEngineMeasureProgramObjectCastiron;
namespace fs = std::filesystem;

// Takes the first object whose bounding box holds the pixel, edges included. The mask is not
// consulted, so callers need pictures whose particles have boxes that do not overlap. A miss
// records a non-fatal failure and gives nullptr, which the caller must test before use.
CEngineMeasureProgramObjectCastiron* ObjectAt(CEngineObjectManager& manager, int x, int y)
{
    for (Object* object : CastironObjects(manager)) {
        const CKyRect bound = object->GetBoundRect();
        if (x >= bound.GetLeft() && x <= bound.GetRight() && y >= bound.GetTop() && y <= bound.GetBottom())
            return object;
    }
    ADD_FAILURE() << "no object at " << x << ", " << y;
    return nullptr;
}

// Gives back DoRun's own status: 1 when the run went through, 0 when it was refused. The picture
// is taken by non-const reference because a run can write into its bytes. The fixed 1234.5 is the
// area of the region; it is passed on so that a test can find it again in the objects.
int RunOn(CEngineProgramCastiron& program, Picture& picture, CEngineObjectManager& manager, double pixelArea = 1.0)
{
    return program.DoRun(nullptr, picture.bytes.data(), picture.width, picture.height, pixelArea, 1234.5, &manager);
}

// A hand-made particle with the given circularity and classes, as a host or
// an earlier run leaves it in the manager.
Object* AddMadeObject(CEngineObjectManager& manager, double circularity, int a247 = 3, int iso945 = 5,
                      double shapeFactor = 0.0, int form = 0)
{
    // Only the values that class assignment reads are set here. The object has no mask and no
    // diameter result, so it suits tests of reassignment but not of drawing or measuring.
    auto* object = new Object();
    CEngineMeasureValueSet value;
    value.SetResultType(Object::kResultCircularity);
    value.SetDoubleValue(circularity);
    object->AddResult(value);
    object->SetASTMA247Size(a247);
    object->SetISO945Size(iso945);
    object->SetASTME2567ShapeFactor(shapeFactor);
    object->SetKSD4302FormType(form);
    manager.AddObject(object);
    return object;
}

// A run over an empty picture: no new particle, every object of the manager reassigned.
void Reassign(CEngineProgramCastiron& program, CEngineObjectManager& manager)
{
    // A fatal assertion in a helper ends the helper alone, so after a failed run the calling test
    // still goes on to its own checks.
    Picture empty(8, 8);
    ASSERT_EQ(RunOn(program, empty, manager), 1);
}

// The colour of a pixel after drawing the manager at zoom 1 onto black.
QColor Rendered(CEngineObjectManager& manager, int width, int height, int x, int y)
{
    // The opaque black ground adds nothing to any channel, so what is read back is the overlay
    // colour scaled by its alpha, the value Shown computes.
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    manager.Draw(painter, 1.0, CKyPoint3D(0.0, 0.0, 0.0), 0.0, 0);
    painter.end();
    return target.pixelColor(x, y);
}

// The expected channel after one overlay of kOverlayAlpha on black. Adding 0.5 before the cast
// rounds to the nearest integer instead of cutting off; the painter may round differently, so
// callers allow a difference of 1.
int Shown(int channel)
{
    return static_cast<int>(channel * Object::kOverlayAlpha / 255.0 + 0.5);
}

} // namespace

TEST(EngineProgramCastironTest, DiscsAndFlakesGetTheirDiameterCircularityShapeFactorAndSizeClasses)
{
    // The calibration is not an argument of DoRun, so it has to be in place before the run. At 4.0
    // a diameter of 20 pixels gives M = 4 x 20 / 10 = 8.
    KyTest::UseCalibration(4.0);
    Picture picture(200, 140);
    const struct
    {
        std::vector<PixelPoint> pixels;
        double diameter; // 0: the largest distance between its pixel centres
        int a247;
        int iso945;
        const wchar_t* className;
        int form;
    } particles[] = {
        // D = 2 r; M = 4 x D / 10.
        {picture.Disc(30, 30, 10), 20.0, 5, 5, L"\u2165", 6}, // M 8: A247 above 4, ISO from 6
        {picture.Disc(70, 30, 5), 10.0, 6, 6, L"\u2165", 6},  // M 4: A247 above 2, ISO from 3
        // About 62 long: M about 24.6, A247 above 16, ISO from 12; circularity a few percent.
        {picture.Flake(120, 60, 60, 1.0, 30), 0, 3, 4, L"\u2160", 1},
        // About 41 long, at -50 degrees: M about 16.5, still above 16.
        {picture.Flake(60, 100, 40, 0.8, -50), 0, 3, 4, L"\u2160", 1},
    };
    CEngineProgramCastiron program;
    OwningManager owner;
    CKyImage image;
    // DoRun is called directly because RunOn passes no image, and the source image pointer is
    // checked below.
    ASSERT_EQ(program.DoRun(&image, picture.bytes.data(), picture.width, picture.height, 1.0, 1234.5, &owner.manager),
              1);
    ASSERT_EQ(owner.manager.GetObjectsCount(), 4);
    for (const auto& p : particles) {
        const double d = p.diameter > 0 ? p.diameter : KyTest::LargestPixelDistance(p.pixels);
        if (p.diameter == 0) {
            // Guards the table's expectations for the flakes. More than 40 pixels gives M above 4
            // x 40 / 10 = 16, which A247 class 3 needs; the pixel count of 150 tells the long
            // flake from the short one.
            EXPECT_GT(d, p.pixels.size() > 150 ? 60.0 : 40.0);
        }
        const double count = static_cast<double>(p.pixels.size());
        // The particle's first pixel lies within its own box, and the four boxes are disjoint, so
        // the lookup cannot return a neighbour.
        Object* object = ObjectAt(owner.manager, p.pixels.front().x, p.pixels.front().y);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetPixelCount(), static_cast<int>(count));
        // The mask holds the particle's pixels in its bound.
        const CKyRect bound = object->GetBoundRect();
        const int maskWidth = object->MaskWidth();
        ASSERT_EQ(object->GetPixelBuffer().size(), static_cast<std::size_t>(maskWidth) * object->MaskHeight());
        // The number of set mask bytes equals the particle's pixel count, and the loop below finds
        // each of its pixels set. Together they prove the mask exact, with no stray pixel.
        EXPECT_EQ(std::count(object->GetPixelBuffer().begin(), object->GetPixelBuffer().end(), 255),
                  static_cast<std::ptrdiff_t>(count));
        for (const PixelPoint& pixel : p.pixels) {
            // Picture coordinates become mask coordinates by taking off the top left corner of the
            // bound. With a left edge of 20, column 30 of the picture is column 10 of the mask.
            const int x = pixel.x - static_cast<int>(bound.GetLeft());
            const int y = pixel.y - static_cast<int>(bound.GetTop());
            ASSERT_EQ(object->GetPixelBuffer()[static_cast<std::size_t>(y) * maskWidth + x], 255);
        }
        EXPECT_DOUBLE_EQ(ResultOf(*object, Object::kResultArea), count);
        EXPECT_NEAR(ResultOf(*object, Object::kResultLargestDiameter), d, 1e-9);
        // Circularity is a percentage capped at 100, while the shape factor below is the same
        // ratio without the cap. With 81 pixels at D 10 the ratio is 81 / 78.54, about 1.031:
        // circularity stops at 100, the shape factor stays 1.031. The cap is needed because a
        // pixel count can exceed the area of the ideal circle.
        EXPECT_NEAR(ResultOf(*object, Object::kResultCircularity),
                    std::min(100.0, count / (std::numbers::pi * d * d / 4) * 100), 1e-9);
        EXPECT_NEAR(object->GetASTME2567ShapeFactor(), count / (std::numbers::pi * 0.25 * d * d), 1e-12);
        EXPECT_EQ(object->GetASTMA247Size(), p.a247) << "M " << 4 * d / 10;
        EXPECT_EQ(object->GetISO945Size(), p.iso945) << "M " << 4 * d / 10;
        ASSERT_NE(object->GetGroup(), nullptr);
        // No standard was set, so the default applies, which names its classes by circularity: the
        // discs reach VI, the flakes stay in I.
        EXPECT_EQ(object->GetGroup()->GetName(), p.className);
        EXPECT_EQ(object->GetKSD4302FormType(), p.form);
        EXPECT_EQ(object->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
        EXPECT_EQ(object->GetAoiArea(), 1234.5);
        EXPECT_EQ(object->GetSourceImage(), &image);
        EXPECT_EQ(object->GetProgramCastiron(), &program);
        EXPECT_EQ(object->GetParentManager(), &owner.manager);
    }
}

TEST(EngineProgramCastironTest, SizeClassesFollowTheLargestDimensionAtTheirBoundaries)
{
    // A bar 11 pixels long has D = 10, so M = u x 10 / 10 = u.
    const struct
    {
        // The two scales treat their limits differently. In A247 a limit belongs to the finer
        // class: 64.5 is class 1, 64 is already class 2. In ISO 945 it belongs to the coarser
        // class: 50 is class 2, 49.9 is class 3. Swapping > and >= in either one breaks the rows
        // that sit on a limit.
        double m;
        int a247;
        int iso945;
    } cases[] = {
        {100, 1, 1}, {99.5, 1, 2}, {64.5, 1, 2}, {64, 2, 2}, {50, 2, 2},  {49.9, 2, 3}, {32, 3, 3}, {25, 3, 3},
        {24.9, 3, 4}, {16, 4, 4},  {12, 4, 4},   {11.9, 4, 5}, {8, 5, 5}, {6, 5, 5},    {5.9, 5, 6}, {4, 6, 6},
        {3, 6, 6},    {2.9, 6, 7}, {2, 7, 7},    {1.5, 7, 7}, {1.4, 7, 8}, {1, 8, 8},   {0.5, 8, 8},
    };
    for (const auto& c : cases) {
        KyTest::UseCalibration(c.m);
        // The bar fills columns 2 to 12 of the middle row, so it stays clear of all four borders,
        // and its 11 pixels pass the smallest area of 10. A smaller picture would have it dropped
        // as a border particle.
        Picture picture(15, 3);
        for (int x = 2; x <= 12; ++x)
            picture.At(x, 1) = 255;
        CEngineProgramCastiron program;
        // Under this standard the group's name is the A247 size number. The ISO 945 size is
        // expected all the same, since a run fills in both sizes whichever standard is chosen.
        program.SetStandard(CEngineProgramCastiron::kStandardASTMA247);
        OwningManager owner;
        ASSERT_EQ(RunOn(program, picture, owner.manager), 1);
        const std::vector<Object*> objects = CastironObjects(owner.manager);
        ASSERT_EQ(objects.size(), 1u) << c.m;
        // Confirms what the table rests on: the distance is taken between pixel centres, 12 - 2 =
        // 10, not over the 11 pixels covered.
        EXPECT_DOUBLE_EQ(ResultOf(*objects[0], Object::kResultLargestDiameter), 10.0);
        EXPECT_EQ(objects[0]->GetASTMA247Size(), c.a247) << "M " << c.m;
        EXPECT_EQ(objects[0]->GetISO945Size(), c.iso945) << "M " << c.m;
        EXPECT_EQ(objects[0]->GetGroup()->GetName(), std::to_wstring(c.a247)) << "class by the A247 size";
    }
}

TEST(EngineProgramCastironTest, EachStandardClassesByCircularityAtItsBoundaries)
{
    KyTest::UseCalibration(1.0);
    // c, form class of standards 0, 1 and 5 (also ISO 945's form), ASTM A247's form.
    const struct
    {
        // The limits 15, 28, 66 and 83 belong to the higher form class: 14.99 is form 1 and 15 is
        // form 2. The A247 form counts the other way, from 7 for the least circular to 1 for the
        // most, and its limit of 91 stays in the lower band: 91 is form 2 and 91.01 is form 1.
        double c;
        int form;
        int a247Form;
    } cases[] = {
        {0, 1, 7},     {14.99, 1, 7}, {15, 2, 7}, {27.99, 2, 6}, {28, 3, 6}, {47, 3, 5}, {48, 4, 4}, {65.99, 4, 4},
        {66, 5, 4},    {69, 5, 4},    {80, 5, 3}, {82.99, 5, 2}, {83, 6, 2}, {91, 6, 2}, {91.01, 6, 1}, {100, 6, 1},
    };
    const wchar_t* roman[] = {L"\u2160", L"\u2161", L"\u2162", L"\u2163", L"\u2164", L"\u2165"};
    // The form colours as COLORREF: red, orange, yellow, green, blue, navy, magenta, salmon.
    const uint32_t colours[] = {0x0000FF, 0x00A5FF, 0x00FFFF, 0x008000, 0xFF0000, 0x800000, 0xFF00FF, 0x7280FA};

    OwningManager owner;
    std::vector<Object*> objects;
    for (const auto& c : cases)
        objects.push_back(AddMadeObject(owner.manager, c.c, 3, 5));
    CEngineProgramCastiron program;
    // The same objects go through one standard after another, so each run must overwrite the group
    // and form class left by the one before.
    for (const int standard : {0, 1, 5}) {
        program.SetStandard(standard);
        // The run has to follow SetStandard, because it is the run that hands the classes to
        // objects already in the manager.
        Reassign(program, owner.manager);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const int form = cases[i].form;
            // Form classes count from 1 and the arrays from 0: circularity 48 is form 4, so index
            // 3, which is IV and green.
            EXPECT_EQ(objects[i]->GetGroup()->GetName(), roman[form - 1]) << standard << " c " << cases[i].c;
            EXPECT_EQ(objects[i]->GetGroup()->GetColor(), colours[form - 1]);
            EXPECT_EQ(objects[i]->GetKSD4302FormType(), form) << standard << " c " << cases[i].c;
        }
    }
    program.SetStandard(CEngineProgramCastiron::kStandardASTMA247);
    Reassign(program, owner.manager);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(objects[i]->GetGroup()->GetName(), L"3") << "the A247 size class";
        // All the objects were made with A247 size 3, so they share the third colour, yellow,
        // however much their circularities differ. The form class checked next still follows
        // circularity.
        EXPECT_EQ(objects[i]->GetGroup()->GetColor(), colours[2]);
        EXPECT_EQ(objects[i]->GetKSD4302FormType(), cases[i].a247Form) << "c " << cases[i].c;
    }
    program.SetStandard(CEngineProgramCastiron::kStandardISO945);
    Reassign(program, owner.manager);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(objects[i]->GetGroup()->GetName(), L"5") << "the ISO 945 size class";
        EXPECT_EQ(objects[i]->GetKSD4302FormType(), cases[i].form) << "c " << cases[i].c;
    }
    // One class is one group: its objects hold copies of the same UID.
    EXPECT_EQ(objects.front()->GetGroup()->GetUID(), objects.back()->GetGroup()->GetUID());
    // After the ISO 945 run the first and last objects share size 5 although their circularities
    // are 0 and 100. The equal UID therefore comes from the class, and the different addresses
    // show that changing one object's group in place would not reach the others.
    EXPECT_NE(objects.front()->GetGroup(), objects.back()->GetGroup());
}

TEST(EngineProgramCastironTest, ASTME2567ClassesByShapeFactorAndOtherStandardsGiveFreshEmptyClasses)
{
    KyTest::UseCalibration(1.0);
    OwningManager owner;
    const struct
    {
        // The limit is strict: exactly 0.5 is still Non-Nodular, and the next row lies just above
        // it. A factor over 1, such as 1.2, is accepted. Circularity is 50 throughout, so it
        // cannot be what separates the rows.
        double shapeFactor;
        int form;
        const wchar_t* name;
    } cases[] = {{0.0, 0, L"Non-Nodular"}, {0.5, 4, L"Non-Nodular"}, {0.5000001, 0, L"Nodular"}, {1.2, 2, L"Nodular"}};
    std::vector<Object*> objects;
    for (const auto& c : cases)
        objects.push_back(AddMadeObject(owner.manager, 50.0, 3, 5, c.shapeFactor, c.form));
    CEngineProgramCastiron program;
    program.SetStandard(CEngineProgramCastiron::kStandardASTME2567);
    Reassign(program, owner.manager);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(objects[i]->GetGroup()->GetName(), cases[i].name) << cases[i].shapeFactor;
        // The first two rows are Non-Nodular and orange, the last two Nodular and red, written as
        // COLORREF with red in the lowest byte.
        EXPECT_EQ(objects[i]->GetGroup()->GetColor(), i < 2 ? 0x00A5FFu : 0x0000FFu);
        EXPECT_EQ(objects[i]->GetKSD4302FormType(), cases[i].form) << "form class left as it was";
    }

    // Neither number selects a standard, yet the run still succeeds and replaces the group of each
    // object.
    for (const int standard : {6, -1}) {
        program.SetStandard(standard);
        Reassign(program, owner.manager);
        std::set<std::wstring> uids;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(objects[i]->GetGroup()->GetName(), L"");
            // 36 characters is the length of a GUID as text without braces: 32 hexadecimal digits
            // and 4 hyphens.
            EXPECT_EQ(objects[i]->GetGroup()->GetUID().size(), 36u);
            uids.insert(objects[i]->GetGroup()->GetUID());
            EXPECT_EQ(objects[i]->GetKSD4302FormType(), cases[i].form);
        }
        EXPECT_EQ(uids.size(), std::size(cases)) << "a fresh class for every object";
    }
}

TEST(EngineProgramCastironTest, ASizeClassOutsideTheTableOrAClassWithoutColourRaises)
{
    KyTest::UseCalibration(1.0);
    CEngineProgramCastiron program;
    {
        OwningManager owner;
        // A247 size 0 lies below the first class, while ISO 945 size 5 is valid. The run looks at
        // the size its standard uses, so this object raises under A247 and passes under ISO 945.
        AddMadeObject(owner.manager, 50.0, 0, 5);
        program.SetStandard(CEngineProgramCastiron::kStandardASTMA247);
        Picture empty(8, 8);
        // RunOn is called directly rather than through Reassign, which asserts a return value of 1
        // and so does not fit a run that raises.
        EXPECT_THROW(RunOn(program, empty, owner.manager), std::invalid_argument);
        program.SetStandard(CEngineProgramCastiron::kStandardISO945);
        EXPECT_NO_THROW(RunOn(program, empty, owner.manager));
        // ISO 945 size 9 lies above the eight classes. Adding it to the same manager makes the
        // standard that has just succeeded raise.
        AddMadeObject(owner.manager, 50.0, 3, 9);
        EXPECT_THROW(RunOn(program, empty, owner.manager), std::invalid_argument);
    }
    {
        OwningManager owner;
        AddMadeObject(owner.manager, 50.0);
        // GetFormColorArray gives access to the program's own array, so the resize takes effect in
        // the runs that follow.
        program.GetFormColorArray()->resize(5);
        program.SetStandard(CEngineProgramCastiron::kStandardKSD4302);
        Picture empty(8, 8);
        // The object's circularity of 50 is form class 4, which would find its colour among five.
        // The run raises all the same, so the colours must cover all six classes and not merely
        // those in use.
        EXPECT_THROW(RunOn(program, empty, owner.manager), std::invalid_argument) << "six classes, five colours";
        // This standard has two classes, coloured red and orange from the start of the array, so
        // five colours are enough.
        program.SetStandard(CEngineProgramCastiron::kStandardASTME2567);
        EXPECT_NO_THROW(RunOn(program, empty, owner.manager));
    }
}

TEST(EngineProgramCastironTest, HolesAreFilledOnlyWhenAskedAndTheBufferShowsIt)
{
    KyTest::UseCalibration(1.0);
    // Builds a new picture for each block, because a run that fills holes changes the buffer. The
    // outer count is taken before the hole is cut, so it includes the hole; the hole is a disc of
    // radius 3, which is 29 pixels.
    const auto ring = [] {
        Picture picture(30, 30);
        const std::size_t outer = picture.Disc(15, 15, 8).size();
        std::size_t inner = 0;
        for (int y = 12; y <= 18; ++y)
            for (int x = 12; x <= 18; ++x)
                if ((x - 15) * (x - 15) + (y - 15) * (y - 15) <= 9) {
                    picture.At(x, y) = 0;
                    ++inner;
                }
        return std::make_tuple(picture, outer, inner);
    };
    {
        auto [picture, outer, inner] = ring();
        CEngineProgramCastiron program;
        OwningManager owner;
        ASSERT_EQ(RunOn(program, picture, owner.manager), 1);
        const std::vector<Object*> objects = CastironObjects(owner.manager);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->GetPixelCount(), static_cast<int>(outer)) << "the hole counts";
        EXPECT_EQ(picture.At(15, 15), 255) << "the hole became particle";
        // The fill must stop at the ring: the corner is background that reaches the border and
        // stays 0, and (15, 7), the top pixel of the disc at 15 - 8, stays set.
        EXPECT_EQ(picture.At(0, 0), 0);
        EXPECT_EQ(picture.At(15, 7), 255);
    }
    {
        auto [picture, outer, inner] = ring();
        const std::vector<uint8_t> before = picture.bytes;
        CEngineProgramCastiron program;
        // With filling off the hole's pixels are missing from the count, and the run must leave
        // the buffer as it was, byte for byte.
        program.SetFillHoles(0);
        OwningManager owner;
        ASSERT_EQ(RunOn(program, picture, owner.manager), 1);
        const std::vector<Object*> objects = CastironObjects(owner.manager);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->GetPixelCount(), static_cast<int>(outer - inner));
        EXPECT_EQ(picture.bytes, before);
    }
    {
        // Graphite of any non-zero value, 127 included, stays graphite.
        Picture picture(30, 30);
        const std::size_t count = picture.Disc(15, 15, 6).size();
        for (uint8_t& value : picture.bytes)
            value = value ? 127 : 0;
        CEngineProgramCastiron program;
        OwningManager owner;
        ASSERT_EQ(RunOn(program, picture, owner.manager), 1);
        const std::vector<Object*> objects = CastironObjects(owner.manager);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->GetPixelCount(), static_cast<int>(count));
        // The run, with filling on by default, writes particle pixels back as 255, so the 127 put
        // in above is gone. A caller that needs its original values must keep a copy.
        EXPECT_EQ(picture.At(15, 15), 255);
    }
}

TEST(EngineProgramCastironTest, ParticlesAreKeptByAreaAwayFromTheBorderWithTheirConnectivity)
{
    KyTest::UseCalibration(1.0);
    Picture picture(60, 40);
    // Fills row by row and stops after count pixels, so a square can be left incomplete: side 4
    // with count 10 gives rows of 4, 4 and 2, which still form one particle.
    const auto square = [&picture](int left, int top, int side, int count) {
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side && count > 0; ++x, --count)
                picture.At(x, y) = 255;
    };
    square(5, 5, 4, 10);   // 10 pixels: kept
    square(15, 5, 4, 9);   // 9 pixels: dropped
    // The four edge squares have 25 pixels each, well above the smallest area, so it can only be
    // the border test that drops them. The right one spans columns 55 to 59 of a picture 60 wide.
    square(0, 20, 5, 25);  // touching the left edge
    square(55, 20, 5, 25); // touching the right edge
    square(25, 0, 5, 25);  // the top edge
    square(25, 35, 5, 25); // the bottom edge
    square(35, 10, 4, 16); // and its diagonal neighbour
    // The squares meet at a corner only, (38, 13) against (39, 14). They are two particles of 16
    // with four neighbours and one of 32 with eight.
    square(39, 14, 4, 16);
    for (const int eight : {0, 1}) {
        // Each pass works on its own copy, so nothing the first run writes can affect the second.
        Picture copy = picture;
        CEngineProgramCastiron program;
        program.Set8Neighbors(eight);
        OwningManager owner;
        ASSERT_EQ(RunOn(program, copy, owner.manager), 1);
        // A multiset keeps both particles of 16 pixels, where a plain set would merge them, and it
        // makes the order of the objects irrelevant.
        std::multiset<int> counts;
        for (Object* object : CastironObjects(owner.manager))
            counts.insert(object->GetPixelCount());
        EXPECT_EQ(counts, eight ? std::multiset<int>({10, 32}) : std::multiset<int>({10, 16, 16}));
    }
    // The smallest area is in the unit of the pixel area: 19 x 0.5 falls short of 10, 20 x 0.5 does not.
    Picture halves(40, 20);
    const auto bar = [&halves](int top, int length) {
        for (int x = 5; x < 5 + length; ++x)
            halves.At(x, top) = 255;
    };
    bar(5, 19);
    bar(10, 20);
    CEngineProgramCastiron program;
    OwningManager owner;
    ASSERT_EQ(RunOn(program, halves, owner.manager, 0.5), 1);
    const std::vector<Object*> kept = CastironObjects(owner.manager);
    ASSERT_EQ(kept.size(), 1u);
    // The pixel count stays a plain count of 20. The pixel area of 0.5 enters the comparison with
    // the smallest area, not this value.
    EXPECT_EQ(kept[0]->GetPixelCount(), 20);
}

TEST(EngineProgramCastironTest, ASecondRunAfterAChangeOfStandardReassignsAndRedrawsEveryObject)
{
    KyTest::UseCalibration(2.0);
    Picture picture(40, 40);
    picture.Disc(20, 20, 8);
    CEngineProgramCastiron program;
    OwningManager owner;
    ASSERT_EQ(RunOn(program, picture, owner.manager), 1);
    ASSERT_EQ(owner.manager.GetObjectsCount(), 1);
    Object* first = CastironObjects(owner.manager)[0];
    EXPECT_EQ(first->GetGroup()->GetName(), L"\u2165");
    // Copies the UID text before the next run gives the object another group.
    const std::wstring firstUid = first->GetGroup()->GetUID();
    // Class VI is navy (0, 0, 128).
    QColor shown = Rendered(owner.manager, 40, 40, 20, 20);
    EXPECT_NEAR(shown.blue(), Shown(128), 1);
    EXPECT_EQ(shown.red(), 0);

    program.SetStandard(CEngineProgramCastiron::kStandardASTME2567);
    // The same buffer serves again. The disc has no hole, so the first run's fill added no pixels
    // and the same particle is found a second time.
    ASSERT_EQ(RunOn(program, picture, owner.manager), 1);
    const std::vector<Object*> objects = CastironObjects(owner.manager);
    ASSERT_EQ(objects.size(), 2u) << "the second run adds its own objects";
    for (Object* object : objects) {
        EXPECT_EQ(object->GetGroup()->GetName(), L"Nodular");
        EXPECT_NE(object->GetGroup()->GetUID(), firstUid);
        // ASTM E2567 sets no form class. The first object keeps the 6 from its earlier run, and
        // the new one stays at its initial 0.
        EXPECT_EQ(object->GetKSD4302FormType(), object == first ? 6 : 0);
    }
    // Nodular is red; both objects lie on the same pixels.
    shown = Rendered(owner.manager, 40, 40, 20, 20);
    // Two translucent red layers lie over each other here, so Shown, which covers a single layer,
    // does not apply and plain limits are used. Noticeable blue would mean that the first object
    // is still drawn in navy.
    EXPECT_GT(shown.red(), 200);
    EXPECT_LT(shown.blue(), 10);
}

TEST(EngineProgramCastironTest, ObjectsOfOtherKindsAreLeftAlone)
{
    KyTest::UseCalibration(1.0);
    OwningManager owner;
    auto* point = new CEngineDrawObjectPoint();
    // The point is added before the particle, so the run has to pass over a foreign object and
    // still reach the one behind it.
    owner.manager.AddObject(point);
    Object* made = AddMadeObject(owner.manager, 90.0);
    CEngineProgramCastiron program;
    Reassign(program, owner.manager);
    EXPECT_EQ(owner.manager.GetObjectsCount(), 2);
    ASSERT_NE(made->GetGroup(), nullptr);
    EXPECT_EQ(made->GetGroup()->GetName(), L"\u2165");
    EXPECT_EQ(point->GetType(), 1);
}

TEST(EngineProgramCastironTest, NothingFoundOnAnEmptyManagerMakesNothing)
{
    KyTest::UseCalibration(1.0);
    Picture picture(20, 20);
    picture.Disc(10, 10, 1); // 5 pixels: below the smallest area
    CEngineProgramCastiron program;
    OwningManager owner;
    // Finding no particle is not a failure: the run returns 1, unlike the 0 for refused input.
    EXPECT_EQ(RunOn(program, picture, owner.manager), 1);
    EXPECT_EQ(owner.manager.GetObjectsCount(), 0);
}

TEST(EngineProgramCastironTest, BadInputAndAMissingOrBrokenCalibrationTouchNothing)
{
    KyTest::UseCalibration(1.0);
    CEngineProgramCastiron program;
    OwningManager owner;
    Picture picture(20, 20);
    picture.Disc(10, 10, 4);
    // A ring, so that a fill would show in the buffer.
    picture.At(10, 10) = 0;
    const std::vector<uint8_t> before = picture.bytes;
    // The four calls each spoil one argument: a null buffer, a zero width, a negative height and a
    // null manager. They must be refused before filling begins, which the comparison of the buffer
    // afterwards shows.
    EXPECT_EQ(program.DoRun(nullptr, nullptr, 20, 20, 1.0, 0.0, &owner.manager), 0);
    EXPECT_EQ(program.DoRun(nullptr, picture.bytes.data(), 0, 20, 1.0, 0.0, &owner.manager), 0);
    EXPECT_EQ(program.DoRun(nullptr, picture.bytes.data(), 20, -1, 1.0, 0.0, &owner.manager), 0);
    EXPECT_EQ(program.DoRun(nullptr, picture.bytes.data(), 20, 20, 1.0, 0.0, nullptr), 0);
    EXPECT_EQ(picture.bytes, before);

    KyTest::UseNoCalibration();
    EXPECT_EQ(RunOn(program, picture, owner.manager), 0);
    // NaN compares false with everything, so a test such as u <= 0 lets it through, and infinity
    // counts as positive. Both need a check for finite values beside the one for sign.
    for (const double u : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        KyTest::UseCalibration(u);
        EXPECT_EQ(RunOn(program, picture, owner.manager), 0) << u;
    }
    EXPECT_EQ(picture.bytes, before);
    EXPECT_EQ(owner.manager.GetObjectsCount(), 0);

    KyTest::UseCalibration(1.0);
    // The same program, picture and manager now succeed, which shows that the calibration alone
    // caused the refusals and that they left no state behind.
    EXPECT_EQ(RunOn(program, picture, owner.manager), 1);
    EXPECT_EQ(owner.manager.GetObjectsCount(), 1);
}

TEST(EngineProgramCastironTest, SettingsStartAtTheirDefaults)
{
    CEngineProgramCastiron program;
    EXPECT_EQ(program.IsFillHoles(), 1);
    EXPECT_EQ(program.Is8Neighbors(), 0);
    EXPECT_EQ(program.GetMinObjectSize(), 10);
    EXPECT_EQ(program.GetStandard(), 0);
    EXPECT_EQ(program.IsRangeEasyModeBright(), 0);
    ASSERT_EQ(program.GetFormColorArray()->size(), 8u);
    // The green of orange is 165 / 255 as a float, the same colour that the group reports as
    // 0x00A5FF.
    const D3DCOLORVALUE orange{1.0f, 0.647058845f, 0.0f, 1.0f};
    EXPECT_EQ((*program.GetFormColorArray())[1], orange);
    // A made-up address that serves purely as a key for the animation step. It must not be
    // dereferenced, as there is no widget behind it.
    QWidget* view = reinterpret_cast<QWidget*>(0x10);
    EXPECT_EQ(program.GetSelectedObjAnimateStep(view), 0);
    program.SetSelectedObjAnimateStep(view, 300);
    program.SetStandard(4);
    // The copy has to carry the steps stored per view as well as the plain settings.
    const CEngineProgramCastiron copy(program);
    EXPECT_EQ(copy.GetSelectedObjAnimateStep(view), 300);
    EXPECT_EQ(copy.GetStandard(), 4);
}

TEST(EngineProgramCastironTest, TheArchiveHoldsTheFiveSettingsAndTheColours)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    // Clears what an earlier test may have left, so the file compared below can only come from
    // this write, which also has to cope with the folder being absent.
    fs::remove_all(appData / "Program");
    CEngineProgramCastiron program;
    // Each of the five settings is moved off its default, so a field that is not written or not
    // read back shows up below. The ninth colour shows that the real number of colours is stored,
    // not a fixed eight.
    program.SetFillHoles(0);
    program.Set8Neighbors(1);
    program.SetMinOjbectSize(25);
    program.SetRangeEasyModeBright(1);
    program.SetStandard(3);
    program.GetFormColorArray()->push_back({0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(program.WriteProperty(nullptr), 1);

    std::string expected = "22 serialization::archive 12 0 1 0 1 25 1 3 0 0 0 0 9 0 "
                           "0 0 1.00000000e+000 0.00000000e+000 0.00000000e+000 1.00000000e+000 "
                           "1.00000000e+000 6.47058845e-001 0.00000000e+000 1.00000000e+000 "
                           "1.00000000e+000 1.00000000e+000 0.00000000e+000 1.00000000e+000 "
                           "0.00000000e+000 5.01960814e-001 0.00000000e+000 1.00000000e+000 "
                           "0.00000000e+000 0.00000000e+000 1.00000000e+000 1.00000000e+000 "
                           "0.00000000e+000 0.00000000e+000 5.01960814e-001 1.00000000e+000 "
                           "1.00000000e+000 0.00000000e+000 1.00000000e+000 1.00000000e+000 "
                           "9.80392158e-001 5.01960814e-001 4.47058827e-001 1.00000000e+000 "
                           "2.50000000e-001 5.00000000e-001 7.50000000e-001 1.00000000e+000\r\n";
    EXPECT_EQ(KyTest::ReadFile(appData / "Program" / "Castiron"), expected);

    // Starts from the defaults, so the values checked below can only come from the file.
    CEngineProgramCastiron read;
    EXPECT_EQ(read.ReadProperty(nullptr), 1);
    EXPECT_EQ(read.IsFillHoles(), 0);
    EXPECT_EQ(read.Is8Neighbors(), 1);
    EXPECT_EQ(read.GetMinObjectSize(), 25);
    EXPECT_EQ(read.IsRangeEasyModeBright(), 1);
    EXPECT_EQ(read.GetStandard(), 3);
    EXPECT_EQ(*read.GetFormColorArray(), *program.GetFormColorArray());

    // Seven colours are too few: the defaults come back.
    program.GetFormColorArray()->resize(7);
    // Writing accepts the short array; it is reading that turns it down. The reader still holds
    // fill 0 and standard 3 from the file before, so the return to 1 and 0 is a visible change.
    EXPECT_EQ(program.WriteProperty(L"Short"), 1);
    EXPECT_EQ(read.ReadProperty(L"Short"), 1);
    EXPECT_EQ(read.IsFillHoles(), 1);
    EXPECT_EQ(read.GetStandard(), 0);
    EXPECT_EQ(read.GetFormColorArray()->size(), 8u);

    // A version 0 record holds no field: what the program holds stays.
    KyTest::WriteFile(appData / "Old", "22 serialization::archive 12 0 0\r\n");
    // 4 differs from the default of 0, so keeping the value can be told apart from restoring the
    // defaults.
    read.SetStandard(4);
    EXPECT_EQ(read.ReadProperty(L"Old"), 1);
    EXPECT_EQ(read.GetStandard(), 4);
    // A damaged one restores the defaults.
    KyTest::WriteFile(appData / "Damaged", expected.substr(0, expected.size() / 2));
    // The cut falls among the colours, after the settings, so standard 3 is still readable in the
    // file. The result of 0 shows that a partly read record is not kept, and the return value
    // stays 1, so a caller cannot detect the damage from it.
    EXPECT_EQ(read.ReadProperty(L"Damaged"), 1);
    EXPECT_EQ(read.GetStandard(), 0);
}
