// The alignment objects: their state, the draw-side operations that do
// nothing, and which kinds each selection is offered, asked in the order of
// the alignment manager.

#include "Engine/Construct/EngineMeasureAlignObject.h"

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using CombineTest::Options;
using CombineTest::P;
using CombineTest::Sources;
using KyTest::ExpectSlotsInOrder;
using KyTest::VirtualSlot;

namespace {

// The seven kinds as the alignment manager holds and asks them.
struct Kinds
{
    // The objects are held by value, so the pointers from InOrder and Drawn are valid only as long
    // as this struct lives.
    CEngineMeasureAlignObjectXY xy;
    CEngineMeasureAlignObjectXAxis xAxis;
    CEngineMeasureAlignObjectYAxis yAxis;
    CEngineMeasureAlignObjectXMove xMove;
    CEngineMeasureAlignObjectYMove yMove;
    CEngineMeasureAlignObjectXRotate xRotate;
    CEngineMeasureAlignObjectKey key;

    // The order matters: offers are appended in the order of asking, and the expected lists below
    // are compared element by element.
    std::vector<CEngineMeasureAlignObjectBase*> InOrder()
    {
        return {&xy, &xAxis, &yAxis, &xMove, &yMove, &xRotate, &key};
    }
    // The same objects in the same order as InOrder, through their drawing base, so one index
    // picks the same object from both lists.
    std::vector<CEngineDrawObjectBase*> Drawn() { return {&xy, &xAxis, &yAxis, &xMove, &yMove, &xRotate, &key}; }

    // The offered types for a selection.
    std::vector<int> Offered(Sources sources)
    {
        Options options;
        for (CEngineMeasureAlignObjectBase* kind : InOrder()) {
            const std::size_t before = options.size();
            const int accepted = kind->CanAlignObject(sources, options);
            // A kind that accepts adds exactly one offer and one that refuses adds none. Had the
            // list shrunk, the unsigned difference would wrap to a huge number and fail too.
            EXPECT_EQ(options.size() - before, accepted ? 1u : 0u);
        }
        std::vector<int> types;
        for (const CEngineMeasureCombineOption& option : options) {
            // An offer carries nothing but its type; variant, mask, points and value must all be
            // at zero.
            EXPECT_EQ(option.GetOption(), 0u);
            EXPECT_EQ(option.GetObjectsTypeCombine(), 0u);
            EXPECT_EQ(option.GetPointArray()->GetCount(), 0);
            EXPECT_EQ(option.GetDoubleValue(), 0.0);
            types.push_back(option.GetType());
        }
        return types;
    }
};

// The types make up the selection, in order; offered holds the types expected back.
struct SelectionCase
{
    const char* name;
    std::vector<int> types;
    std::vector<int> offered;
};

// Offered when the selection gives one point: the kinds that move the origin or turn towards it,
// but neither of the axis kinds 11002 and 11003.
const std::vector<int> kCentre = {11001, 11004, 11005, 11006, 11007};
// Offered when the selection gives a direction, by one line or by two points.
const std::vector<int> kAxis = {11002, 11003, 11007};
// A rectangle gives both a direction and a centre, so it gets the union of the two lists above.
const std::vector<int> kAll = {11001, 11002, 11003, 11004, 11005, 11006, 11007};
// 11007 stands in all four lists because it asks nothing of the selection, not even that there is
// one.
const std::vector<int> kKeyOnly = {11007};

TEST(EngineMeasureAlignObjectTest, SelectionsAreOfferedTheirKindsInTheManagersOrder)
{
    const SelectionCase cases[] = {
        {"nothing", {}, kKeyOnly},
        {"three lines", {1002, 1002, 1002}, kKeyOnly},
        {"measured line", {1002}, kAxis},
        {"constructed line", {10006}, kAxis},
        {"rectangle, a line and a centre", {1007}, kAll},
        {"measured circle", {1003}, kCentre},
        {"measured arc", {1008}, kCentre},
        {"measured ellipse", {1004}, kCentre},
        {"constructed circle", {10007}, kCentre},
        {"constructed arc", {10008}, kCentre},
        {"constructed ellipse", {10009}, kCentre},
        {"polyline", {1005}, kCentre},
        {"polygon", {1006}, kCentre},
        {"measured point", {1001}, kCentre},
        {"centre point", {10001}, kCentre},
        {"intersection point", {10002}, kCentre},
        {"segment point", {10005}, kCentre},
        {"two measured points", {1001, 1001}, kAxis},
        {"two constructed points", {10001, 10005}, kAxis},
        {"intersection and measured point", {10002, 1001}, kAxis},
        {"point and circle", {1001, 1003}, kKeyOnly},
        {"point and line", {1001, 1002}, kKeyOnly},
        {"two lines", {1002, 10006}, kKeyOnly},
        {"distance", {10003}, kKeyOnly},
        {"angle", {10004}, kKeyOnly},
        {"straightness", {10010}, kKeyOnly},
        {"circularity", {10011}, kKeyOnly},
        {"concentricity", {10012}, kKeyOnly},
        {"parallelism", {10013}, kKeyOnly},
        {"perpendicularity", {10014}, kKeyOnly},
        {"flatness", {10015}, kKeyOnly},
        {"plain drawn line", {2}, kKeyOnly},
        {"alignment object", {11001}, kKeyOnly},
        {"two distances", {10003, 10003}, kKeyOnly},
    };
    // Both the selection and the kinds are made afresh for each case, so no case can depend on
    // what an earlier one left in them. The selection stays in a local variable because the
    // sources point into it.
    for (const SelectionCase& c : cases) {
        CombineTest::Owned owned = CombineTest::SelectionOf(c.types);
        Kinds kinds;
        EXPECT_EQ(kinds.Offered(owned.sources), c.offered) << c.name;
    }
}

TEST(EngineMeasureAlignObjectTest, OffersAreAppendedAfterThoseAlreadyThere)
{
    Kinds kinds;
    auto line = CombineTest::Line(P(0.0, 0.0), P(4.0, 0.0));
    Sources sources{line.get()};
    // Two foreign offers stand in the list first. The single kinds must add behind them, unlike
    // the alignment manager's own CanAlignObject, which replaces the list.
    Options options{CombineTest::Option(10004, 1), CombineTest::Option(10004, 2)};
    EXPECT_EQ(kinds.xAxis.CanAlignObject(sources, options), 1);
    // A single line gives no centre, so this kind refuses and the list stays at three entries.
    EXPECT_EQ(kinds.xy.CanAlignObject(sources, options), 0);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].GetType(), 10004);
    EXPECT_EQ(options[1].GetOption(), 2u);
    EXPECT_EQ(options[2].GetType(), 11002);
}

