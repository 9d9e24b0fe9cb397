// What every constructed measurement of this engine shares, one row per kind:
// its settings at construction, its three bases, an empty selection, an
// option of another kind, and clones.

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Construct/EngineMeasureCombineObjectAngle.h"
#include "Engine/Construct/EngineMeasureCombineObjectArc.h"
#include "Engine/Construct/EngineMeasureCombineObjectCenterPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectCircle.h"
#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Construct/EngineMeasureCombineObjectEllipse.h"
#include "Engine/Construct/EngineMeasureCombineObjectCircularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectConcentricity.h"
#include "Engine/Construct/EngineMeasureCombineObjectFlatness.h"
#include "Engine/Construct/EngineMeasureCombineObjectIntersectionPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectLine.h"
#include "Engine/Construct/EngineMeasureCombineObjectParallelism.h"
#include "Engine/Construct/EngineMeasureCombineObjectPerpendicularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectStraightness.h"
#include "tests/Engine/Construct/CombineTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>

using CombineTest::Option;
using CombineTest::Options;
using CombineTest::P;
using CombineTest::Sources;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

// A kind's three sides, and sources from which it computes itself.
struct Made
{
    // The owner. The two pointers below lead into this same object and dangle once it is reset.
    std::unique_ptr<CEngineDrawObjectBase> object;
    CEngineMeasureObjectBase* measure = nullptr;
    CEngineMeasureCombineObjectBase* combine = nullptr;
};

// Makes one object and hands it out through three of its bases. The conversions happen here, where
// the full type is known; afterwards the tests work through the bases alone.
template <typename Kind> Made MakeKind()
{
    auto* kind = new Kind();
    return {std::unique_ptr<CEngineDrawObjectBase>(kind), kind, kind};
}

// What sets one kind apart in tests that are otherwise the same for each of them.
struct Row
{
    const char* name;
    int type;
    std::function<Made()> make;
    // This and the mask are what the first offer for the kind's selection has to carry.
    uint32_t variant;
    uint32_t mask;
};

// googletest finds this by its name and uses it to print the parameter of a failing test; without
// it the row would come out as raw bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// The functions are stored, not called, so each test makes its own objects, and only once the
// settings it depends on are in place.
const Row kRows[] = {
    {"CenterPoint", 10001, MakeKind<CEngineMeasureCombineObjectCenterPoint>, 1, 0},
    {"Distance", 10003, MakeKind<CEngineMeasureCombineObjectDistance>, 2, 1},
    {"Angle", 10004, MakeKind<CEngineMeasureCombineObjectAngle>, 1, 0},
    {"Circle", 10007, MakeKind<CEngineMeasureCombineObjectCircle>, 0, 0},
    {"Arc", 10008, MakeKind<CEngineMeasureCombineObjectArc>, 0, 0},
    {"Ellipse", 10009, MakeKind<CEngineMeasureCombineObjectEllipse>, 0, 0},
    {"IntersectionPoint", 10002, MakeKind<CEngineMeasureCombineObjectIntersectionPoint>, 1, 2},
    {"Line", 10006, MakeKind<CEngineMeasureCombineObjectLine>, 0, 0},
    {"Straightness", 10010, MakeKind<CEngineMeasureCombineObjectStraightness>, 0, 0},
    {"Circularity", 10011, MakeKind<CEngineMeasureCombineObjectCircularity>, 0, 0},
    {"Concentricity", 10012, MakeKind<CEngineMeasureCombineObjectConcentricity>, 0, 0},
    {"Parallelism", 10013, MakeKind<CEngineMeasureCombineObjectParallelism>, 0, 0},
    {"Perpendicularity", 10014, MakeKind<CEngineMeasureCombineObjectPerpendicularity>, 0, 0},
    {"Flatness", 10015, MakeKind<CEngineMeasureCombineObjectFlatness>, 0, 0},
};

// Sources every kind computes from: points on a circle; two crossing lines
// for the angle, the intersection point and the orientation tolerances; a
// line or circles through those points for the form tolerances.
struct Selection
{
    // Holds the shapes, while the list below has plain pointers to them in the same order.
    std::vector<std::unique_ptr<CEngineDrawObjectBase>> owned;
    Sources sources;

