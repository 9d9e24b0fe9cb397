// The input manager: its table order, the conversion of view points to image
// points, event dispatch, the shared lists with their messages, tool names, and
// how objects that leave a listed object manager leave its lists.

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Input/EngineInputObjectSelector.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

using InputTest::HostView;
using InputTest::OwnerWindow;
using InputTest::SpyTool;
using KyTest::ExpectSlotsInOrder;
using KyTest::VirtualSlot;

// Image points here have z 0, so whole-point comparisons with At also check that z came out as 0.
CKyPoint3D At(double x, double y)
{
    return CKyPoint3D(x, y, 0.0);
}

// The caller keeps ownership of the completed point, while the managers in these tests are handed
// its raw pointer. Where a manager is to delete the point, the test has to release it first;
// otherwise it is taken out with RemoveAll(0).
std::unique_ptr<CEngineDrawObjectPoint> NewPoint(double x, double y)
{
    auto point = std::make_unique<CEngineDrawObjectPoint>();
    CKyPoint3D p = At(x, y);
    point->AddPoint(p);
    point->Completion();
    return point;
}

TEST(EngineInputManagerTest, VirtualOperationsFollowTheObjectManagersInTheirOrder)
{
    using M = CEngineInputManager;
    // The object manager's 31 (its destructor's two slots and 30 operations) stay where they are.
    EXPECT_EQ(VirtualSlot(&M::Draw), VirtualSlot(&CEngineObjectManager::Draw));
    EXPECT_EQ(VirtualSlot(&M::SetCounterDRO), VirtualSlot(&CEngineObjectManager::SetCounterDRO));
    // Slots count from 0: the destructor's two take 0 and 1, and the 30 operations take 2 to 31.
    // GetRenderType is the last of them, so the input manager's own table has to start at 32. An
    // operation added to the object manager would move that start and fail here first.
    const std::ptrdiff_t last = VirtualSlot(&CEngineObjectManager::GetRenderType);
    EXPECT_EQ(last, 31);
    // The 19 operations are listed in table order, with slot 32 expected for SelectInputObject.
    // Reordering the declarations or putting a new virtual between them shifts what follows, which
    // breaks callers that reach these operations by their slot.
    ExpectSlotsInOrder(
        {
            VirtualSlot(&M::SelectInputObject), VirtualSlot(&M::UnSelectInputObject),
            VirtualSlot(&M::GetSelectedInputObject), VirtualSlot(&M::GetSelectedObjectArray),
            VirtualSlot(&M::OnSize), VirtualSlot(&M::SetClientSize), VirtualSlot(&M::GetClientSize),
            VirtualSlot(&M::SetImageSize), VirtualSlot(&M::GetImageSize), VirtualSlot(&M::ViewPtToDevicePt),
            VirtualSlot(&M::OnMouseMove), VirtualSlot(&M::OnLButtonDown), VirtualSlot(&M::OnLButtonDblClk),
            VirtualSlot(&M::OnLButtonUp), VirtualSlot(&M::OnRButtonDown), VirtualSlot(&M::OnRButtonDblClk),
            VirtualSlot(&M::OnRButtonUp), VirtualSlot(&M::OnKeyDown), VirtualSlot(&M::OnKeyUp),
        },
        last + 1);
}

TEST(EngineInputManagerTest, ANewManagerHasNothingSelectedAndNoSizes)
{
    CEngineInputManager input;
    EXPECT_EQ(input.GetSelectedInputObject(), nullptr);
    EXPECT_EQ(input.GetObjectManagersCount(), 0);
    EXPECT_EQ(input.GetClientSize(), QSizeF(0, 0));
    EXPECT_EQ(input.GetImageSize(), QSizeF(0, 0));
    EXPECT_EQ(input.GetZoomManager(), nullptr);
    EXPECT_EQ(input.GetOffsetManager(), nullptr);
    // The vector starts with one null entry, so the empty result shows that GetSelectedObjectArray
    // replaces the caller's content instead of appending to it.
    std::vector<CEngineDrawObjectBase*> selection{nullptr};
    input.GetSelectedObjectArray(selection);
    EXPECT_TRUE(selection.empty());
    // The first argument is the kind of resize, followed by width and height; the call has to end
    // up in the same client size that SetClientSize sets.
    input.OnSize(0, 640, 480);
    EXPECT_EQ(input.GetClientSize(), QSizeF(640, 480));
}

