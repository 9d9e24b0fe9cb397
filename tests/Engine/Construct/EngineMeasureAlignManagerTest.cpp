// The alignment manager reached through the constructed-measurement manager:
// the records it stores for the view, the key alignment's inquiry, and the
// selections it refuses.

#include "Engine/Construct/EngineMeasureAlignManager.h"

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Foundation/EngineAlignmentDataManager.h"
#include "tests/Engine/Construct/CombineManagerTestSupport.h"
#include "tests/Engine/Construct/CombineTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using CombineManagerTest::Calibrate;
using CombineManagerTest::WithModal;
using CombineTest::Near;
using CombineTest::Owned;
using CombineTest::P;

namespace {

// Each test drives the combine manager and then reads the alignment records kept under the address
// of view. The records live outside the fixture, in the object that EngineAlignmentDataManager()
// returns.
class AlignManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EngineApplicationManager()->SetSolutionName(L"Tolm", L"Corvane");
        // In live video the expected records have y negated: a point at (10, 20) becomes a centre
        // at (10, -20).
        manager.SetLiveVideoView(1);
    }
    // The next fixture's view may get the same address, so records left behind would be counted as
    // its own.
    void TearDown() override { EngineAlignmentDataManager()->RemoveMap(&view); }

    // Creates the alignment; the number of records the view has afterwards.
    int Align(Owned& selection, CEngineMeasureCombineOption option)
    {
        // An alignment hands back no drawn object; its whole effect is the record stored for the
        // view, which is why the count is what Align returns.
        std::vector<CEngineDrawObjectBase*> created;
        manager.CreateCombineObject(selection.sources, option, &view, created);
        EXPECT_TRUE(created.empty());
        return EngineAlignmentDataManager()->GetAlignementCount(&view);
    }
    CEngineAlignmentData Current() { return EngineAlignmentDataManager()->GetCurrentAlignmentData(&view); }

    CEngineMeasureCombineManager manager;
    // Only its address matters, as the key of the records; the value is not read.
    int view = 0;
};

// The points lie 100 apart on a level line, so the direction from the first to the second is along
// x.
Owned TwoPoints()
{
    Owned owned;
    owned.Add(CombineTest::Point(10, 20));
    owned.Add(CombineTest::Point(110, 20));
    return owned;
}

TEST_F(AlignManagerTest, AxesFromTwoPointsInLiveVideo)
{
    struct Case
    {
        int code;
        double angle;
    };
    // The two codes share one view, so the second runs on top of the first one's record and must
    // still give the same centre. A level direction is expected as 360, not 0, and for 11003 as
    // 270, which is 90 less.
    for (const Case c : {Case{11002, 360.0}, Case{11003, 270.0}}) {
        SCOPED_TRACE(c.code);
        Owned selection = TwoPoints();
        const int before = EngineAlignmentDataManager()->GetAlignementCount(&view);
        EXPECT_EQ(Align(selection, CombineTest::Option(c.code, 0)), before + 1);
        const CEngineAlignmentData record = Current();
        EXPECT_TRUE(Near(record.GetCenter(), P(10, -20, 0)));
        EXPECT_TRUE(Near(record.GetRotatePivot(), P(10, -20, 0)));
        EXPECT_NEAR(record.GetAngle(), c.angle, 1e-9);
        // A new record becomes the current one. Indices count from 0, so with one record before,
        // the new one has index 1.
        EXPECT_EQ(EngineAlignmentDataManager()->GetCurrentAlignment(&view), before);
    }
}

TEST_F(AlignManagerTest, AxisOfALineAndOfARectangle)
{
    Owned line;
    line.Add(CombineTest::Line(P(0, 0), P(0, 50)));
    ASSERT_EQ(Align(line, CombineTest::Option(11002, 0)), 1);
    // Live video turns y: the line runs from (0, 0) down to (0, -50), or back.
    const double angle = Current().GetAngle();
    EXPECT_TRUE(std::fabs(angle - 270.0) < 1e-9 || std::fabs(angle - 90.0) < 1e-9) << angle;

    // The rectangle's centre to the middle of its first end side.
    Owned rectangle;
    rectangle.Add(CombineTest::Rectangle(100, 100, 110, 106));
    // The count is 2 because the line's record is still stored for the view.
    ASSERT_EQ(Align(rectangle, CombineTest::Option(11002, 0)), 2);
    EXPECT_TRUE(Near(Current().GetCenter(), P(105, -103, 0), 1e-9));
    EXPECT_NEAR(Current().GetAngle(), 360.0, 1e-9);
}

