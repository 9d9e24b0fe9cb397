/*
 * Checks the behaviour that draw objects share through their base: identity, default state, vertex
 * editing, copying and display properties. The base is exercised through RecordingObject, and
 * CompletionCounter extends that to show when an edit leads to Completion. Most operations report
 * success as 1 and refusal as 0, so the tests check both the result and that a refused call
 * changed nothing. Display properties start from an object shared by the whole application, which
 * a test that alters it has to put back.
 */
#include "tests/Engine/Draw/DrawTestSupport.h"

#include "Engine/Foundation/EngineApplicationManager.h"

#include <gtest/gtest.h>

#include <set>

using namespace DrawTest;

namespace {

// Counts the completions the base asks for.
class CompletionCounter : public RecordingObject
{
public:
    int Completion() override
    {
        ++completions;
        // Forwards after counting, so the object still completes as a RecordingObject does.
        return RecordingObject::Completion();
    }
    int completions = 0;
};

CKyPoint3D P(double x, double y, double z = 0.0)
{
    return CKyPoint3D(x, y, z);
}

void AddPoints(CEngineDrawObjectBase& object, std::initializer_list<CKyPoint3D> points)
{
    // Each point is copied out of the list, whose elements are const, into a variable that
    // AddPoint can take as modifiable.
    for (CKyPoint3D p : points)
        object.AddPoint(p);
}

} // namespace

// Code that calls through the virtual table finds an operation by its position. Adding, removing
// or moving a virtual function in the base shifts the ones after it, so such a change has to be
// made knowingly, together with this list.
TEST(EngineDrawObjectBaseTest, VirtualOperationsKeepTheirTableOrder)
{
    using B = CEngineDrawObjectBase;
    // SetName has two overloads with a slot each; the casts say which one a member pointer refers
    // to.
    ExpectSlotsInOrder({
        VirtualSlot(&B::SetParentManager),
        VirtualSlot(&B::GetParentManager),
        VirtualSlot(&B::GetUUID),
        VirtualSlot(&B::GetUUIDtoString),
        VirtualSlot(&B::CreateUUID),
        VirtualSlot(&B::Draw),
        VirtualSlot(&B::IsValidViewPort),
        VirtualSlot(&B::GetType),
        VirtualSlot(&B::SetType),
        VirtualSlot(&B::GetName),
        VirtualSlot(static_cast<void (B::*)(const std::wstring&)>(&B::SetName)),
        VirtualSlot(static_cast<void (B::*)(const wchar_t*)>(&B::SetName)),
        VirtualSlot(&B::GetStatus),
        VirtualSlot(&B::SetStatus),
        VirtualSlot(&B::GetOptionalStatus),
        VirtualSlot(&B::SetOptionalStatus),
        VirtualSlot(&B::GetVisible),
        VirtualSlot(&B::SetVisible),
        VirtualSlot(&B::IsUpdated),
        VirtualSlot(&B::SetUpdated),
        VirtualSlot(&B::AddPoint),
        VirtualSlot(&B::GetPoint),
        VirtualSlot(&B::CopyPoints),
        VirtualSlot(&B::GetPoints),
        VirtualSlot(&B::SetPoint),
        VirtualSlot(&B::GetPointCount),
        VirtualSlot(&B::RemoveAllPoint),
        VirtualSlot(&B::RemoveAtPoint),
        VirtualSlot(&B::IsValidMultiPoints),
        VirtualSlot(&B::GetBoundRect),
        VirtualSlot(&B::HitTest),
        VirtualSlot(&B::SetSelected),
        VirtualSlot(&B::IsSelected),
        VirtualSlot(&B::SetMouseOvered),
        VirtualSlot(&B::IsMouseOvered),
        VirtualSlot(&B::SetMouseOveredPoint),
        VirtualSlot(&B::GetMouseOveredPoint),
        VirtualSlot(&B::OffsetPoint),
        VirtualSlot(&B::Completion),
        VirtualSlot(&B::GetCompletionPoints),
        VirtualSlot(&B::AllocateObject),
        VirtualSlot(&B::CloneFrom),
        VirtualSlot(&B::IsReportSended),
        VirtualSlot(&B::SetReportSended),
        VirtualSlot(&B::DXFExport),
    });
}