// One conversion with a client area of 800 x 600 and a picture of 640 x 480: the view point that
// goes in and the image point expected back.
struct Conversion
{
    const char* name;
    double zoom;
    double offsetX;
    double offsetY;
    QPoint view;
    CKyPoint3D image;
};

// The centre of the view shows the centre of the picture, so image = picture size / 2 + (view -
// client size / 2) / zoom. At zoom 2 the view point (-240, -180) gives 320 + (-240 - 400) / 2 = 0
// and 240 + (-180 - 300) / 2 = 0. An offset moves the picture on the view and is subtracted first:
// 110 - 30 - 400 + 320 = 0, and 40 + 20 - 300 + 240 = 0.
TEST(EngineInputManagerTest, ViewPointsConvertThroughZoomOffsetAndTheCentredImage)
{
    const Conversion cases[] = {
        {"zoom 1, image corner", 1.0, 0.0, 0.0, QPoint(80, 60), At(0, 0)},
        {"zoom 2, view centre", 2.0, 0.0, 0.0, QPoint(400, 300), At(320, 240)},
        {"zoom 2, image corner", 2.0, 0.0, 0.0, QPoint(-240, -180), At(0, 0)},
        {"offsets move the image", 1.0, 30.0, -20.0, QPoint(110, 40), At(0, 0)},
        {"outside the picture, no clamping", 0.5, 0.0, 0.0, QPoint(0, 0), At(-480, -360)},
        {"beyond the image size", 1.0, 0.0, 0.0, QPoint(799, 599), At(719, 539)},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh holders for each case keep one case's zoom and offsets out of the next. They are
        // declared before the input manager, which gets their addresses, and so outlive it.
        CEngineZoomManager zoom;
        CEngineOffsetManager offset;
        zoom.SetZoomRatio(c.zoom);
        offset.SetScrollOffsetX(c.offsetX);
        offset.SetScrollOffsetY(c.offsetY);
        CEngineInputManager input;
        input.SetZoomManager(&zoom);
        input.SetOffsetManager(&offset);
        input.SetClientSize(QSizeF(800, 600));
        input.SetImageSize(QSizeF(640, 480));
        QPoint view = c.view;
        // Filled with 7 beforehand, so the check of z below proves that the conversion writes a 0
        // there and does not leave the old value.
        CKyPoint3D image(7, 7, 7);
        ASSERT_EQ(input.ViewPtToDevicePt(view, image), 1);
        EXPECT_DOUBLE_EQ(image.x, c.image.x);
        EXPECT_DOUBLE_EQ(image.y, c.image.y);
        EXPECT_DOUBLE_EQ(image.z, 0.0);
    }
}