TEST_F(AlignManagerTest, MovesAndRotationFromACircle)
{
    struct Case
    {
        int code;
        CKyPoint3D reference;
        double angle;
    };
    // With the circle's centre at (30, -40) after the sign change, 11001 takes both coordinates,
    // 11004 only y and 11005 only x. 11006 leaves the origin and turns the axis towards the
    // centre: 360 - atan(40 / 30) = 360 - 53.13 = 306.87.
    const Case cases[] = {
        {11001, P(30, -40, 0), 0.0},
        {11004, P(0, -40, 0), 0.0},
        {11005, P(30, 0, 0), 0.0},
        {11006, P(0, 0, 0), 306.87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case must start without a record, because a move builds on the current alignment
        // and would otherwise keep a coordinate of the case before.
        EngineAlignmentDataManager()->RemoveMap(&view);
        Owned circle;
        circle.Add(CombineTest::Circle(P(30, 40), 10));
        ASSERT_EQ(Align(circle, CombineTest::Option(c.code, 0)), 1);
        EXPECT_TRUE(Near(Current().GetCenter(), c.reference, 1e-9));
        // The tolerance is wide because 306.87 is rounded to two decimals.
        EXPECT_NEAR(Current().GetAngle(), c.angle, 0.005);
        EXPECT_TRUE(Near(Current().GetRotatePivot(), P(0, 0, 0)));
    }
}

TEST_F(AlignManagerTest, MovesKeepTheOriginAlongATurnedAxis)
{
    // Axes turned by 90 degrees about (0, 0), origin at (5, 0): the X axis is
    // the upright line x = 5. Moved in parallel through the point it becomes
    // x = 20, and the origin keeps its place along it (y = 0).
    CEngineAlignmentData record;
    record.SetCenter(P(5, 0));
    record.SetAngle(90.0);
    EngineAlignmentDataManager()->AddAlignment(&view, record, 1);
    manager.SetLiveVideoView(0);
    Owned point;
    point.Add(CombineTest::Point(20, 30));
    // The same code changed y for the unturned axes of the circle test. Here the axis is upright,
    // so the move across it changes x, and the point's 30 along the axis has no effect.
    ASSERT_EQ(Align(point, CombineTest::Option(11004, 0)), 2);
    EXPECT_TRUE(Near(Current().GetCenter(), P(20, 0, 0), 1e-9));
    EXPECT_DOUBLE_EQ(Current().GetAngle(), 90.0);
}

TEST_F(AlignManagerTest, SelectionsNotOfferedAndAxesOfNoDirectionStoreNothing)
{
    struct Case
    {
        const char* name;
        int code;
        // A function that builds the selection, since the table is const and Align needs an Owned
        // it may modify.
        std::function<Owned()> selection;
    };
    const Case cases[] = {
        {"origin without selection", 11001, [] { return Owned{}; }},
        {"x move without selection", 11004, [] { return Owned{}; }},
        {"rotate on a line", 11006, [] { Owned o; o.Add(CombineTest::Line(P(0, 0), P(9, 9))); return o; }},
        {"axis without selection", 11002, [] { return Owned{}; }},
        {"axis of three points", 11003, [] {
             Owned o;
             for (int i = 0; i < 3; ++i)
                 o.Add(CombineTest::Point(i, i));
             return o;
         }},
        {"axis of one spot", 11002, [] {
             Owned o;
             o.Add(CombineTest::Point(7, 7));
             // The points differ, but by only 1e-10, which must count as no direction.
             o.Add(CombineTest::Point(7, 7 + 1e-10));
             return o;
         }},
        {"key without its point", 11007, [] { return Owned{}; }},
        {"not an alignment", 12000, [] { return Owned{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned selection = c.selection();
        // All cases share one view, so a record stored by one of them would make the following
        // ones fail as well.
        EXPECT_EQ(Align(selection, CombineTest::Option(c.code, 0)), 0);
    }
}

TEST_F(AlignManagerTest, OffersOnlyInLiveVideo)
{
    Owned circle;
    circle.Add(CombineTest::Circle(P(30, 40), 10));
    CEngineMeasureAlignManager& aligns = manager.GetAlignManager();
    // Two default options stand in the list beforehand to show what happens to old content: with
    // live video off they stay, and with it on they are replaced, as 5 offers remain and not 7.
    std::vector<CEngineMeasureCombineOption> options(2);
    aligns.SetLiveVideoView(0);
    aligns.CanAlignObject(circle.sources, options);
    EXPECT_EQ(options.size(), 2u);  // untouched
    aligns.SetLiveVideoView(1);
    aligns.CanAlignObject(circle.sources, options);
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options.front().GetType(), 11001);
    // No dialog is answered here, so the inquiry for 11001 has to return by itself.
    EXPECT_EQ(aligns.InquiryAlignOption(options.front()), 1);
}

// The key dialog answered with X = 1 mm and an angle; its answer.
int AnswerKeyDialog(CEngineMeasureCombineManager& manager, CEngineMeasureCombineOption& option, bool accept,
                    int* shown = nullptr)
{
    // Neither of the answers the tests expect, so a call that sets nothing is noticed.
    int answer = -1;
    // The inquiry blocks while its dialog is open, and the entries are made from a timer
    // meanwhile. Both branches below must therefore close the dialog, or the call would not
    // return. The fields are filled before a cancel too, so that it is tested with complete
    // entries.
    const int seen = WithModal(
        [&](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), "8162");
            dialog->findChild<QLineEdit*>("8081")->setText("1");
            dialog->findChild<QLineEdit*>("8088")->setText("30");
            dialog->findChild<QComboBox*>("8087")->setCurrentIndex(2);
            if (accept)
                QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        },
        [&] { answer = manager.InquiryCombineOption(option); });
    if (shown)
        *shown = seen;
    return answer;
}

TEST_F(AlignManagerTest, KeyAlignmentConvertsWithTheNodeAtTheViewsImageSize)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        double x;
    };
    // 2 um per pixel calibrated at 1000 x 800; at 2000 x 1600 a pixel covers 1 um.
    const Case cases[] = {{"calibrated size", 1000, 800, 500.0}, {"no size", 0, 0, 500.0},
                          {"twice the size", 2000, 1600, 1000.0}};
    Calibrate(2.0, CEngineCalibrationManager::kMillimetre, 1000, 800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.SetImgWidth(c.width);
        manager.SetImgHeight(c.height);
        CEngineMeasureCombineOption option = CombineTest::Option(11007, 0);
        ASSERT_EQ(AnswerKeyDialog(manager, option, true), 1);
        ASSERT_EQ(option.GetPointArray()->GetCount(), 1);
        EXPECT_TRUE(Near((*option.GetPointArray())[0], P(c.x, 0, 0), 1e-9));
        EXPECT_DOUBLE_EQ(option.GetDoubleValue(), 30.0);
        // This alignment needs no selection, as its point and angle come from the option that the
        // dialog filled.
        Owned none;
        // The count is not checked, since the records of the three cases pile up; Current() reads
        // the newest.
        Align(none, option);
        EXPECT_TRUE(Near(Current().GetCenter(), P(c.x, 0, 0), 1e-9));
        EXPECT_DOUBLE_EQ(Current().GetAngle(), 30.0);
    }
}

TEST_F(AlignManagerTest, KeyAlignmentCancelledAnswersZero)
{
    Calibrate(2.0);
    CEngineMeasureCombineOption option = CombineTest::Option(11007, 0);
    EXPECT_EQ(AnswerKeyDialog(manager, option, false), 0);
}

TEST_F(AlignManagerTest, KeyAlignmentWithoutAUsableNodeAsksNothing)
{
    // No node at all in a fresh process, then one of no scale.
    for (double upp : {-1.0, 0.0}) {
        // The value -1 only marks the round that calibrates nothing. That round counts on no node
        // having been left in the shared store by earlier tests of the process.
        if (upp == 0.0)
            Calibrate(0.0);
        CEngineMeasureCombineOption option = CombineTest::Option(11007, 0);
        int shown = -1;
        EXPECT_EQ(AnswerKeyDialog(manager, option, true, &shown), 0);
        // A cancelled dialog answers 0 as well, so only the number of dialogs seen shows that none
        // was opened.
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(option.GetPointArray()->GetCount(), 0);
    }
}

} // namespace