TEST(EngineMeasureAlignObjectTest, NewObjectsAreHiddenAndComputeNothing)
{
    Kinds kinds;
    // Must follow the order of InOrder and Drawn, as the loop compares by index.
    const std::vector<int> types = {11001, 11002, 11003, 11004, 11005, 11006, 11007};
    std::vector<CEngineDrawObjectBase*> drawn = kinds.Drawn();
    std::vector<CEngineMeasureAlignObjectBase*> aligned = kinds.InOrder();
    // One point serves as the source for all seven kinds, so a kind that changed it would also be
    // noticed in later rounds.
    auto point = CombineTest::Point(3.0, 4.0);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        CEngineDrawObjectBase& object = *drawn[i];
        EXPECT_EQ(object.GetType(), types[i]);
        EXPECT_EQ(object.GetVisible(), 0);
        CEngineMeasureObjectBase* measure = CEngineMeasureCombineManager::GetMeasureObjectBase(&object);
        // Fatal, because the pointer is dereferenced in the next lines.
        ASSERT_NE(measure, nullptr) << types[i];
        EXPECT_EQ(measure->IsVisibleResultValue(), 0);
        EXPECT_EQ(measure->GetResultDisplayPtr()->GetParent(), &object);
        EXPECT_EQ(*aligned[i]->GetAlignOption(), CEngineMeasureCombineOption());

        // Never drawn, never in view, never hit; complete without points.
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so the comparison below needs a known background.
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the image is compared; an image should not
            // be read while a painter is still active on it.
            QPainter painter(&image);
            CKyPoint3D at(5.0, 5.0, 0.0);
            // The point lies well inside the 40 x 40 image, so an object that drew it would leave
            // visible pixels.
            object.AddPoint(at);
            object.Draw(painter, 1.0, CKyPoint3D(), 0.0, 0);
            object.Draw(painter, 1.0, CKyPoint3D(), 0.0, 1);
        }
        EXPECT_EQ(image, [] {
            QImage black(40, 40, QImage::Format_ARGB32_Premultiplied);
            black.fill(Qt::black);
            return black;
        }());
        QSizeF size(40.0, 40.0);
        EXPECT_EQ(object.IsValidViewPort(size, 1.0, CKyPoint3D(), 0.0), 0);
        // The region surrounds the point added above, so a miss here is not just a matter of
        // distance.
        CKyPoint3DArray region = ShapeTest::Around(5.0, 5.0, 10.0);
        EXPECT_EQ(object.HitTest(region, 0), CEngineDrawObjectBase::kHitNone);
        EXPECT_EQ(object.IsValidMultiPoints(), 0);
        EXPECT_EQ(object.GetCompletionPoints(), 0);
        EXPECT_EQ(object.Completion(), 1);
        EXPECT_EQ(object.AllocateObject(0), nullptr);
        EXPECT_EQ(object.AllocateObject(1), nullptr);
        EXPECT_EQ(object.DXFExport(), nullptr);

        // The manager builds the alignment itself: the objects compute nothing.
        Sources sources{point.get()};
        CEngineMeasureCombineOption option = CombineTest::Option(types[i], 0);
        // A point in the option makes a clearing visible: with an empty option, CalcAlignObject
        // could reset it unnoticed.
        option.GetPointArray()->Add(P(1.0, 1.0));
        const CEngineMeasureCombineOption before = option;
        EXPECT_EQ(aligned[i]->CalcAlignObject(sources, option), 0);
        EXPECT_EQ(option, before);
        EXPECT_EQ(point->GetPointCount(), 1);
        // The object's own option must also stay at its default, so nothing of the one passed in
        // is kept.
        EXPECT_EQ(*aligned[i]->GetAlignOption(), CEngineMeasureCombineOption());
    }
}

