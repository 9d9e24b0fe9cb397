#include "Optiren/VideoDeviceBase.h"

#include "tests/Optiren/TestVideoDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The vtable slot of a virtual member function (Itanium C++ ABI: the pointer
// holds 1 + the slot's byte offset; the destructor takes slots 0 and 1, so
// operation n of the interface, counting the destructor as 1, sits in slot n).
template <class Member>
size_t SlotOf(Member member)
{
    static_assert(sizeof(Member) == 2 * sizeof(uintptr_t));
    uintptr_t words[2];
    std::memcpy(words, &member, sizeof(words));
    return (words[0] - 1) / sizeof(void*);
}

struct SlotCase
{
    const char* name;
    size_t slot;
    size_t operation;
};

using Base = CVideoDeviceBase;

} // namespace

TEST(VideoDeviceBaseTest, VirtualOperationsKeepTheirOrder)
{
    const SlotCase cases[] = {
        {"Open", SlotOf(&Base::Open), 2},
        {"IsOpened", SlotOf(&Base::IsOpened), 3},
        {"Close", SlotOf(&Base::Close), 4},
        {"GetModuleName", SlotOf(&Base::GetModuleName), 5},
        {"GetWidth", SlotOf(&Base::GetWidth), 6},
        {"SetWidth", SlotOf(&Base::SetWidth), 7},
        {"GetEffWidth", SlotOf(&Base::GetEffWidth), 8},
        {"GetHeight", SlotOf(&Base::GetHeight), 9},
        {"SetHeight", SlotOf(&Base::SetHeight), 10},
        {"GetSnapWidth", SlotOf(&Base::GetSnapWidth), 11},
        {"GetSnapEffWidth", SlotOf(&Base::GetSnapEffWidth), 12},
        {"GetSnapHeight", SlotOf(&Base::GetSnapHeight), 13},
        {"IsSnapAvailable", SlotOf(&Base::IsSnapAvailable), 14},
        {"GetBPP", SlotOf(&Base::GetBPP), 15},
        {"SetBPP", SlotOf(&Base::SetBPP), 16},
        {"EnumConnectedDevice", SlotOf(&Base::EnumConnectedDevice), 17},
        {"Reserved", SlotOf(&Base::Reserved), 18},
        {"GetFrame", SlotOf(&Base::GetFrame), 19},
        {"GetSnapFrame", SlotOf(&Base::GetSnapFrame), 20},
        {"Snap", SlotOf(&Base::Snap), 21},
        {"GetProperties", SlotOf(&Base::GetProperties), 22},
        {"SaveProperties", SlotOf(&Base::SaveProperties), 23},
        {"LoadProperties", SlotOf(&Base::LoadProperties), 24},
        {"ResetProperties", SlotOf(&Base::ResetProperties), 25},
        {"SetupDevice", SlotOf(&Base::SetupDevice), 26},
        {"GetPropAvailable", SlotOf(&Base::GetPropAvailable), 27},
        {"GetDeviceType", SlotOf(&Base::GetDeviceType), 28},
        {"StartGrab", SlotOf(&Base::StartGrab), 29},
        {"StopGrab", SlotOf(&Base::StopGrab), 30},
        {"GetMutex", SlotOf(&Base::GetMutex), 31},
        {"GetFrameEvent", SlotOf(&Base::GetFrameEvent), 32},
        {"GetFrameBuffer", SlotOf(&Base::GetFrameBuffer), 33},
        {"AllocFrameBuffer", SlotOf(&Base::AllocFrameBuffer), 34},
        {"SetManager", SlotOf(&Base::SetManager), 35},
        {"GetManager", SlotOf(&Base::GetManager), 36},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.operation) << c.name;
}

TEST(VideoDeviceBaseTest, ManagerCallbacksKeepTheirOrder)
{
    EXPECT_EQ(SlotOf(&COptirenManagerDummy::NotifyFormatChange), 2u);
    EXPECT_EQ(SlotOf(&COptirenManagerDummy::GetResourceInnstance), 3u);
    EXPECT_EQ(SlotOf(&COptirenManagerDummy::GetAppDataPath), 4u);
}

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
        device.SetBPP(c.bitsPerPixel);
        device.SetWidth(c.width);
        EXPECT_EQ(device.GetEffWidth(), c.stride) << c.width << " x " << c.bitsPerPixel;
        EXPECT_EQ(OptirenRowStride(c.width, c.bitsPerPixel), c.stride);
    }
}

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

    std::vector<__OptirenModuleInfo> list{{L"Other", 1, L"Other", L"", 2}};
    EXPECT_EQ(device.CVideoDeviceBase::EnumConnectedDevice(list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ModuleName, L"Other");
}

TEST(VideoDeviceBaseTest, FrameOfThreeRowsOfFivePixelsIsFortyEightBytes)
{
    TestVideoDevice device;
    device.Deliver(5, 3, 10);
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

TEST(VideoDeviceBaseTest, GetFrameBeforeTheFirstFrameCopiesNothing)
{
    TestVideoDevice device;
    device.SetWidth(4);
    device.SetHeight(4);
    std::vector<uint8_t> frame(48, 0xAB);
    EXPECT_EQ(device.GetFrame(frame.data()), 0);
    EXPECT_EQ(frame, std::vector<uint8_t>(48, 0xAB));
}

TEST(VideoDeviceBaseTest, GeometryLargerThanTheBufferIsNotCopied)
{
    TestVideoDevice device;
    device.Deliver(2, 2, 1);
    // A family that changes the geometry without reallocating.
    device.SetHeight(1000);
    std::vector<uint8_t> frame(1000 * 8);
    EXPECT_EQ(device.GetFrame(frame.data()), 0);
}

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

TEST(VideoDeviceBaseTest, GetPropAvailableReplacesTheCallersEntries)
{
    std::vector<__OptirenSetupProp> entries{{L"stale", 9}};
    TestVideoDevice bare;
    EXPECT_EQ(bare.GetPropAvailable(entries), 1);
    EXPECT_TRUE(entries.empty());

    TestVideoDevice device;
    device.AddSetupEntry(L"Exposure", 1);
    device.AddSetupEntry(L"Colour", 2);
    entries = {{L"stale", 9}, {L"older", 8}, {L"oldest", 7}};
    EXPECT_EQ(device.GetPropAvailable(entries), 1);
    const std::vector<__OptirenSetupProp> expected{{L"Exposure", 1}, {L"Colour", 2}};
    EXPECT_EQ(entries, expected);
}

TEST(VideoDeviceBaseTest, AllocFrameBufferReplacesTheBuffer)
{
    TestVideoDevice device;
    std::unique_lock lock(*device.GetMutex());
    uint8_t* first = device.AllocFrameBuffer(64);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device.GetFrameBuffer(), first);
    uint8_t* second = device.AllocFrameBuffer(0);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(device.GetFrameBuffer(), second);
    EXPECT_THROW(device.AllocFrameBuffer(-1), std::bad_alloc);
    EXPECT_EQ(device.GetFrameBuffer(), nullptr);
}