    explicit Selection(int type)
    {
        const std::vector<CKyPoint3D> ring = CombineTest::OnCircle(P(50.0, 40.0), 30.0, 6, 10.0, 50.0);
        // The two lines meet at a right angle at (10, 0), a point inside both of them.
        if (type == 10004 || type == 10002 || type == 10013 || type == 10014) {
            owned.push_back(CombineTest::Line(P(0.0, 0.0), P(20.0, 0.0)));
            owned.push_back(CombineTest::Line(P(10.0, -10.0), P(10.0, 10.0)));
        } else if (type == 10010) {
            owned.push_back(CombineTest::Through<CEngineMeasureObjectLine>(ring));
        } else if (type == 10011 || type == 10012) {
            owned.push_back(CombineTest::Through<CEngineMeasureObjectCircle>(ring));
            // The second circle's centre is 1 away from the first one's, at (51, 40) against (50,
            // 40), so the two are not quite concentric.
            if (type == 10012)
                owned.push_back(CombineTest::Circle(P(51.0, 40.0), 20.0));
        } else {
            // A distance takes exactly two sources and would be refused with six.
            const int count = type == 10003 ? 2 : 6;
            for (const CKyPoint3D& p : CombineTest::OnCircle(P(50.0, 40.0), 30.0, count, 10.0, 50.0))
                owned.push_back(CombineTest::Point(p.x, p.y));
        }
        // Done once at the end for whichever branch ran. The pointers lead to the shapes
        // themselves, so they do not depend on where the vector keeps its elements.
        for (const auto& object : owned)
            sources.push_back(object.get());
    }
};

// Runs each test once per row of the table, with a selection made for the row's type.
class CombineKinds : public testing::TestWithParam<Row>
{
protected:
    // A new object of the row's kind, computed from its selection with the first offer.
    Made Computed()
    {
        Made made = GetParam().make();
        Options options;
        made.combine->CanCombineObject(m_selection.sources, options);
        EXPECT_FALSE(options.empty());
        // The expectation above does not stop the method, so the first offer is read only if there
        // is one. A fatal assertion is not possible in a method that returns a value.
        if (!options.empty()) {
            EXPECT_EQ(made.combine->CalcCombineObject(m_selection.sources, options[0]), 1);
        }
        return made;
    }

    // Lives as long as the test, so a computed object can be given the same sources again.
    Selection m_selection{GetParam().type};
};

// The settings are changed before the object is made, because it takes them over in its
// constructor.
TEST_P(CombineKinds, NewObjectsTakeTheirKindsSettings)
{
    const Row& row = GetParam();
    CEngineApplicationManager& application = *EngineApplicationManager();
    CEngineMeasureResultProperties& results = MeasureTest::ResultProperties(row.type);
    // Both values are tried, so a kind that ignored the settings and used a fixed default would
    // fail in one of the passes.
    for (int shown : {0, 1}) {
        application.GetEngineDisplayPropertiesPtr()->SetShowObjectImageOnCreated(row.type, shown);
        // A separate switch from the one above: that one decides whether the object is visible,
        // this one whether its result is.
        results.SetShow(shown);
        Made made = row.make();
        EXPECT_EQ(made.object->GetType(), row.type);
        EXPECT_EQ(made.object->GetVisible(), shown);
        EXPECT_EQ(made.measure->IsVisibleResultValue(), shown);
        EXPECT_EQ(made.measure->GetDefaultResultType(), 0);
        EXPECT_EQ(made.measure->GetResultDisplayPtr()->GetParent(), made.object.get());
        // Equal to an option built without arguments: a new object does not yet carry its own type
        // there.
        EXPECT_EQ(*made.combine->GetCombineOption(), CEngineMeasureCombineOption());
        EXPECT_EQ(made.object->GetPointCount(), 0);
        // Reached from the draw side as every manager reaches it.
        EXPECT_EQ(CEngineMeasureCombineManager::GetMeasureObjectBase(made.object.get()), made.measure);
        EXPECT_EQ(dynamic_cast<CEngineMeasureCombineObjectBase*>(made.object.get()), made.combine);
    }
}

// Also checks that a refusal leaves alone the offers already in the list, as several kinds may be
// asked with the same one.
TEST_P(CombineKinds, AnEmptySelectionIsOfferedNothing)
{
    Made made = GetParam().make();
    Sources none;
    // An offer of a type that is not in the table, so that it can be recognised afterwards.
    Options options{Option(11007, 0)};
    EXPECT_EQ(made.combine->CanCombineObject(none, options), 0);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].GetType(), 11007);
}