TEST(EngineMeasureAlignObjectTest, OptionIsSetReturnedInPlaceAndCloned)
{
    CEngineMeasureAlignObjectKey key;
    CEngineMeasureCombineOption typed = CombineTest::Option(11007, 3, 5);
    typed.GetPointArray()->Add(P(100.0, 200.0));
    typed.SetDoubleValue(30.0);
    key.SetAlignOption(typed);
    // Changed after the call to show that the object holds a copy: it must still answer 30.
    typed.SetDoubleValue(0.0);
    CEngineMeasureCombineOption* held = key.GetAlignOption();
    EXPECT_EQ(held, key.GetAlignOption());
    EXPECT_EQ(held->GetDoubleValue(), 30.0);
    EXPECT_EQ(held->GetPointArray()->GetAt(0), P(100.0, 200.0));
    // Written through the returned pointer, so the change lands in the object itself, and the
    // clone below must see 4 rather than the original 3.
    held->SetOption(4);

    CEngineMeasureAlignObjectXY other;
    // The qualified name calls the base version directly, without virtual dispatch. It copies the
    // option, while the type of the target stays 11001.
    other.CEngineMeasureAlignObjectBase::CloneFrom(key);
    EXPECT_EQ(*other.GetAlignOption(), *key.GetAlignOption());
    EXPECT_EQ(other.GetAlignOption()->GetOption(), 4u);
    EXPECT_EQ(other.GetType(), 11001);
}

TEST(EngineMeasureAlignObjectTest, VirtualOperationsKeepTheirOrder)
{
    using A = CEngineMeasureAlignObjectBase;
    // Pins the order of the virtual operations of the alignment base, so moving one of them in the
    // class has to be a deliberate change made here too.
    ExpectSlotsInOrder({VirtualSlot(&A::CanAlignObject), VirtualSlot(&A::CalcAlignObject),
                        VirtualSlot(&A::SetAlignOption), VirtualSlot(&A::GetAlignOption),
                        VirtualSlot(&A::CloneFrom)});
    using C = CEngineMeasureCombineObjectBase;
    // The base of the constructed measurements has the matching five operations in the same
    // sequence, checked separately because it is a class of its own.
    ExpectSlotsInOrder({VirtualSlot(&C::CanCombineObject), VirtualSlot(&C::CalcCombineObject),
                        VirtualSlot(&C::SetCombineOption), VirtualSlot(&C::GetCombineOption),
                        VirtualSlot(&C::CloneFrom)});
}

} // namespace
