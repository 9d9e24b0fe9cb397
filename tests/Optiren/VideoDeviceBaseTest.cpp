/*
 * Exercises CVideoDeviceBase through TestVideoDevice, whose Deliver plays the producer: it takes
 * the mutex, reallocates when the geometry changes, fills the rows and sets the frame event.
 * GetFrame and CopyFrame are the consuming side, and a successful GetFrame clears that event. The
 * tests therefore check the return value, the copied bytes and often the event together, since a
 * refused copy must leave the frame waiting. Apart from frames, they pin the order of the virtual
 * functions, the row stride and the answers of the base implementations. No manager is attached
 * here, so Deliver skips its format notification.
 */
#include "Optiren/VideoDeviceBase.h"

#include "tests/Optiren/TestVideoDevice.h"
#include "tests/Support/VirtualSlots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One row of the slot table: slot is what the helper reports for the member, operation the index
// it must have, and name only labels a failure.
struct SlotCase
{
    const char* name;
    std::ptrdiff_t slot;
    std::ptrdiff_t operation;
};

using Base = CVideoDeviceBase;

} // namespace

// The expected numbers run from 2 to 36 without a gap, so a virtual function inserted, removed or
// moved within that range shifts the ones behind it and fails their rows. One appended after
// GetManager would not be noticed here.
TEST(VideoDeviceBaseTest, VirtualOperationsKeepTheirOrder)
{
    const SlotCase cases[] = {
        {"Open", KyTest::VirtualSlot(&Base::Open), 2},
        {"IsOpened", KyTest::VirtualSlot(&Base::IsOpened), 3},
        {"Close", KyTest::VirtualSlot(&Base::Close), 4},
        {"GetModuleName", KyTest::VirtualSlot(&Base::GetModuleName), 5},
        {"GetWidth", KyTest::VirtualSlot(&Base::GetWidth), 6},
        {"SetWidth", KyTest::VirtualSlot(&Base::SetWidth), 7},
        {"GetEffWidth", KyTest::VirtualSlot(&Base::GetEffWidth), 8},
        {"GetHeight", KyTest::VirtualSlot(&Base::GetHeight), 9},
        {"SetHeight", KyTest::VirtualSlot(&Base::SetHeight), 10},
        {"GetSnapWidth", KyTest::VirtualSlot(&Base::GetSnapWidth), 11},
        {"GetSnapEffWidth", KyTest::VirtualSlot(&Base::GetSnapEffWidth), 12},
        {"GetSnapHeight", KyTest::VirtualSlot(&Base::GetSnapHeight), 13},
        {"IsSnapAvailable", KyTest::VirtualSlot(&Base::IsSnapAvailable), 14},
        {"GetBPP", KyTest::VirtualSlot(&Base::GetBPP), 15},
        {"SetBPP", KyTest::VirtualSlot(&Base::SetBPP), 16},
        {"EnumConnectedDevice", KyTest::VirtualSlot(&Base::EnumConnectedDevice), 17},
        {"Reserved", KyTest::VirtualSlot(&Base::Reserved), 18},
        {"GetFrame", KyTest::VirtualSlot(&Base::GetFrame), 19},
        {"GetSnapFrame", KyTest::VirtualSlot(&Base::GetSnapFrame), 20},
        {"Snap", KyTest::VirtualSlot(&Base::Snap), 21},
        {"GetProperties", KyTest::VirtualSlot(&Base::GetProperties), 22},
        {"SaveProperties", KyTest::VirtualSlot(&Base::SaveProperties), 23},
        {"LoadProperties", KyTest::VirtualSlot(&Base::LoadProperties), 24},
        {"ResetProperties", KyTest::VirtualSlot(&Base::ResetProperties), 25},
        {"SetupDevice", KyTest::VirtualSlot(&Base::SetupDevice), 26},
        {"GetPropAvailable", KyTest::VirtualSlot(&Base::GetPropAvailable), 27},
        {"GetDeviceType", KyTest::VirtualSlot(&Base::GetDeviceType), 28},
        {"StartGrab", KyTest::VirtualSlot(&Base::StartGrab), 29},
        {"StopGrab", KyTest::VirtualSlot(&Base::StopGrab), 30},
        {"GetMutex", KyTest::VirtualSlot(&Base::GetMutex), 31},
        {"GetFrameEvent", KyTest::VirtualSlot(&Base::GetFrameEvent), 32},
        {"GetFrameBuffer", KyTest::VirtualSlot(&Base::GetFrameBuffer), 33},
        {"AllocFrameBuffer", KyTest::VirtualSlot(&Base::AllocFrameBuffer), 34},
        {"SetManager", KyTest::VirtualSlot(&Base::SetManager), 35},
        {"GetManager", KyTest::VirtualSlot(&Base::GetManager), 36},
    };
    // EXPECT rather than ASSERT, so one run lists every slot that moved and shows where the shift
    // begins.
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.operation) << c.name;
}