// Goes the way from the question to the result: one object is asked for offers, and a second one
// computes from the first of them.
TEST_P(CombineKinds, SelectionIsOfferedTheKindAndComputesFromTheOffer)
{
    const Row& row = GetParam();
    Made made = row.make();
    Selection selection(row.type);
    Options options;
    EXPECT_EQ(made.combine->CanCombineObject(selection.sources, options), 1);
    // Stops the test, since the lines below read the first offer.
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(options[0].GetType(), row.type);
    EXPECT_EQ(options[0].GetOption(), row.variant);
    EXPECT_EQ(options[0].GetObjectsTypeCombine(), row.mask);
    // The prototype is not changed by being asked.
    EXPECT_EQ(made.object->GetPointCount(), 0);
    EXPECT_EQ(made.measure->GetResultsCounts(), 0);

    // A separate object, so the result depends on the offer and the sources and not on anything
    // the prototype kept.
    Made computed = row.make();
    EXPECT_EQ(computed.combine->CalcCombineObject(selection.sources, options[0]), 1);
    EXPECT_EQ(computed.object->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    EXPECT_GT(computed.object->GetPointCount(), 0);
    EXPECT_GT(computed.measure->GetResultsCounts(), 0);
    // Every kind but the centre and intersection points keeps the option it
    // was computed with.
    if (row.type != 10001 && row.type != 10002) {
        EXPECT_EQ(computed.combine->GetCombineOption()->GetType(), row.type);
        EXPECT_EQ(computed.combine->GetCombineOption()->GetOption(), row.variant);
    }
}

// Computes once, notes the state, then calculates with an option of the wrong type and compares.
TEST_P(CombineKinds, AnOptionOfAnotherKindChangesNothing)
{
    const Row& row = GetParam();
    Made made = Computed();
    const std::vector<int> results = TypesOf(*made.measure);
    const int points = made.object->GetPointCount();
    const CKyPoint3D first = CombineTest::PointOf(*made.object, 0);
    const CEngineMeasureCombineOption kept = *made.combine->GetCombineOption();

    // Picks a type that differs from the row's own: the angle for the other kinds, the distance
    // for the angle.
    CEngineMeasureCombineOption other = Option(row.type == 10004 ? 10003 : 10004, 1);
    // The centre point neither compares nor keeps its option: it computes again.
    EXPECT_EQ(made.combine->CalcCombineObject(m_selection.sources, other), row.type == 10001 ? 1 : 0);
    EXPECT_EQ(made.object->GetPointCount(), points);
    // Holds for the centre point as well: it computes again from the same sources and arrives at
    // the same place.
    EXPECT_TRUE(CombineTest::Near(CombineTest::PointOf(*made.object, 0), first));
    EXPECT_EQ(TypesOf(*made.measure), results);
    EXPECT_EQ(*made.combine->GetCombineOption(), kept);
}

// A clone has to be complete in itself, as its source may be destroyed while it lives on.
TEST_P(CombineKinds, ClonesCarryPointsResultsAndOptionUnderTheirOwnIdentity)
{
    const Row& row = GetParam();
    Made made = Computed();
    // Set by hand after the calculation, so finding it in the clone shows that the option was
    // copied as it stood, not computed again.
    made.combine->GetCombineOption()->SetDoubleValue(7.5);

    // With 1 the new object is a copy with its contents; with 0, further down, it is an empty one
    // of the same class. The caller owns either.
    std::unique_ptr<CEngineDrawObjectBase> clone(made.object->AllocateObject(1));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(typeid(*clone), typeid(*made.object));
    EXPECT_EQ(clone->GetType(), row.type);
    EXPECT_NE(clone->GetUUID(), made.object->GetUUID());
    EXPECT_EQ(*clone->GetPoints(), *made.object->GetPoints());
    CEngineMeasureObjectBase* measure = CEngineMeasureCombineManager::GetMeasureObjectBase(clone.get());
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(TypesOf(*measure), TypesOf(*made.measure));
    CEngineMeasureValueSet value;
    // Goes through the results by index until there are no more.
    for (int i = 0; measure->GetResultValueIndex(i, value); ++i) {
        // The copied results have to name the clone as their owner. One that still named the
        // source would point to a destroyed object once that is gone.
        EXPECT_EQ(value.GetOwnerObject(), clone.get());
        EXPECT_EQ(Raw(*measure, value.GetResultType()), Raw(*made.measure, value.GetResultType()));
    }
    auto* combine = dynamic_cast<CEngineMeasureCombineObjectBase*>(clone.get());
    ASSERT_NE(combine, nullptr);
    EXPECT_EQ(*combine->GetCombineOption(), *made.combine->GetCombineOption());

    // The source goes; the clone keeps what it copied.
    made.object.reset();
    EXPECT_EQ(combine->GetCombineOption()->GetDoubleValue(), 7.5);
    EXPECT_GT(measure->GetResultsCounts(), 0);

    // Made from the clone, to show that a copy can in turn produce new objects of its class.
    std::unique_ptr<CEngineDrawObjectBase> fresh(clone->AllocateObject(0));
    EXPECT_EQ(typeid(*fresh), typeid(*clone));
    EXPECT_EQ(fresh->GetPointCount(), 0);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(EngineMeasureCombineObjectsTest, CombineKinds, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