// The value -1 stands for no optional status and no vertex under the mouse, since 0 is a valid
// vertex index. Visibility is the one flag that starts at 1.
TEST(EngineDrawObjectBaseTest, AFreshObjectHasTheDefaults)
{
    RecordingObject object;
    EXPECT_EQ(object.GetParentManager(), nullptr);
    EXPECT_EQ(object.GetStatus(), 0);
    EXPECT_EQ(object.GetOptionalStatus(), -1);
    EXPECT_EQ(object.IsUpdated(), 0);
    EXPECT_EQ(object.IsSelected(), 0);
    EXPECT_EQ(object.IsMouseOvered(), 0);
    EXPECT_EQ(object.GetMouseOveredPoint(), -1);
    EXPECT_EQ(object.GetVisible(), 1);
    EXPECT_EQ(object.IsReportSended(), 0);
    EXPECT_EQ(object.GetPointCount(), 0);
    EXPECT_TRUE(object.GetName().empty());
    EXPECT_EQ(object.GetBoundRect(), CKyRect());
    EXPECT_EQ(object.DXFExport(), nullptr);
}

TEST(EngineDrawObjectBaseTest, IdentitiesAreRandomVersionFourUuids)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i) {
        RecordingObject object;
        const std::wstring text = object.GetUUIDtoString();
        // Thirty-two hex digits and four hyphens. The check is fatal because the lines below index
        // into the text.
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t at : {8u, 13u, 18u, 23u})
            EXPECT_EQ(text[at], L'-') << at;
        // The first digit of the third group holds the version.
        EXPECT_EQ(text[14], L'4');
        // The first digit of the fourth group holds the variant: its top two bits are 1 and 0,
        // which leaves 8, 9, a or b.
        EXPECT_NE(std::wstring(L"89ab").find(text[19]), std::wstring::npos);
        EXPECT_EQ(text.find_first_not_of(L"0123456789abcdef-"), std::wstring::npos);
        EXPECT_EQ(object.GetUUID().version(), boost::uuids::uuid::version_random_number_based);
        EXPECT_EQ(object.GetUUID().variant(), boost::uuids::uuid::variant_rfc_4122);
        seen.insert(text);
    }
    // A repeated identity would collapse in the set and make it smaller than the number of
    // objects.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(EngineDrawObjectBaseTest, CopiesKeepTheIdentityAndAllocatedTwinsGetTheirOwn)
{
    RecordingObject original;
    AddPoints(original, {P(1, 2, 3), P(4, 5, 6)});
    original.SetName(L"edge");
    original.SetStatus(1);
    original.SetOptionalStatus(3);
    original.SetSelected(1);
    original.SetVisible(0);
    original.SetReportSended(1);
    original.SetMouseOveredPoint(1);
    // Serves only as an address to compare; nothing here uses it as a real manager.
    int manager = 0;
    original.SetParentManager(&manager);

    const RecordingObject copy(original);
    EXPECT_EQ(copy.GetUUID(), original.GetUUID());
    RecordingObject assigned;
    // Assignment replaces the identity that the object got when it was constructed.
    assigned = original;
    EXPECT_EQ(assigned.GetUUID(), original.GetUUID());
    EXPECT_EQ(assigned.GetName(), L"edge");

    // With 1 the new object takes over points, name, flags and parent, but not the identity. With
    // 0, as further down, it starts without points and with status 0.
    std::unique_ptr<CEngineDrawObjectBase> twin(original.AllocateObject(1));
    EXPECT_NE(twin->GetUUID(), original.GetUUID());
    // Compares the contents of the two arrays, not their addresses.
    EXPECT_EQ(*twin->GetPoints(), *original.GetPoints());
    EXPECT_EQ(twin->GetName(), L"edge");
    EXPECT_EQ(twin->GetType(), original.GetType());
    EXPECT_EQ(twin->GetStatus(), 1);
    EXPECT_EQ(twin->GetOptionalStatus(), 3);
    EXPECT_EQ(twin->IsSelected(), 1);
    EXPECT_EQ(twin->GetVisible(), 0);
    EXPECT_EQ(twin->IsReportSended(), 1);
    EXPECT_EQ(twin->GetMouseOveredPoint(), 1);
    EXPECT_EQ(twin->GetParentManager(), &manager);

    std::unique_ptr<CEngineDrawObjectBase> fresh(original.AllocateObject(0));
    EXPECT_EQ(fresh->GetPointCount(), 0);
    EXPECT_EQ(fresh->GetStatus(), 0);
}

