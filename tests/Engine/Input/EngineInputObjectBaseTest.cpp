// The input tool base: its table order, the do-nothing tool, the point
// interface and the data-update callback.

#include "tests/Engine/Input/InputTestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace {

using InputTest::SpyTool;
using KyTest::ExpectSlotsInOrder;
using KyTest::VirtualSlot;

// A tool that overrides nothing but its allocation.
class PlainTool : public CEngineInputObjectBase
{
public:
    // The argument is ignored and a new default tool comes back as a raw pointer, so the caller
    // owns the result.
    CEngineDrawObjectBase* AllocateObject(int) override { return new PlainTool(); }
};

// VirtualSlot gives the position of a virtual function in its class's table. The test first pins
// the operations the input tool takes over from the drawables, then the ones it adds behind them.
TEST(EngineInputObjectBaseTest, VirtualOperationsFollowTheDrawablesInTheirOrder)
{
    using B = CEngineInputObjectBase;
    // Equal slots mean the input class overrides the drawable's function. If a parameter list
    // drifted apart, the function would become a new virtual with a slot of its own, and callers
    // holding a CEngineDrawObjectBase pointer would no longer reach it.
    EXPECT_EQ(VirtualSlot(&B::Draw), VirtualSlot(&CEngineDrawObjectBase::Draw));
    EXPECT_EQ(VirtualSlot(&B::HitTest), VirtualSlot(&CEngineDrawObjectBase::HitTest));
    EXPECT_EQ(VirtualSlot(&B::AllocateObject), VirtualSlot(&CEngineDrawObjectBase::AllocateObject));
    EXPECT_EQ(VirtualSlot(&B::DXFExport), VirtualSlot(&CEngineDrawObjectBase::DXFExport));
    const std::ptrdiff_t last = VirtualSlot(&CEngineDrawObjectBase::DXFExport);
    // Slots count from 0: the destructor takes 0 and 1, the 45 operations take 2 to 46, so the
    // last one sits at 46. A virtual added to or removed from the drawables shifts this number and
    // everything behind it.
    EXPECT_EQ(last, 46) << "the destructor's two slots and 45 operations";
    // The fifteen added operations are listed in table order and start at last + 1, which is 47,
    // so the final one belongs at 61. GetPoint needs the cast because it is overloaded: the form
    // without arguments is meant, not the one taking an index.
    ExpectSlotsInOrder(
        {
            VirtualSlot(static_cast<CKyPoint3D (B::*)()>(&B::GetPoint)),
            VirtualSlot(&B::SavePoint),
            VirtualSlot(&B::GetWidth),
            VirtualSlot(&B::GetHeight),
            VirtualSlot(&B::OnMouseMove),
            VirtualSlot(&B::OnLButtonDown),
            VirtualSlot(&B::OnLButtonDblClk),
            VirtualSlot(&B::OnLButtonUp),
            VirtualSlot(&B::OnRButtonDown),
            VirtualSlot(&B::OnRButtonDblClk),
            VirtualSlot(&B::OnRButtonUp),
            VirtualSlot(&B::OnKeyDown),
            VirtualSlot(&B::OnKeyUp),
            VirtualSlot(&B::SetInputManagr),
            VirtualSlot(&B::SetInputDataUpdateCallBack),
        },
        last + 1);
}

// The tool is given a point and a status first, so the answers below come from a tool in use and
// not from an empty one.
TEST(EngineInputObjectBaseTest, TheBaseIsADoNothingToolThatIsNeverHit)
{
    PlainTool tool;
    EXPECT_EQ(tool.GetType(), CEngineInputObjectBase::kType);
    EXPECT_EQ(tool.GetType(), 100);
    // This square spans two million units each way about the origin and encloses the point (1, 2,
    // 3). A geometric test would report a hit, so -1 shows that the base does not look at the
    // geometry.
    CKyPoint3DArray everything;
    everything.Add(CKyPoint3D(-1e6, -1e6, 0));
    everything.Add(CKyPoint3D(1e6, -1e6, 0));
    everything.Add(CKyPoint3D(1e6, 1e6, 0));
    everything.Add(CKyPoint3D(-1e6, 1e6, 0));
    CKyPoint3D p(1, 2, 3);
    tool.SavePoint(p, 0);
    tool.SetStatus(1);
    EXPECT_EQ(tool.HitTest(everything, 0), -1);
    EXPECT_EQ(tool.HitTest(everything, 1), -1);
    EXPECT_EQ(tool.Completion(), 1);
    EXPECT_EQ(tool.GetCompletionPoints(), 0);
    EXPECT_EQ(tool.IsValidMultiPoints(), 1);
    QSizeF size(10, 10);
    EXPECT_EQ(tool.IsValidViewPort(size, 1.0, CKyPoint3D(), 0.0), 1);
    EXPECT_EQ(tool.DXFExport(), nullptr);

    // Events change nothing; drawing paints nothing.
    tool.OnMouseMove(0, p, 1.0);
    tool.OnLButtonDown(KyUi::MK_LBUTTON, p, 1.0);
    tool.OnKeyDown(KyUi::VK_RETURN, 1, 0);
    // The one point is the one stored by SavePoint above; the move, the press and the Return key
    // added none.
    EXPECT_EQ(tool.GetPointCount(), 1);
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that painting has ended before the image is
        // compared.
        QPainter painter(&target);
        tool.Draw(painter, 1.0, CKyPoint3D(), 0.0, 1);
    }
    QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_EQ(target, blank);
}

