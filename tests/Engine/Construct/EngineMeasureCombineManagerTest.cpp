// The constructed-measurement manager on real measured shapes: what it
// offers, what it creates, its texts and icons, and the offset copy.

#include "Engine/Construct/EngineMeasureCombineManager.h"

#include "Engine/Construct/EngineMeasureCombineObjectAngle.h"
#include "Engine/Construct/EngineMeasureCombineObjectSegmentPoint.h"
#include "Engine/Foundation/EngineAlignmentDataManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "tests/Engine/Construct/CombineManagerTestSupport.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using CombineManagerTest::Calibrate;
using CombineManagerTest::Offer;
using CombineManagerTest::Offers;
using CombineTest::Near;
using CombineTest::Options;
using CombineTest::Owned;
using CombineTest::P;
using CombineTest::PointOf;

namespace {

// The created objects, deleted with the holder.
struct Created
{
    // CreateCombineObject adds plain pointers that the caller then owns. In the tests this holder
    // is declared after the manager, so the objects are deleted while the manager they point to as
    // parent still exists.
    std::vector<CEngineDrawObjectBase*> objects;
    ~Created()
    {
        for (CEngineDrawObjectBase* object : objects)
            delete object;
    }
};

Owned Points(std::initializer_list<CKyPoint3D> points)
{
    Owned owned;
    for (CKyPoint3D point : points)
        owned.Add(CombineTest::Point(point.x, point.y, point.z));
    return owned;
}

Owned CrossingLines()
{
    Owned owned;
    owned.Add(CombineTest::Line(P(0, 0), P(100, 0)));
    // Runs at slope 2 and meets the first line at (30, 0), so the crossing, distance and angle
    // constructions all apply to this selection.
    owned.Add(CombineTest::Line(P(10, -40), P(50, 40)));
    return owned;
}

Owned ParallelLines()
{
    Owned owned;
    owned.Add(CombineTest::Line(P(0, 0), P(100, 0)));
    owned.Add(CombineTest::Line(P(0, 20), P(100, 20)));
    return owned;
}

struct OfferCase
{
    // Also becomes the end of the generated test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    // A factory, because the table is built before the tests run and a selection owns its objects;
    // each test makes its own.
    std::function<Owned()> selection;
    bool live;
    bool calibrated;
    std::vector<Offer> offers;
};

// GoogleTest finds this function by argument lookup and prints the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const OfferCase& c, std::ostream* os)
{
    *os << c.name;
}

class OfferTable : public testing::TestWithParam<OfferCase>
{
};

TEST_P(OfferTable, ListsTheConstructionsInOrder)
{
    const OfferCase& c = GetParam();
    if (c.calibrated)
        Calibrate(2.0);
    Owned selection = c.selection();
    CEngineMeasureCombineManager manager;
    manager.SetLiveVideoView(c.live ? 1 : 0);
    Options options(3);  // emptied first
    manager.CanCombineObject(selection.sources, options);
    EXPECT_EQ(Offers(options), c.offers);
}

const auto threePoints = [] { return Points({P(1, 2), P(50, 9), P(20, 40)}); };
// Five points are what adds 10009 to the list below; with three it is missing.
const auto fivePoints = [] { return Points({P(0, 10), P(10, 0), P(20, 10), P(10, 20), P(3, 3)}); };
const auto twoPoints = [] { return Points({P(10, 20), P(110, 20)}); };

// Two flags act on the ends of the list. Live view puts codes from 11001 to 11007 in front,
// depending on the selection, and a calibration puts 11000 at the back, but just when something is
// selected. Parallel lines lose 10002 and 10006, which need a crossing, and offer the angle with
// bits 0 instead of 1 and 2. The last argument names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Selections, OfferTable,
    testing::Values(
        OfferCase{"ThreePoints", threePoints, false, false,
                  {{10006, 0}, {10007, 0}, {10008, 0}, {10001, 1}, {10015, 0}}},
        OfferCase{"ThreePointsLiveCalibrated", threePoints, true, true,
                  {{11007, 0}, {10006, 0}, {10007, 0}, {10008, 0}, {10001, 1}, {10015, 0}, {11000, 0}}},
        OfferCase{"FivePoints", fivePoints, false, false,
                  {{10006, 0}, {10007, 0}, {10008, 0}, {10009, 0}, {10001, 1}, {10015, 0}}},
        OfferCase{"TwoPointsLive", twoPoints, true, false,
                  {{11002, 0}, {11003, 0}, {11007, 0}, {10006, 0}, {10001, 1}, {10003, 2}, {10003, 1}}},
        OfferCase{"CrossingLines", CrossingLines, false, false,
                  {{10006, 1}, {10001, 1}, {10002, 1}, {10003, 2}, {10003, 8}, {10003, 4}, {10004, 1}, {10004, 2},
                   {10014, 0}, {10013, 0}}},
        OfferCase{"ParallelLinesCalibrated", ParallelLines, false, true,
                  {{10001, 1}, {10003, 2}, {10004, 0}, {10014, 0}, {10013, 0}, {11000, 0}}},
        OfferCase{"OneCircleLive", [] { Owned o; o.Add(CombineTest::Circle(P(30, 40), 10)); return o; }, true, false,
                  {{11001, 0}, {11004, 0}, {11005, 0}, {11006, 0}, {11007, 0}, {10001, 1}, {10005, 1}, {10005, 4}}},
        OfferCase{"NothingLiveCalibrated", [] { return Owned{}; }, true, true, {{11007, 0}}},
        OfferCase{"Nothing", [] { return Owned{}; }, false, true, {}},
        OfferCase{"ThreePointsInPixels", threePoints, false, false,
                  {{10006, 0}, {10007, 0}, {10008, 0}, {10001, 1}, {10015, 0}}}),
    [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST(EngineMeasureCombineManagerTest, PixelUnitOffersNoOffset)
{
    // A calibration with a scale of 2 exists, so the pixel unit alone is what keeps 11000 out.
    Calibrate(2.0, CEngineCalibrationManager::kPixel);
    Owned selection = threePoints();
    CEngineMeasureCombineManager manager;
    Options options;
    manager.CanCombineObject(selection.sources, options);
    EXPECT_EQ(Offers(options).back(), (Offer{10015, 0}));
}

TEST(EngineMeasureCombineManagerTest, LiveFlagAndImageSizeReachTheAlignmentManager)
{
    CEngineMeasureCombineManager manager;
    manager.SetLiveVideoView(1);
    manager.SetImgWidth(2000);
    manager.SetImgHeight(1600);
    EXPECT_EQ(manager.IsLiveVideoView(), 1);
    EXPECT_EQ(manager.GetAlignManager().IsLiveVideoView(), 1);
    EXPECT_EQ(manager.GetAlignManager().GetImgWidth(), 2000);
    EXPECT_EQ(manager.GetAlignManager().GetImgHeight(), 1600);
    // Through the object manager's table as a host calls them.
    CEngineObjectManager& base = manager;
    // Called through a base reference, the setters must still arrive at the alignment manager,
    // which works only if they override virtual functions.
    base.SetLiveVideoView(0);
    base.SetImgWidth(640);
    EXPECT_EQ(manager.GetAlignManager().IsLiveVideoView(), 0);
    EXPECT_EQ(manager.GetAlignManager().GetImgWidth(), 640);
    // The overrides take the object manager's slots.
    using M = CEngineMeasureCombineManager;
    using B = CEngineObjectManager;
    // Equal slots show that each function replaces the base entry and does not open a new one that
    // a call through the base table would miss.
    EXPECT_EQ(KyTest::VirtualSlot(&M::SetLiveVideoView), KyTest::VirtualSlot(&B::SetLiveVideoView));
    EXPECT_EQ(KyTest::VirtualSlot(&M::SetImgWidth), KyTest::VirtualSlot(&B::SetImgWidth));
    EXPECT_EQ(KyTest::VirtualSlot(&M::SetImgHeight), KyTest::VirtualSlot(&B::SetImgHeight));
    EXPECT_EQ(KyTest::VirtualSlot(&M::GetRenderType), KyTest::VirtualSlot(&B::GetRenderType));
}

struct TextCase
{
    int code;
    // The option bits, which pick a more exact text for codes 10003 to 10006. In the table a value
    // without a text of its own falls back to the general one, as 10006 does with 6.
    uint32_t bits;
    const char* name;
    int descriptionId;
    // Number of the picture, looked up apart from the strings: 8267 is a picture for 10006 and a
    // text for 11007.
    uint32_t icon;
};

TEST(EngineMeasureCombineManagerTest, NamesDescriptionsAndIconsFollowCodeAndBits)
{
    const TextCase cases[] = {
        {10001, 1, "중점", 8072, 8009},         {10002, 0, "교점", 8071, 8016},
        {10003, 2, "평균거리", 8067, 8019},     {10003, 8, "최대거리", 8068, 8018},
        {10003, 4, "최소거리", 8069, 8020},     {10003, 1, "Z축 거리", 8070, 8027},
        {10003, 0, "거리", 8066, 8019},         {10004, 1, "내각", 8063, 8015},
        {10004, 2, "외각", 8064, 8021},         {10004, 0, "각도", 8065, 8015},
        {10005, 1, "균등분할점", 8073, 8025},   {10005, 2, "위치분할점", 8074, 8024},
        {10005, 4, "위치분할점", 8074, 8024},   {10005, 0, "분할점", 8075, 8024},
        {10006, 1, "이등분선", 8269, 8267},     {10006, 6, "선", 8076, 8017},
        {10007, 0, "원", 8077, 8010},           {10008, 0, "호", 8078, 8008},
        {10009, 0, "타원", 8223, 8142},         {10010, 0, "진직도 공차", 8081, 8026},
        {10011, 0, "진원도 공차", 8079, 8011},  {10012, 0, "동심도 공차", 8080, 8012},
        {10013, 0, "평행도 공차", 8082, 8022},  {10014, 0, "직각도 공차", 8083, 8023},
        {10015, 0, "평면도 공차", 8084, 8014},  {11000, 0, "오프셋", 8247, 8154},
        {11001, 0, "XY 원점 정렬", 8234, 8151}, {11002, 0, "X축/XY 원점 정렬", 8236, 8148},
        {11003, 0, "Y축/XY 원점 정렬", 8238, 8152}, {11004, 0, "X축 평행 이동 정렬", 8241, 8149},
        {11005, 0, "Y축 평행 이동 정렬", 8243, 8153}, {11006, 0, "X축 회전 정렬", 8245, 8150},
        {11007, 0, "키입력 원점 정렬", 8267, 8266},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << "/" << c.bits);
        const CEngineMeasureCombineOption option = CombineTest::Option(c.code, c.bits);
        EXPECT_EQ(CEngineMeasureCombineManager::GetCombineObjectName(option), QString::fromUtf8(c.name).toStdWString());
        const std::wstring description = CEngineMeasureCombineManager::GetCombineObjectDescription(option);
        // Needed because two failed lookups could both be empty, and the comparison that follows
        // would then pass.
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(description, EngineResourceManager()->GetResourceString(c.descriptionId));
        EXPECT_EQ(CEngineMeasureCombineManager::GetCombineObjectUIResource(option), c.icon);
        // Every icon is a picture of the engine: 71 x 71 with alpha.
        const QImage icon = EngineResourceManager()->GetResourcePicture(static_cast<int>(c.icon));
        EXPECT_EQ(icon.size(), QSize(71, 71));
        EXPECT_TRUE(icon.hasAlphaChannel());
        // The corner pixel must be fully transparent; an alpha channel alone could also be present
        // in an opaque picture.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    }
    // Codes just outside the two ranges 10001 to 10015 and 11000 to 11007, together with 0 and -1.
    // They give empty texts and the largest 32-bit value as icon, not an exception.
    for (int unknown : {0, 10000, 10016, 10999, 11008, -1}) {
        const CEngineMeasureCombineOption option = CombineTest::Option(unknown, 0);
        EXPECT_EQ(CEngineMeasureCombineManager::GetCombineObjectName(option), L"");
        EXPECT_EQ(CEngineMeasureCombineManager::GetCombineObjectDescription(option), L"");
        EXPECT_EQ(CEngineMeasureCombineManager::GetCombineObjectUIResource(option), 0xFFFFFFFFu);
    }
    const QImage bin = EngineResourceManager()->GetResourcePicture(8013);
    EXPECT_EQ(bin.size(), QSize(71, 71));
}

TEST(EngineMeasureCombineManagerTest, DoubleAngleGivesInnerThenOuterAndReturnsBitsTwo)
{
    Owned selection = CrossingLines();
    CEngineMeasureCombineManager manager;
    // Bits 1 and 2 together, 3, ask for both angles in a single call.
    CEngineMeasureCombineOption option = CombineTest::Option(10004, 3);
    Created created;
    manager.CreateCombineObject(selection.sources, option, &manager, created.objects);
    ASSERT_EQ(created.objects.size(), 2u);
    // The option is changed by the call and ends with the bits of the last angle made. Used again
    // as it is, it would ask for the outer angle alone, so a caller must set the bits anew.
    EXPECT_EQ(option.GetOption(), 2u);
    const wchar_t* names[] = {L"내각", L"외각"};
    double values[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto* angle = dynamic_cast<CEngineMeasureCombineObjectAngle*>(created.objects[static_cast<std::size_t>(i)]);
        ASSERT_NE(angle, nullptr);
        EXPECT_EQ(angle->GetName(), QString::fromWCharArray(names[i]).toStdWString());
        EXPECT_EQ(angle->GetParentManager(), &manager);
        // Each angle keeps the single bit it was made with, 1 then 2, and not the 3 that was asked
        // for.
        EXPECT_EQ(angle->GetCombineOption()->GetOption(), static_cast<uint32_t>(i + 1));
        values[i] = MeasureTest::Raw(*angle, 7);
    }
    // Inner and outer angle complete each other to a full turn; the check below settles which of
    // them is the inner one.
    EXPECT_NEAR(values[0] + values[1], 360.0, 1e-9);
    EXPECT_LT(values[0], 180.0);
}

TEST(EngineMeasureCombineManagerTest, EvenDivisionGivesOneSingleVertexPointPerDivisionPoint)
{
    Owned selection;
    selection.Add(CombineTest::Line(P(0, 0), P(100, 0)));
    CEngineMeasureCombineManager manager;
    CEngineMeasureCombineOption option = CombineTest::Option(10005, 1);
    // Five points over a length of 100 lie 100 / 4 = 25 apart, both ends counted.
    option.SetDoubleValue(5);
    Created created;
    manager.CreateCombineObject(selection.sources, option, nullptr, created.objects);
    // Refers to the caller's option, which the call has filled with the division points. They
    // serve as the expected positions, in the same order as the objects.
    const CKyPoint3DArray& points = *option.GetPointArray();
    ASSERT_EQ(points.GetCount(), 5);
    ASSERT_EQ(created.objects.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        CEngineDrawObjectBase& point = *created.objects[static_cast<std::size_t>(j)];
        EXPECT_EQ(point.GetType(), 10005);
        EXPECT_EQ(point.GetPointCount(), 1);
        EXPECT_TRUE(Near(PointOf(point, 0), points[j]));
        EXPECT_EQ(point.GetName(), L"균등분할점");
        EXPECT_EQ(point.GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    }

    // By percent: the one calculated point.
    CEngineMeasureCombineOption percent = CombineTest::Option(10005, 2);
    percent.SetDoubleValue(25);
    Created one;
    manager.CreateCombineObject(selection.sources, percent, nullptr, one.objects);
    // No list of points in the option is involved here: the object calculated directly is the
    // result, at 0.25 * 100 = 25.
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_TRUE(Near(PointOf(*one.objects[0], 0), P(25, 0), 1e-9));
}

TEST(EngineMeasureCombineManagerTest, TangentsBecomeOneLinePerCalculatedPair)
{
    for (uint32_t side : {2u, 4u}) {
        SCOPED_TRACE(side);
        Owned selection;
        selection.Add(CombineTest::Circle(P(0, 0), 10));
        // The distance 50 exceeds the radii's sum 15, so inner and outer tangents both exist and
        // are offered together as bits 6.
        selection.Add(CombineTest::Circle(P(50, 0), 5));
        CEngineMeasureCombineManager manager;
        Options offered;
        manager.CanCombineObject(selection.sources, offered);
        ASSERT_FALSE(offered.empty());
        CEngineMeasureCombineOption option = offered.front();
        ASSERT_EQ(option.GetType(), 10006);
        ASSERT_EQ(option.GetObjectsTypeCombine(), 4u);
        ASSERT_EQ(option.GetOption(), 6u);
        // The offer combines both sides, and one of them is chosen before creating. Each side
        // gives two lines, so four touching points.
        option.SetOption(side);
        Created created;
        manager.CreateCombineObject(selection.sources, option, nullptr, created.objects);
        const CKyPoint3DArray& pairs = *option.GetPointArray();
        ASSERT_EQ(pairs.GetCount(), 4);
        ASSERT_EQ(created.objects.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            CEngineDrawObjectBase& line = *created.objects[static_cast<std::size_t>(i)];
            EXPECT_EQ(line.GetType(), 10006);
            // Line i is built from entries 2i and 2i + 1; wrongly paired points would join two
            // different tangents.
            EXPECT_TRUE(Near(PointOf(line, 0), pairs[2 * i]));
            EXPECT_TRUE(Near(PointOf(line, 1), pairs[2 * i + 1]));
            // Each touches the first circle.
            EXPECT_NEAR(std::hypot(pairs[2 * i].x, pairs[2 * i].y), 10.0, 1e-6);
        }
    }
}

TEST(EngineMeasureCombineManagerTest, IntersectionGivesOnePointObjectPerCrossing)
{
    Owned selection;
    selection.Add(CombineTest::Line(P(-50, 0), P(50, 0)));
    selection.Add(CombineTest::Circle(P(0, 0), 10));
    CEngineMeasureCombineManager manager;
    Options offered;
    manager.CanCombineObject(selection.sources, offered);
    // The test does not rely on where the intersection stands in the list, so it searches by type.
    const auto found = std::find_if(offered.begin(), offered.end(),
                                    [](const CEngineMeasureCombineOption& o) { return o.GetType() == 10002; });
    ASSERT_NE(found, offered.end());
    CEngineMeasureCombineOption option = *found;
    ASSERT_EQ(option.GetPointArray()->GetCount(), 2);
    // Copied before the call, because CreateCombineObject may rewrite the option it is given, as
    // the angle and tangent cases show.
    const CKyPoint3DArray crossings = *option.GetPointArray();
    Created created;
    manager.CreateCombineObject(selection.sources, option, nullptr, created.objects);
    ASSERT_EQ(created.objects.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(created.objects[static_cast<std::size_t>(i)]->GetPointCount(), 1);
        EXPECT_TRUE(Near(PointOf(*created.objects[static_cast<std::size_t>(i)], 0), crossings[i]));
    }
    // The crossings are (-10, 0) and (10, 0); the absolute value leaves their order open.
    EXPECT_NEAR(std::fabs(crossings[0].x), 10.0, 1e-9);

    // No candidates: nothing.
    CEngineMeasureCombineOption none = CombineTest::Option(10002, 0);
    Created nothing;
    // Crossings are not searched for again at this stage, so an option without points creates
    // nothing although the sources do intersect.
    manager.CreateCombineObject(selection.sources, none, nullptr, nothing.objects);
    EXPECT_TRUE(nothing.objects.empty());
}

TEST(EngineMeasureCombineManagerTest, SimpleConstructionsAreNamedAndOwnedOrDropped)
{
    CEngineMeasureCombineManager manager;
    Owned points = threePoints();
    CEngineMeasureCombineOption circle = CombineTest::Option(10007, 0);
    Created created;
    manager.CreateCombineObject(points.sources, circle, nullptr, created.objects);
    ASSERT_EQ(created.objects.size(), 1u);
    EXPECT_EQ(created.objects[0]->GetType(), 10007);
    EXPECT_EQ(created.objects[0]->GetName(), L"원");
    EXPECT_EQ(created.objects[0]->GetParentManager(), &manager);

    // Collinear points make no circle: nothing is returned.
    Owned collinear = Points({P(0, 0), P(10, 0), P(20, 0)});
    Created none;
    // A failed calculation is dropped silently: no exception and no half-made object in the list.
    manager.CreateCombineObject(collinear.sources, circle, nullptr, none.objects);
    EXPECT_TRUE(none.objects.empty());
}

// The offset copy of one measured point by d micrometres.
struct OffsetCase
{
    const char* name;
    bool live;
    double alignmentAngle;  // NaN: no alignment
    // The shift, in micrometres for x and y; z is added as it stands.
    CKyPoint3D d;
    CKyPoint3D expected;
};

TEST(EngineMeasureCombineManagerTest, OffsetCopyMovesInTheAlignedFrame)
{
    const double r = std::sqrt(3.0) / 2.0;
    // At 2 micrometres per pixel, (20, 10) becomes (10, 5) pixels and (100, 50) moves to (110,
    // 55). With 30 degrees the 10 pixels turn into 10 * cos 30 across and 5 upwards, giving y =
    // 45. In live video y counts the other way, so +20 moves from 50 to 40.
    const OffsetCase cases[] = {
        {"plain", false, std::nan(""), P(20, 10, 3), P(110, 55, 3)},
        {"aligned 30", false, 30.0, P(20, 0, 0), P(100 + 10 * r, 50 - 5, 0)},
        {"aligned within 1e-8", false, 1e-9, P(20, 0, 0), P(110, 50, 0)},
        {"live video", true, std::nan(""), P(0, 20, 0), P(100, 40, 0)},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Calibrate(2.0);
        CEngineMeasureCombineManager manager;
        manager.SetLiveVideoView(c.live ? 1 : 0);
        // Only the address matters: it is the key under which the alignment is stored and then
        // found by the call.
        int viewKey = 0;
        if (!std::isnan(c.alignmentAngle)) {
            CEngineAlignmentData record;
            record.SetAngle(c.alignmentAngle);
            // The pivot leaves no trace in the expected values, because a displacement is turned
            // and not a position.
            record.SetRotatePivot(P(10, 10));
            EngineAlignmentDataManager()->AddAlignment(&viewKey, record, 1);
        }
        Owned selection;
        auto& source = selection.Add(CombineTest::Point(100, 50));
        // Selected on purpose, so that the check for an unselected copy below means something.
        source.SetSelected(1);
        CEngineMeasureCombineOption option = CombineTest::Option(11000, 0);
        option.GetPointArray()->Add(c.d);
        Created created;
        manager.CreateCombineObject(selection.sources, option, &viewKey, created.objects);
        ASSERT_EQ(created.objects.size(), 1u);
        CEngineDrawObjectBase& copy = *created.objects[0];
        EXPECT_NE(&copy, &source);
        EXPECT_EQ(copy.GetType(), 1001);
        EXPECT_EQ(copy.GetParentManager(), &manager);
        EXPECT_EQ(copy.IsSelected(), 0);
        EXPECT_TRUE(Near(PointOf(copy, 0), c.expected, 1e-9));
        EXPECT_TRUE(Near(PointOf(source, 0), P(100, 50)));
        // The next round's key can have the same address, and an alignment left behind would then
        // turn its offset.
        EngineAlignmentDataManager()->RemoveMap(&viewKey);
    }
}

TEST(EngineMeasureCombineManagerTest, OffsetCopyWithoutVectorNodeOrScaleCreatesNothing)
{
    struct Case
    {
        const char* name;
        // Scale handed to Calibrate. 0 skips the call, and a negative value stands for a scale of
        // 0, since 0 itself is taken.
        double upp;  // 0: no node
        bool vector;
    };
    const Case cases[] = {
        // First, while the process has no calibration at all.
        {"no node", 0.0, true},
        {"no vector", 2.0, false},
        {"zero scale", -1.0, true},
        {"scale not a number", std::nan(""), true},
        {"infinite scale", INFINITY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.upp != 0.0)
            Calibrate(c.upp < 0 ? 0.0 : c.upp);
        // Makes sure the case really starts from the state it names; the test also stops here if a
        // calibration was made earlier in the process.
        ASSERT_EQ(EngineCalibrationManager()->GetCurrentCalibrationNode() != nullptr, c.upp != 0.0);
        CEngineMeasureCombineManager manager;
        Owned selection;
        selection.Add(CombineTest::Point(100, 50));
        CEngineMeasureCombineOption option = CombineTest::Option(11000, 0);
        if (c.vector)
            option.GetPointArray()->Add(P(20, 0));
        Created created;
        // Unusable input has to end in an empty list, not in an exception or a copy at an infinite
        // position.
        EXPECT_NO_THROW(manager.CreateCombineObject(selection.sources, option, nullptr, created.objects));
        EXPECT_TRUE(created.objects.empty());
    }
}

TEST(EngineMeasureCombineManagerTest, MeasureInterfaceOnlyForConstructedAndAlignmentKinds)
{
    // Plain measured kinds give null, so callers have to check the result before using it as a
    // measured object.
    for (int type : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 2}) {
        auto object = CombineTest::Selected(type);
        EXPECT_EQ(CEngineMeasureCombineManager::GetMeasureObjectBase(object.get()), nullptr) << type;
    }
    for (int type : {10001, 10003, 10004, 10007, 11001}) {
        auto object = CombineTest::Selected(type);
        EXPECT_NE(CEngineMeasureCombineManager::GetMeasureObjectBase(object.get()), nullptr) << type;
    }
}

} // namespace