TEST(EngineDrawObjectBaseTest, VertexOperationsStayInsideThePoints)
{
    RecordingObject object;
    CKyPoint3D first = P(1, 1);
    EXPECT_EQ(object.AddPoint(first), 0);
    AddPoints(object, {P(2, 2), P(3, 3)});
    // A value no vertex has, so a refused GetPoint that still wrote to its output would show.
    CKyPoint3D out = P(-7, -7);
    CKyPoint3D replacement = P(9, 9);
    // One below the range, the count itself, and far above: valid indices run from 0 to 2.
    for (int index : {-1, 3, 100}) {
        EXPECT_EQ(object.GetPoint(index, out), 0) << index;
        EXPECT_EQ(out, P(-7, -7)) << index;
        EXPECT_EQ(object.SetPoint(index, replacement), 0) << index;
        EXPECT_EQ(object.RemoveAtPoint(index), 0) << index;
    }
    EXPECT_EQ(object.GetPointCount(), 3);
    EXPECT_EQ(object.SetPoint(1, replacement), 1);
    EXPECT_EQ(object.GetPoint(1, out), 1);
    EXPECT_EQ(out, P(9, 9));

    // The points are now (1, 1), (9, 9), (3, 3). Removing the last keeps the first two in order;
    // removing index 0 then moves (9, 9) down to the front.
    EXPECT_EQ(object.RemoveAtPoint(2), 1);
    ASSERT_EQ(object.GetPointCount(), 2);
    EXPECT_EQ((*object.GetPoints())[0], P(1, 1));
    EXPECT_EQ((*object.GetPoints())[1], P(9, 9));
    EXPECT_EQ(object.RemoveAtPoint(0), 1);
    EXPECT_EQ((*object.GetPoints())[0], P(9, 9));

    CKyPoint3DArray points;
    points.Add(P(5, 5));
    object.CopyPoints(points);
    EXPECT_EQ(*object.GetPoints(), points);
    object.RemoveAllPoint();
    EXPECT_EQ(object.GetPointCount(), 0);
}

// Index -1 moves every vertex and any other index moves just that one. Completion follows a move
// exactly once, even when -1 finds no vertices, but not when the index is past the end.
TEST(EngineDrawObjectBaseTest, OffsetPointMovesVerticesThenCompletes)
{
    struct Case
    {
        const char* name;
        int pointCount;
        int index;
        std::vector<CKyPoint3D> expected;
        int completions;
    };
    const CKyPoint3D delta = P(1, -2, 3);
    // Vertex i starts at (i, i, 0). In the first case vertex 1 goes from (1, 1, 0) by (1, -2, 3)
    // to (2, -1, 3) and its neighbours stay put.
    const Case cases[] = {
        {"one vertex", 3, 1, {P(0, 0), P(2, -1, 3), P(2, 2)}, 1},
        {"all vertices", 3, -1, {P(1, -2, 3), P(2, -1, 3), P(3, 0, 3)}, 1},
        {"past the last vertex", 3, 5, {P(0, 0), P(1, 1), P(2, 2)}, 0},
        {"index equal to the count", 3, 3, {P(0, 0), P(1, 1), P(2, 2)}, 0},
        {"all of no vertices", 0, -1, {}, 1},
    };
    for (const Case& c : cases) {
        CompletionCounter object;
        for (int i = 0; i < c.pointCount; ++i) {
            CKyPoint3D p = P(i, i);
            object.AddPoint(p);
        }
        CKyPoint3D d = delta;
        object.OffsetPoint(d, c.index);
        EXPECT_EQ(object.completions, c.completions) << c.name;
        // Fatal, so that the loop below can't index past the expected points.
        ASSERT_EQ(object.GetPointCount(), static_cast<int>(c.expected.size())) << c.name;
        for (int i = 0; i < object.GetPointCount(); ++i)
            EXPECT_EQ((*object.GetPoints())[i], c.expected[static_cast<std::size_t>(i)]) << c.name << " " << i;
    }
}

TEST(EngineDrawObjectBaseTest, DisplayPropertiesAreCopiedAtConstruction)
{
    CEngineDisplayProperties* shared = EngineApplicationManager()->GetEngineDisplayPropertiesPtr();
    // The properties are shared with other tests in the process, so they are saved here and
    // restored before the end. The checks in between are non-fatal, because an ASSERT would return
    // early and skip the restoring.
    const CEngineDisplayProperties saved = *shared;
    RecordingObject before;
    const D3DCOLORVALUE red{1.0f, 0.0f, 0.0f, 1.0f};
    shared->SetColorObjectLine(red);
    RecordingObject after;
    // An object made before the change keeps the old colour and one made after it has the new, so
    // the copy is taken in the constructor.
    EXPECT_NE(before.GetEngineDisplayPropertiesPtr()->GetColorObjectLine(), red);
    EXPECT_EQ(after.GetEngineDisplayPropertiesPtr()->GetColorObjectLine(), red);
    *shared = saved;
    // Restoring the shared properties doesn't reach into an existing object either.
    EXPECT_EQ(after.GetEngineDisplayPropertiesPtr()->GetColorObjectLine(), red);
}

TEST(EngineDrawObjectBaseTest, NamesAreCopied)
{
    RecordingObject object;
    std::wstring name = L"측정 1";
    object.SetName(name);
    // The caller's string can change or go away afterwards without affecting the object.
    name = L"changed";
    EXPECT_EQ(object.GetName(), L"측정 1");
    // The cast names the pointer overload, where null is accepted and leaves an empty name,
    // replacing the earlier one.
    object.SetName(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(object.GetName().empty());
}