// Unlike the device table, this gives no expected numbers; the slots are passed in the order in
// which the callbacks must be declared.
TEST(VideoDeviceBaseTest, ManagerCallbacksKeepTheirOrder)
{
    KyTest::ExpectSlotsInOrder({KyTest::VirtualSlot(&COptirenManagerDummy::NotifyFormatChange),
                                KyTest::VirtualSlot(&COptirenManagerDummy::GetResourceInnstance),
                                KyTest::VirtualSlot(&COptirenManagerDummy::GetAppDataPath)});
}

// The stride is the pixel bytes of a row rounded up to a multiple of four. Five pixels of 24 bits
// take 15 bytes and give 16; 641 take 1923 and give 1924; 2448 take 7344, which already divides by
// four and stays.
TEST(VideoDeviceBaseTest, RowStrideRoundsBytesUpToFour)
{
    struct Case
    {
        int width;
        int bitsPerPixel;
        int stride;
    };
    const Case cases[] = {
        {1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {4, 24, 12}, {5, 24, 16}, {641, 24, 1924}, {2448, 24, 7344},
        {0, 24, 0}, {3, 32, 12}, {5, 8, 8},
    };
    for (const Case& c : cases) {
        TestVideoDevice device;
        // Needed for the 8 and 32 bit rows, because the test device starts at 24 bits per pixel.
        device.SetBPP(c.bitsPerPixel);
        device.SetWidth(c.width);
        EXPECT_EQ(device.GetEffWidth(), c.stride) << c.width << " x " << c.bitsPerPixel;
        // The free function and the device's method must agree, or a buffer sized with one would
        // not fit rows laid out with the other.
        EXPECT_EQ(OptirenRowStride(c.width, c.bitsPerPixel), c.stride);
    }
}

// The null frame buffer matters beyond this test: Deliver takes it as a reason to allocate, even
// when the requested size equals the current one.
TEST(VideoDeviceBaseTest, ANewDeviceHasNoGeometryBuffersOrSignals)
{
    TestVideoDevice device;
    EXPECT_EQ(device.GetWidth(), 0);
    EXPECT_EQ(device.GetHeight(), 0);
    EXPECT_EQ(device.IsOpened(), 0);
    EXPECT_EQ(device.IsSnapAvailable(), 0);
    EXPECT_EQ(device.GetSnapWidth(), 0);
    EXPECT_EQ(device.GetSnapHeight(), 0);
    EXPECT_EQ(device.GetFrameBuffer(), nullptr);
    EXPECT_EQ(device.GetManager(), nullptr);
    EXPECT_FALSE(device.GetFrameEvent()->IsSet());
    EXPECT_EQ(device.GetProperties()->GetCount(), 0u);
}

// The qualified calls bypass virtual dispatch. For Open this is essential, since the override in
// TestVideoDevice would answer 1 instead of the base's 0.
TEST(VideoDeviceBaseTest, BaseOperationsAnswerAsAnUnknownCamera)
{
    TestVideoDevice device;
    EXPECT_EQ(device.CVideoDeviceBase::Open(0, nullptr, 0), 0);
    EXPECT_EQ(device.CVideoDeviceBase::Close(0), 0);
    EXPECT_EQ(device.Snap(), 1);
    EXPECT_EQ(device.Reserved(), 0);
    EXPECT_EQ(device.SetupDevice(7), 1);
    std::vector<uint8_t> still(16);
    EXPECT_EQ(device.GetSnapFrame(still.data()), 0);

    // The base enumeration must leave a list that other families have already filled as it was: it
    // neither clears nor appends.
    std::vector<__OptirenModuleInfo> list{{L"Other", 1, L"Other", L"", 2}};
    EXPECT_EQ(device.CVideoDeviceBase::EnumConnectedDevice(list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ModuleName, L"Other");
}

// Five pixels of 24 bits need 15 bytes, so the stride is 16 and three rows take 48 bytes. Deliver
// fills whole strides, so the padding byte of a row carries the row's value too and is compared
// with the rest.
TEST(VideoDeviceBaseTest, FrameOfThreeRowsOfFivePixelsIsFortyEightBytes)
{
    TestVideoDevice device;
    device.Deliver(5, 3, 10);
    // Eight guard bytes follow the frame, so a copy that runs too far shows up as a changed 0xEE.
    std::vector<uint8_t> frame(48 + 8, 0xEE);
    EXPECT_EQ(device.GetFrame(frame.data()), 1);
    for (int row = 0; row < 3; ++row) {
        for (int byte = 0; byte < 16; ++byte)
            EXPECT_EQ(frame[row * 16 + byte], 10 + row) << row << "," << byte;
    }
    // Nothing beyond height x stride is written.
    for (size_t i = 48; i < frame.size(); ++i)
        EXPECT_EQ(frame[i], 0xEE);
}

// A null destination must be turned down before the event is consumed. Otherwise the frame would
// be lost to the next caller, who here still gets it and only then clears the event.
TEST(VideoDeviceBaseTest, GetFrameWithoutDestinationLeavesTheEventSet)
{
    TestVideoDevice device;
    device.Deliver(2, 2, 1);
    EXPECT_EQ(device.GetFrame(nullptr), 0);
    EXPECT_TRUE(device.GetFrameEvent()->IsSet());

    std::vector<uint8_t> frame(16);
    EXPECT_EQ(device.GetFrame(frame.data()), 1);
    EXPECT_FALSE(device.GetFrameEvent()->IsSet());
}

// The setters describe a frame of 4 x 12 = 48 bytes but allocate nothing. A consumer that comes
// before the producer must get 0 and keep its own bytes.
TEST(VideoDeviceBaseTest, GetFrameBeforeTheFirstFrameCopiesNothing)
{
    TestVideoDevice device;
    device.SetWidth(4);
    device.SetHeight(4);
    std::vector<uint8_t> frame(48, 0xAB);
    EXPECT_EQ(device.GetFrame(frame.data()), 0);
    EXPECT_EQ(frame, std::vector<uint8_t>(48, 0xAB));
}

// The buffer holds 2 rows of 8 bytes, while the new height asks for 8000. The copy has to be
// checked against the allocated size, not just against the geometry.
TEST(VideoDeviceBaseTest, GeometryLargerThanTheBufferIsNotCopied)
{
    TestVideoDevice device;
    device.Deliver(2, 2, 1);
    // A family that changes the geometry without reallocating.
    device.SetHeight(1000);
    // Large enough for the claimed geometry, so the destination is not what stands in the way.
    std::vector<uint8_t> frame(1000 * 8);
    EXPECT_EQ(device.GetFrame(frame.data()), 0);
}

// Three answers are told apart: -1 for a size that does not match the frame, 1 for a copy, 0 for a
// null destination. After -1 the event is still set, so the caller can come back with a fitting
// buffer, here 48 bytes instead of 47.
TEST(VideoDeviceBaseTest, CopyFrameRefusesADestinationOfAnotherSize)
{
    TestVideoDevice device;
    device.Deliver(5, 3, 0);
    std::vector<uint8_t> frame(48);
    CVideoDeviceBase::FrameGeometry geometry;
    EXPECT_EQ(device.CopyFrame(frame.data(), 47, &geometry), -1);
    EXPECT_TRUE(device.GetFrameEvent()->IsSet());
    EXPECT_EQ(device.CopyFrame(frame.data(), 48, &geometry), 1);
    EXPECT_EQ(geometry.width, 5);
    EXPECT_EQ(geometry.height, 3);
    EXPECT_EQ(geometry.bitsPerPixel, 24);
    EXPECT_EQ(device.CopyFrame(nullptr, 48, &geometry), 0);
}

// The vector is output only: old entries go even when the device has none to offer, and the answer
// is 1 in both cases.
TEST(VideoDeviceBaseTest, GetPropAvailableReplacesTheCallersEntries)
{
    std::vector<__OptirenSetupProp> entries{{L"stale", 9}};
    TestVideoDevice bare;
    EXPECT_EQ(bare.GetPropAvailable(entries), 1);
    EXPECT_TRUE(entries.empty());

    TestVideoDevice device;
    device.AddSetupEntry(L"Exposure", 1);
    device.AddSetupEntry(L"Colour", 2);
    // Three stale entries against two new ones, so overwriting in place without shrinking would
    // leave one behind.
    entries = {{L"stale", 9}, {L"older", 8}, {L"oldest", 7}};
    EXPECT_EQ(device.GetPropAvailable(entries), 1);
    const std::vector<__OptirenSetupProp> expected{{L"Exposure", 1}, {L"Colour", 2}};
    EXPECT_EQ(entries, expected);
}

TEST(VideoDeviceBaseTest, AllocFrameBufferReplacesTheBuffer)
{
    TestVideoDevice device;
    // Held for the reallocations, as Deliver does, because a consumer may be reading the buffer on
    // another thread.
    std::unique_lock lock(*device.GetMutex());
    uint8_t* first = device.AllocFrameBuffer(64);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device.GetFrameBuffer(), first);
    // A size of zero still gives a pointer that is not null, so null keeps meaning that there is
    // no buffer.
    uint8_t* second = device.AllocFrameBuffer(0);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(device.GetFrameBuffer(), second);
    // After a failed allocation the device must report no buffer at all, not the previous one.
    EXPECT_THROW(device.AllocFrameBuffer(-1), std::bad_alloc);
    EXPECT_EQ(device.GetFrameBuffer(), nullptr);
}