// SavePoint writes index 0 and passes its code to the callback, whereas AddPoint appends and
// reports nothing. The recorded codes tell the two apart.
TEST(EngineInputObjectBaseTest, SavePointReplacesTheFirstPointAndCallsBack)
{
    // The callback holds a reference to this vector, so it is declared before the tool and
    // outlives it.
    std::vector<int> codes;
    PlainTool tool;
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(0, 0, 0));

    CKyPoint3D first(1, 2, 3);
    tool.SavePoint(first, 7);
    EXPECT_EQ(tool.GetPointCount(), 1) << "without a callback the point is still stored";
    EXPECT_EQ(tool.GetPoint(), first);

    // Set only after the first SavePoint, so code 7 is never recorded and the list starts with the
    // 4 from the next save.
    tool.SetInputDataUpdateCallBack([&codes](int code) { codes.push_back(code); });
    CKyPoint3D b(5, 5, 0), c(6, 6, 0);
    tool.AddPoint(b);
    tool.AddPoint(c);
    CKyPoint3D replaced(9, 8, 7);
    tool.SavePoint(replaced, 4);
    EXPECT_EQ(tool.GetPointCount(), 3);
    EXPECT_EQ(tool.GetPoint(), replaced);
    CKyPoint3D second;
    // Index 1 still holds b: only the first of the three points was overwritten.
    tool.GetPoint(1, second);
    EXPECT_EQ(second, b);
    EXPECT_EQ(codes, std::vector<int>{4});

    // Empty braces make an empty callable. Saving with code 1 afterwards must neither call it nor
    // reach the previous callback.
    tool.SetInputDataUpdateCallBack({});
    tool.SavePoint(first, 1);
    EXPECT_EQ(codes, std::vector<int>{4}) << "an empty callback clears it";
}

TEST(EngineInputObjectBaseTest, WidthAndHeightMeasureOnlyATwoPointTool)
{
    struct Case
    {
        std::vector<CKyPoint3D> points;
        double width;
        double height;
    };
    // The sizes are absolute differences: x from 5 to 2 gives 3 and y from 1 to 9 gives 8, in
    // either point order. The z value of 40 does not enter, and with zero, one or three points
    // both sizes are 0.
    const Case cases[] = {
        {{CKyPoint3D(5, 1, 0), CKyPoint3D(2, 9, 40)}, 3, 8},
        {{CKyPoint3D(2, 9, 0), CKyPoint3D(5, 1, 0)}, 3, 8},
        {{CKyPoint3D(5, 1, 0)}, 0, 0},
        {{CKyPoint3D(5, 1, 0), CKyPoint3D(2, 9, 0), CKyPoint3D(0, 0, 0)}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        PlainTool tool;
        for (CKyPoint3D p : c.points)
            tool.AddPoint(p);
        EXPECT_DOUBLE_EQ(tool.GetWidth(), c.width) << c.points.size();
        EXPECT_DOUBLE_EQ(tool.GetHeight(), c.height) << c.points.size();
    }
}

// The copy constructor and the assignment are checked separately, since each must carry the link
// to the manager.
TEST(EngineInputObjectBaseTest, CopiesCarryTheCallbackAndTheLink)
{
    int calls = 0;
    // The manager is declared before the tools, so they are destroyed first and it goes last.
    CEngineInputManager input;
    SpyTool tool;
    tool.SetInputDataUpdateCallBack([&calls](int) { ++calls; });
    input.SelectInputObject(&tool);
    auto copy = std::make_unique<SpyTool>(tool);
    EXPECT_EQ(copy->GetInputManager(), &input);
    CKyPoint3D p(1, 1, 0);
    copy->SavePoint(p, 0);
    // The call came through the copy, which shares the counter captured by the original's
    // callback.
    EXPECT_EQ(calls, 1);
    SpyTool assigned;
    assigned = tool;
    EXPECT_EQ(assigned.GetInputManager(), &input);
    // A copy that goes leaves the manager able to go too.
    copy.reset();
}

TEST(EngineInputObjectBaseTest, AllocateObjectGivesADefaultToolNotACopy)
{
    SpyTool tool;
    CKyPoint3D p(4, 4, 0);
    tool.SavePoint(p, 0);
    tool.SetStatus(1);
    // The result arrives as a base pointer to a new object, so the unique_ptr takes ownership at
    // once.
    std::unique_ptr<CEngineDrawObjectBase> fresh(tool.AllocateObject(1));
    // The cast shows that the allocation yields the derived type. The assertion that follows must
    // stop the test on null, because the next lines use the pointer.
    auto* spy = dynamic_cast<SpyTool*>(fresh.get());
    ASSERT_NE(spy, nullptr);
    EXPECT_EQ(spy->GetPointCount(), 0);
    EXPECT_EQ(spy->GetStatus(), 0);
    EXPECT_EQ(spy->GetInputManager(), nullptr);
}

} // namespace