TEST(EngineInputManagerTest, WithoutAnImageSizeHoldersOrAUsableZoomNothingConverts)
{
    // Each case spoils one condition of the conversion and leaves the others usable, so a failure
    // points at a single check. A false holder flag passes a null pointer in place of that
    // manager.
    struct Case
    {
        const char* name;
        QSizeF image;
        bool zoomHolder;
        bool offsetHolder;
        double zoom;
    };
    const Case cases[] = {
        {"image 0 x 0", QSizeF(0, 0), true, true, 1.0},
        {"image width 0", QSizeF(0, 480), true, true, 1.0},
        {"no zoom holder", QSizeF(640, 480), false, true, 1.0},
        {"no offset holder", QSizeF(640, 480), true, false, 1.0},
        {"zoom 0", QSizeF(640, 480), true, true, 0.0},
        {"negative zoom", QSizeF(640, 480), true, true, -2.0},
        {"zoom NaN", QSizeF(640, 480), true, true, std::numeric_limits<double>::quiet_NaN()},
        {"zoom infinite", QSizeF(640, 480), true, true, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEngineZoomManager zoom;
        CEngineOffsetManager offset;
        zoom.SetZoomRatio(c.zoom);
        CEngineInputManager input;
        input.SetZoomManager(c.zoomHolder ? &zoom : nullptr);
        input.SetOffsetManager(c.offsetHolder ? &offset : nullptr);
        input.SetClientSize(QSizeF(800, 600));
        input.SetImageSize(c.image);
        QPoint view(80, 60);
        // Three different values, so the comparison after the failed call shows that no coordinate
        // was touched. A caller may therefore rely on its old point when the result is 0.
        CKyPoint3D image(7, 8, 9);
        EXPECT_EQ(input.ViewPtToDevicePt(view, image), 0);
        EXPECT_EQ(image, CKyPoint3D(7, 8, 9));
        // A click is dropped; keys still reach the tool.
        SpyTool tool;
        input.SelectInputObject(&tool);
        input.OnLButtonDown(KyUi::MK_LBUTTON, view);
        input.OnMouseMove(0, view);
        input.OnKeyDown(KyUi::VK_DELETE, 1, 0);
        // The mouse handlers take an image point, and without a conversion there is none to pass
        // on. Key events carry no position, so OnKeyDown is the one handler the tool records.
        EXPECT_EQ(tool.Handlers(), std::vector<std::string>{"OnKeyDown"});
        input.UnSelectInputObject();
    }
}

TEST(EngineInputManagerTest, LiveVideoCountsImagePixelsFromTheStagePosition)
{
    CEngineZoomManager zoom;
    CEngineOffsetManager offset;
    CEngineInputManager input;
    input.SetZoomManager(&zoom);
    input.SetOffsetManager(&offset);
    input.SetClientSize(QSizeF(800, 600));
    input.SetImageSize(QSizeF(640, 480));
    // In live video the picture's centre no longer stands for half the image size but for the
    // stage position: image = stage in pixels + (view - client size / 2) / zoom.
    input.SetLiveVideoView(1);
    {
        // No node: the counter, in the current unit, counts as pixels.
        CEngineCalibrationManager& store = *EngineCalibrationManager();
        store.SetCurUnit(CEngineCalibrationManager::kMillimetre);
        // X and Y are taken over as 10 and 5 pixels although the unit is millimetres, because
        // there is no scale to convert them with. Z needs no pixel scale, so 0.25 mm becomes 250
        // micrometres.
        input.SetCounterDRO(10, 5, 0.25, CEngineCalibrationManager::kMillimetre);
        QPoint centre(400, 300);
        CKyPoint3D image;
        ASSERT_EQ(input.ViewPtToDevicePt(centre, image), 1);
        EXPECT_DOUBLE_EQ(image.x, 10.0);
        EXPECT_DOUBLE_EQ(image.y, 5.0);
        EXPECT_DOUBLE_EQ(image.z, 250.0) << "the counter's Z in micrometres";
        QPoint corner(80, 60);
        ASSERT_EQ(input.ViewPtToDevicePt(corner, image), 1);
        // The view point (80, 60) lies 320 left of and 240 above the view's centre (400, 300). At
        // zoom 1 these distances are image pixels and are added to the stage position, which gives
        // negative coordinates without clamping.
        EXPECT_DOUBLE_EQ(image.x, 10.0 - 320.0);
        EXPECT_DOUBLE_EQ(image.y, 5.0 - 240.0);
        // The calibration manager is shared by the whole program, so the unit is set back before
        // later code reads it.
        store.SetCurUnit(CEngineCalibrationManager::kPixel);
    }
    {
        // 5 um per pixel in millimetres: the stage at (0.5, 0.25) mm is pixel (100, 50); zoom 2.
        DrawTest::ScopedCalibration calibration(5.0, CEngineCalibrationManager::kMillimetre);
        zoom.SetZoomRatio(2.0);
        // 0.5 mm is 500 micrometres, and at 5 micrometres per pixel that is 100 pixels; 0.25 mm
        // gives 50 in the same way. The stage position is not divided by the zoom.
        input.SetCounterDRO(0.5, 0.25, 0.0, CEngineCalibrationManager::kMillimetre);
        QPoint centre(400, 300);
        CKyPoint3D image;
        ASSERT_EQ(input.ViewPtToDevicePt(centre, image), 1);
        EXPECT_NEAR(image.x, 100.0, 1e-9);
        EXPECT_NEAR(image.y, 50.0, 1e-9);
        // 20 view pixels right of the centre are 10 image pixels at zoom 2, so x goes from 100 to
        // 110.
        QPoint right(420, 300);
        ASSERT_EQ(input.ViewPtToDevicePt(right, image), 1);
        EXPECT_NEAR(image.x, 110.0, 1e-9);
    }
    {
        // A node without a usable scale counts as none, instead of dividing by zero.
        DrawTest::ScopedCalibration calibration(0.0, CEngineCalibrationManager::kMillimetre);
        zoom.SetZoomRatio(1.0);
        input.SetCounterDRO(10, 5, 0, CEngineCalibrationManager::kMillimetre);
        QPoint centre(400, 300);
        CKyPoint3D image;
        ASSERT_EQ(input.ViewPtToDevicePt(centre, image), 1);
        EXPECT_DOUBLE_EQ(image.x, 10.0);
        EXPECT_DOUBLE_EQ(image.y, 5.0);
    }
}

TEST(EngineInputManagerTest, SelectingAToolLinksItAndSetsTheArrow)
{
    CEngineInputManager input;
    SpyTool first;
    SpyTool second;
    // Cursor 9 differs from the expected 2, so reading 2 afterwards proves that the selection set
    // it. The cursor lives in the shared application manager and could otherwise still be 2 from
    // earlier code.
    EngineApplicationManager()->SetCursor(9);
    input.SelectInputObject(&first);
    EXPECT_EQ(input.GetSelectedInputObject(), &first);
    EXPECT_EQ(first.GetParentManager(), &input);
    EXPECT_EQ(first.GetInputManager(), &input);
    EXPECT_EQ(input.GetObjectsCount(), 0) << "the tool is not one of the manager's objects";
    EXPECT_EQ(EngineApplicationManager()->GetCursor(), 2);
    input.SelectInputObject(&second);
    EXPECT_EQ(input.GetSelectedInputObject(), &second);
    EngineApplicationManager()->SetCursor(9);
    input.UnSelectInputObject();
    EXPECT_EQ(input.GetSelectedInputObject(), nullptr);
    EXPECT_EQ(EngineApplicationManager()->GetCursor(), 2);
    EXPECT_EQ(second.GetInputManager(), &input) << "a tool keeps its link after being unselected";
}

TEST(EngineInputManagerTest, DrawHandsTheSelectedToolTheSameArguments)
{
    CEngineInputManager input;
    SpyTool tool;
    QImage target(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    input.Draw(painter, 2.0, At(3, 4), 0.0, 0);
    EXPECT_EQ(tool.draws, 0);
    input.SelectInputObject(&tool);
    // The manager holds an object of its own here, so the single draw counted below shows that the
    // tool is drawn once per call, not once per held object.
    auto held = NewPoint(1, 1);
    input.AddObject(held.get());
    input.Draw(painter, 2.5, At(3, 4), 0.0, 0);
    EXPECT_EQ(tool.draws, 1);
    EXPECT_DOUBLE_EQ(tool.lastDrawZoom, 2.5);
    EXPECT_EQ(tool.lastDrawOrigin, At(3, 4));
    // The 0 takes the point out without deleting it, since the unique_ptr still owns it.
    input.RemoveAll(0);
}

TEST(EngineInputManagerTest, ListsKeepOneEntryPerObjectAndSendTheirMessagesEachTime)
{
    CEngineInputManager input;
    OwnerWindow owner(input);
    input.SetOwnerMessageWindow(&owner);
    auto a = NewPoint(1, 1);
    auto b = NewPoint(2, 2);
    auto c = NewPoint(3, 3);

    // Selecting the same object twice leaves one entry but sends two messages: the message reports
    // the call, not a change of the list.
    input.SelectDrawObject(a.get());
    input.SelectDrawObject(a.get());
    EXPECT_EQ(owner.selects, 2);
    std::vector<CEngineDrawObjectBase*> selection;
    input.GetSelectedObjectArray(selection);
    EXPECT_EQ(selection, std::vector<CEngineDrawObjectBase*>{a.get()});
    EXPECT_EQ(a->IsSelected(), 1);

    // a is already selected and stands in the middle of the array. It keeps its first place and is
    // not moved or doubled, so the result is a, b, c.
    std::vector<CEngineDrawObjectBase*> more{b.get(), a.get(), c.get()};
    input.SelectDrawObject(&more);
    EXPECT_EQ(owner.selects, 3) << "one message for the array";
    input.GetSelectedObjectArray(selection);
    EXPECT_EQ(selection, (std::vector<CEngineDrawObjectBase*>{a.get(), b.get(), c.get()}));
    // The receiver read the selection back from its handler, after the lock was released.
    EXPECT_EQ(owner.selectionSizes.back(), 3u);

    auto stranger = NewPoint(9, 9);
    input.UnSelectDrawObject(stranger.get());
    EXPECT_EQ(owner.unselects, 1) << "sent also for an object that is not selected";
    input.GetSelectedObjectArray(selection);
    EXPECT_EQ(selection.size(), 3u);

    input.UnSelectDrawObject(b.get());
    EXPECT_EQ(b->IsSelected(), 0);
    input.GetSelectedObjectArray(selection);
    EXPECT_EQ(selection, (std::vector<CEngineDrawObjectBase*>{a.get(), c.get()}));

    // Null means the whole selection. Both remaining objects lose their selected flag with one
    // message, the third after those for the stranger and for b.
    input.UnSelectDrawObject(nullptr);
    EXPECT_EQ(a->IsSelected(), 0);
    EXPECT_EQ(c->IsSelected(), 0);
    input.GetSelectedObjectArray(selection);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(owner.unselects, 3);

    // a is hovered twice but listed once, so the single UnMouseOverDrawObject below is enough to
    // clear its flag, and b stays hovered.
    input.MouseOverDrawObject(a.get());
    input.MouseOverDrawObject(b.get());
    input.MouseOverDrawObject(a.get());
    EXPECT_EQ(a->IsMouseOvered(), 1);
    input.UnMouseOverDrawObject(a.get());
    EXPECT_EQ(a->IsMouseOvered(), 0);
    EXPECT_EQ(b->IsMouseOvered(), 1);
    input.UnMouseOverDrawObject(nullptr);
    EXPECT_EQ(b->IsMouseOvered(), 0);
    // Three selections and three removals were counted before the hover calls, and the sum must
    // still be 6.
    EXPECT_EQ(owner.selects + owner.unselects, 6) << "hovering sends nothing";
}

TEST(EngineInputManagerTest, WithoutALiveOwnerWindowSelectionSendsNothing)
{
    CEngineInputManager input;
    auto a = NewPoint(1, 1);
    // No owner has been set yet: the object is selected all the same, and there is just no window
    // to tell.
    input.SelectDrawObject(a.get());
    int messages = 0;
    {
        auto owner = std::make_unique<OwnerWindow>(input);
        input.SetOwnerMessageWindow(owner.get());
        input.UnSelectDrawObject(a.get());
        // The count is copied out because the owner ends with this block. It is 1, for the removal
        // alone, so the selection made before the owner was set is not reported later.
        messages = owner->unselects;
    }
    EXPECT_EQ(messages, 1);
    // The owner is gone: its pointer reads as none.
    input.SelectDrawObject(a.get());
    input.UnSelectDrawObject(nullptr);
    EXPECT_EQ(a->IsSelected(), 0);
}

TEST(EngineInputManagerTest, ObjectManagersAreListedOnceInTheOrderAdded)
{
    CEngineInputManager input;
    CEngineObjectManager first;
    CEngineObjectManager second;
    CEngineObjectManager third;
    input.AddObjectManager(&first);
    input.AddObjectManager(&second);
    // Adding a listed manager again changes neither the count nor its place, so first stays at
    // index 0 and third comes after second. Taking second out twice below removes one entry, and
    // third moves up to index 1.
    input.AddObjectManager(&first);
    input.AddObjectManager(&third);
    ASSERT_EQ(input.GetObjectManagersCount(), 3);
    input.RemoveObjectManager(&second);
    input.RemoveObjectManager(&second);
    ASSERT_EQ(input.GetObjectManagersCount(), 2);
    EXPECT_EQ(input.GetAtObjectManager(0), &first);
    EXPECT_EQ(input.GetAtObjectManager(1), &third);
    EXPECT_THROW(input.GetAtObjectManager(2), std::invalid_argument);
    EXPECT_THROW(input.GetAtObjectManager(-1), std::invalid_argument);
}

TEST(EngineInputManagerTest, ToolNamesComeFromTheLanguageLibrary)
{
    struct Name
    {
        int type;
        const wchar_t* korean;
        const wchar_t* english;
    };
    const Name names[] = {
        {101, L"마우스", L"Mouse"},
        {102, L"십자선", L"Crosshairs"},
        {103, L"박스", L"Box"},
        {104, L"누프 입력기", L"Knoop input"},
        {105, L"세미오토 비커스", L"Semi-automatic Vickers"},
        {106, L"포인터", L"Pointer"},
        {200, L"선 엣지점", L"Line edge point"},
        {201, L"박스 엣지추출", L"Box edge extraction"},
        {202, L"원 엣지추출", L"Circle edge extraction"},
        {203, L"호 엣지추출", L"Arc edge extraction"},
        {204, L"윤곽 추출", L"Contour extraction"},
    };
    CEngineResourceManager& resources = *EngineResourceManager();
    // The first pass sets no language and so depends on Korean being the current one. That is why
    // the test switches back to Korean after the English pass: the language is shared with other
    // tests.
    for (const Name& name : names)
        EXPECT_EQ(CEngineInputManager::GetInputObjectName(name.type), name.korean) << name.type;
    ASSERT_EQ(resources.SetLanguage(0), 1);
    for (const Name& name : names)
        EXPECT_EQ(CEngineInputManager::GetInputObjectName(name.type), name.english) << name.type;
    resources.SetLanguage(CEngineResourceManager::kKorean);
    // Types next to the named ranges, such as 100 and 205, and types far from them give an empty
    // name instead of an error.
    for (int type : {100, 205, 300, 305, 400, 404, 0, -1})
        EXPECT_TRUE(CEngineInputManager::GetInputObjectName(type).empty()) << type;
}

TEST(EngineInputManagerTest, TheSelectionMessagesAreRegisteredByName)
{
    // Registering the same text again returns the same number, so the comparison holds only while
    // the manager uses exactly this name. Other code finds the message by that text, so changing
    // it cuts the link.
    EXPECT_EQ(CEngineInputManager::SelectDrawObjectMessage(),
              KyUi::RegisterWindowMessage(L"ENGINE_INPUT_MANAGER_SELECT_DRAWOBJECT_MESSAGE"));
    EXPECT_EQ(CEngineInputManager::UnSelectDrawObjectMessage(),
              KyUi::RegisterWindowMessage(L"ENGINE_INPUT_MANAGER_UNSELECT_DRAWOBJECT_MESSAGE"));
    // Registered window messages start at 0xC000, above the ranges for fixed message numbers, so
    // they cannot collide with one of those.
    EXPECT_GE(CEngineInputManager::SelectDrawObjectMessage(), 0xC000u);
    EXPECT_NE(CEngineInputManager::SelectDrawObjectMessage(), CEngineInputManager::UnSelectDrawObjectMessage());
}

// --- objects that leave a listed object manager -------------------------------

struct Leaving
{
    const char* name;
    // Gets both the manager and the object because some ways remove by index and others by
    // pointer. The object is at index 0 when this runs.
    std::function<void(CEngineObjectManager&, CEngineDrawObjectBase*)> remove;
    // True where the manager deletes the object itself; the test then has to give up its ownership
    // before the call.
    bool deletes;
};

// A measured line and its result label are selected and hovered, then the line leaves its manager
// in four ways. The label is not an entry of the manager but belongs to the line, so it has to
// leave the lists with it. If either pointer stayed behind after a deletion, the next clearing of
// the lists would write to freed memory.
TEST(EngineInputManagerTest, ObjectsThatLeaveAListedManagerLeaveTheSelectionAndHoverLists)
{
    const Leaving ways[] = {
        {"RemoveAt with deletion", [](CEngineObjectManager& m, CEngineDrawObjectBase*) { m.RemoveAt(0, 1); }, true},
        {"RemoveObject without deletion",
         [](CEngineObjectManager& m, CEngineDrawObjectBase* o) { m.RemoveObject(o, 0); }, false},
        {"RemoveAll with deletion", [](CEngineObjectManager& m, CEngineDrawObjectBase*) { m.RemoveAll(1); }, true},
        {"replaced by SetObject",
         [](CEngineObjectManager& m, CEngineDrawObjectBase*) { m.SetObject(0, nullptr); }, false},
    };
    for (const Leaving& way : ways) {
        SCOPED_TRACE(way.name);
        CEngineObjectManager objects;
        CEngineInputManager input;
        input.AddObjectManager(&objects);
        CEngineInputObjectSelector selector;
        input.SelectInputObject(&selector);

        auto line = std::make_unique<CEngineMeasureObjectLine>();
        CKyPoint3D a = At(10, 10), b = At(60, 10);
        line->AddPoint(a);
        line->AddPoint(b);
        ASSERT_EQ(line->Completion(), 1);
        auto* label = line->GetResultDisplayPtr();
        auto kept = NewPoint(5, 5);
        // The line goes in first because RemoveAt and SetObject in the table address index 0. The
        // second point shows that objects which stay in the manager also stay selected.
        objects.AddObject(line.get());
        objects.AddObject(kept.get());
        input.SelectDrawObject(line.get());
        input.SelectDrawObject(label);
        input.SelectDrawObject(kept.get());
        input.MouseOverDrawObject(line.get());
        input.MouseOverDrawObject(label);
        // The selector remembers the hovered object in a pointer of its own, apart from the
        // manager's hover list, so it has to be cleared as well.
        selector.SetMouseOverObject(label);

        CEngineDrawObjectBase* raw = line.get();
        // The raw pointer is taken before this release, which leaves line null. Without the
        // release the unique_ptr would delete the line a second time. The later test of line tells
        // whether the object still exists and can be read.
        if (way.deletes)
            line.release();
        way.remove(objects, raw);

        std::vector<CEngineDrawObjectBase*> selection;
        input.GetSelectedObjectArray(selection);
        // This way deletes the second point too, so its unique_ptr must let go without deleting.
        if (std::string(way.name) == "RemoveAll with deletion") {
            kept.release();
            EXPECT_TRUE(selection.empty());
        } else {
            EXPECT_EQ(selection, std::vector<CEngineDrawObjectBase*>{kept.get()});
        }
        EXPECT_EQ(selector.GetMouseOverObject(), nullptr);
        // Clearing the lists touches only the objects still there.
        input.UnSelectDrawObject(nullptr);
        input.UnMouseOverDrawObject(nullptr);
        if (line) {
            EXPECT_EQ(line->IsSelected(), 0);
            EXPECT_EQ(line->IsMouseOvered(), 0);
        }
        input.UnSelectInputObject();
        // Takes out what is left without deletion, because the unique_ptrs of this round free
        // those objects.
        objects.RemoveAll(0);
    }
}

TEST(EngineInputManagerTest, AnObjectStillHeldByAnotherEntryStaysSelected)
{
    CEngineObjectManager objects;
    CEngineInputManager input;
    input.AddObjectManager(&objects);
    auto point = NewPoint(1, 1);
    objects.AddObject(point.get());
    // The same point fills two entries. Removing the first with the deletion flag must neither
    // delete the point nor unselect it while the second entry holds it; the unique_ptr still owns
    // it as well.
    objects.AddObject(point.get());
    input.SelectDrawObject(point.get());
    objects.RemoveAt(0, 1);
    std::vector<CEngineDrawObjectBase*> selection;
    input.GetSelectedObjectArray(selection);
    EXPECT_EQ(selection, std::vector<CEngineDrawObjectBase*>{point.get()});
    // Now the last entry goes, and with it the point's place in the selection, although the point
    // itself lives on.
    objects.RemoveAll(0);
    input.GetSelectedObjectArray(selection);
    EXPECT_TRUE(selection.empty());
}

TEST(EngineInputManagerTest, AnEndingObjectManagerLeavesTheLayerListAndTakesItsObjectsAlong)
{
    CEngineInputManager input;
    CEngineObjectManager kept;
    auto point = NewPoint(1, 1);
    {
        // This manager ends with the inner block while the input manager still lists it and the
        // point is still selected. Its end has to remove both the listing and the selection entry,
        // but must not delete the point, which the unique_ptr outside the block owns.
        CEngineObjectManager ending;
        input.AddObjectManager(&kept);
        input.AddObjectManager(&ending);
        ending.AddObject(point.get());
        input.SelectDrawObject(point.get());
        ASSERT_EQ(input.GetObjectManagersCount(), 2);
    }
    ASSERT_EQ(input.GetObjectManagersCount(), 1);
    EXPECT_EQ(input.GetAtObjectManager(0), &kept);
    std::vector<CEngineDrawObjectBase*> selection;
    input.GetSelectedObjectArray(selection);
    EXPECT_TRUE(selection.empty());
}

TEST(EngineInputManagerTest, AnEndedInputManagerIsNoLongerToldOfRemovals)
{
    // The objects and the selector are declared outside the block so that they outlive the first
    // input manager and could still hold pointers to it.
    CEngineObjectManager objects;
    CEngineInputObjectSelector selector;
    {
        CEngineInputManager input;
        input.AddObjectManager(&objects);
        input.SelectInputObject(&selector);
    }
    EXPECT_EQ(selector.GetInputManager(), nullptr) << "the tool's link went with the manager";
    EXPECT_EQ(selector.GetParentManager(), nullptr);
    // Ownership passes to the manager, and RemoveAll(1) deletes the point. The ended input manager
    // was listed for these objects, so a link left behind would be followed here.
    objects.AddObject(NewPoint(1, 1).release());
    objects.RemoveAll(1);
    // A removed listing is not told either.
    CEngineInputManager input;
    input.AddObjectManager(&objects);
    auto point = NewPoint(2, 2);
    objects.AddObject(point.get());
    input.SelectDrawObject(point.get());
    // Dropping the listing leaves the selection as it is. The removal after it is no longer
    // reported, so the point is still counted as selected at the end.
    input.RemoveObjectManager(&objects);
    objects.RemoveAll(0);
    std::vector<CEngineDrawObjectBase*> selection;
    input.GetSelectedObjectArray(selection);
    EXPECT_EQ(selection.size(), 1u);
}

TEST(EngineInputManagerTest, ADeletedToolIsNoLongerSelected)
{
    CEngineInputManager input;
    auto tool = std::make_unique<SpyTool>();
    input.SelectInputObject(tool.get());
    // The tool is deleted while selected, without UnSelectInputObject. The manager has to forget
    // it at this moment, because the Draw and OnKeyDown calls below would otherwise go through a
    // pointer to a deleted object.
    tool.reset();
    EXPECT_EQ(input.GetSelectedInputObject(), nullptr);
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    input.Draw(painter, 1.0, At(0, 0), 0.0, 0);
    input.OnKeyDown(KyUi::VK_ESCAPE, 1, 0);
}

} // namespace
