/*
 * Tests the WDM video device on top of a fake V4L2 system: listing, opening, format choice, frame
 * conversion, error messages, setup entries and loss of the device. Most tests add a fake camera,
 * set its frames or failures, activate it through the manager and compare what the manager, the
 * fake and the recorded message boxes report. Frames and failures are set before activation,
 * because capture starts with it and the first buffers would otherwise carry something else.
 * Closing the device stores its size in an archive file, which ties one activation to the next.
 * Converted pictures are compared with swscale, Pillow or values worked out in the test.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDM.h"

#include "Optiren/CameraFileNames.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Optiren/DeviceSource/WDM/WdmTestSupport.h"
#include "tests/Support/PythonOracle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using namespace WdmTest;
using WdmSdk::FakeV4l2Call;
using WdmSdk::FakeV4l2Frame;
namespace fs = std::filesystem;

namespace {

constexpr char kNode[] = "/dev/video0";

class WdmDeviceTest : public WdmTestBase
{
protected:
    // The archive lies in the manager's application data folder under a name derived from the
    // device id, so a test can read, edit or look for it without asking the device.
    fs::path ArchiveFile(const std::wstring& id)
    {
        return KyFolders::ToPath(manager->GetAppDataPath()) / KyFolders::ToPath(CVideoDeviceWDM::ArchiveNameOf(id));
    }

    // Waits until the capture thread has handed back at least count buffers
    // it was given, so that each of those frames has passed the producer.
    bool WaitForRequeues(int count)
    {
        // Polls a counter in the fake, because the capture thread runs on its own and the test has
        // no other sign that a dropped frame has been dealt with.
        return WaitFor([&] { return fake->BuffersRequeued(kNode) >= count; });
    }
};

} // namespace

TEST_F(WdmDeviceTest, WithoutDevicesNoCameraIsListed)
{
    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    for (const auto& record : list)
        EXPECT_NE(record.ModuleName, L"WDM");

    // The system's own seam on a machine without capture nodes lists none too.
    WdmSdk::UseRealV4l2System();
    std::vector<WdmSdk::V4l2DeviceInfo> devices;
    // A machine that has a camera, or where the listing itself fails, must not fail the test, so
    // the result is checked only when neither is the case.
    if (WdmSdk::EnumerateCaptureDevices(devices) == 0 && !fs::exists("/dev/video0")) {
        EXPECT_TRUE(devices.empty());
    }
}

TEST_F(WdmDeviceTest, EnumerationListsCaptureNodesByTheirStableLinks)
{
    auto first = Camera("/dev/video0");
    first.card = "USB Camera";
    // This camera has both links and is expected under the by-id one, which stays the same when
    // the camera moves to another port.
    first.byId = "usb-Maker_USB_Camera-video-index0";
    first.byPath = "pci-0000:00:14.0-usb-0:1:1.0-video-index0";
    // The identical second camera has no serial, so only a by-path link.
    auto second = Camera("/dev/video2");
    second.card = "USB Camera";
    second.byId.clear();
    second.byPath = "pci-0000:00:14.0-usb-0:2:1.0-video-index0";
    auto bare = Camera("/dev/video4");
    bare.card = "Capture Card";
    // With neither link to go by, the node path itself has to serve as the id.
    bare.byId.clear();
    auto metadata = Camera("/dev/video1");
    // This node and the next two must not be listed: one captures only metadata, one only
    // multi-planar video, and one captures video but cannot stream.
    metadata.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    auto planar = Camera("/dev/video3");
    planar.deviceCaps = V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING;
    auto noStreaming = Camera("/dev/video5");
    noStreaming.deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE;
    for (const auto& description : {first, second, bare, metadata, planar, noStreaming})
        fake->AddDevice(description);

    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    std::vector<__OptirenModuleInfo> wdm;
    for (const auto& record : list) {
        if (record.ModuleName == L"WDM")
            wdm.push_back(record);
    }
    // The order follows the node numbers 0, 2 and 4. Two records share a name and differ only in
    // their id, so the id is what tells identical cameras apart.
    const std::vector<__OptirenModuleInfo> expected{
        {L"WDM", 1, L"USB Camera", L"/dev/v4l/by-id/usb-Maker_USB_Camera-video-index0", 0},
        {L"WDM", 1, L"USB Camera", L"/dev/v4l/by-path/pci-0000:00:14.0-usb-0:2:1.0-video-index0", 0},
        {L"WDM", 1, L"Capture Card", L"/dev/video4", 0},
    };
    EXPECT_EQ(wdm, expected);
    // WDM comes after Basler and before the emulator.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back().ModuleName, L"Emulator");

    // Each of the identical cameras keeps an archive of its own.
    EXPECT_NE(CVideoDeviceWDM::ArchiveNameOf(expected[0].GUID), CVideoDeviceWDM::ArchiveNameOf(expected[1].GUID));
    // One open and close for each id is enough to leave an archive behind, since closing writes
    // it.
    for (const auto& record : expected) {
        ASSERT_EQ(Activate(record.GUID), 1);
        manager->UnactivateDevice();
        EXPECT_TRUE(fs::exists(ArchiveFile(record.GUID)));
    }
}

TEST_F(WdmDeviceTest, ArchiveNamesHoldOnlyCharactersFileNamesAllow)
{
    // Forbidden characters turn into character references, mostly by code: a slash, code 47,
    // becomes &#47;. The ampersand and the hash sign stay as they are, and the vertical bar
    // becomes &#166;, which is the code of the broken bar and not its own.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/dev/v4l/by-id/usb-A:B", L"&#47;dev&#47;v4l&#47;by-id&#47;usb-A&#58;B"},
        {L"\\\\?\\usb#vid_046d&pid_0825#{65e8773d}\\global",
         L"&#92;&#92;&#63;&#92;usb#vid_046d&pid_0825#{65e8773d}&#92;global"},
        {L"a*b\"c<d>e|f", L"a&#042;b&quot;c&lt;d&gt;e&#166;f"},
    };
    for (const auto& [id, name] : cases) {
        EXPECT_EQ(CVideoDeviceWDM::ArchiveNameOf(id), name);
        // This looks at the expected text, but the check before has shown it equal to the result,
        // so it holds for both.
        EXPECT_EQ(name.find_first_of(L"\\/:*?\"<>|"), std::wstring::npos);
    }
}

TEST_F(WdmDeviceTest, AnIdNamingNoDeviceOpensNothingSilently)
{
    // One camera is present, so the ids below fail because they name something else and not
    // because the list is empty.
    fake->AddDevice(Camera(kNode));
    for (const wchar_t* id : {L"/dev/v4l/by-id/usb-Gone-video-index0", L"/dev/video9", L"@device:pnp:\\\\?\\usb"}) {
        CVideoDeviceWDM device;
        device.SetManager(manager.get());
        EXPECT_EQ(device.Open(0, id, 0), 0);
        // Without an archive name, closing has no file to write. The Close after a failed Open
        // must therefore leave no archive behind, which the file check confirms.
        EXPECT_EQ(device.GetArchiveName(), L"");
        device.Close(0);
        EXPECT_FALSE(fs::exists(ArchiveFile(id)));
    }
    CVideoDeviceWDM device;
    EXPECT_EQ(device.Open(0, nullptr, 0), 0);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(fake->OpenDescriptors(kNode), 0);
}

TEST_F(WdmDeviceTest, TheStoredSizeIsAskedForAgainAfterAReopen)
{
    // 640 x 480 is in both formats, while 1280 x 720 is only in MJPEG. The second size can thus
    // show that the stored size decides the format.
    WdmSdk::FakeV4l2FormatOffer yuyv{V4L2_PIX_FMT_YUYV, {{640, 480}, {320, 240}}};
    WdmSdk::FakeV4l2FormatOffer mjpeg{V4L2_PIX_FMT_MJPEG, {{1280, 720}, {640, 480}}};
    const std::wstring id = AddCamera(Camera(kNode, {yuyv, mjpeg}));

    // First open: the device's current format.
    ASSERT_EQ(Activate(id), 1);
    EXPECT_EQ(manager->GetWidth(), 640);
    EXPECT_EQ(manager->GetHeight(), 480);
    EXPECT_EQ(manager->GetBPP(), 24);
    // A row of 640 pixels takes 1920 bytes at 24 bits, already a multiple of four, so the rows
    // carry no padding: 1920 * 480 = 921600.
    EXPECT_EQ(manager->GetBufferSize(), 640 * 3 * 480);
    EXPECT_EQ(Device()->GetConnectedSubtype(), uint32_t{V4L2_PIX_FMT_YUYV});
    EXPECT_EQ(fake->AllocatedBuffers(kNode), 3u) << "the driver grants fewer buffers than asked";
    EXPECT_EQ(fake->MappedBuffers(kNode), 3u);
    EXPECT_TRUE(fake->IsStreaming(kNode));
    manager->UnactivateDevice();
    EXPECT_EQ(fake->OpenDescriptors(kNode), 0);
    EXPECT_EQ(fake->MappedBuffers(kNode), 0u);

    // The driver forgets its format; the archive remembers the size.
    fake->AddDevice(Camera(kNode, {yuyv, mjpeg}));
    CVideoDevicePropertiesBase stored;
    // Reads the file back with the plain properties class, to prove the size is on disk and not
    // just remembered by the manager.
    ASSERT_TRUE(stored.LoadArchive(ArchiveFile(id).wstring()));
    double width = 0, height = 0;
    EXPECT_TRUE(stored.Lookup(L"Width", width) && stored.Lookup(L"Height", height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // A size only MJPEG offers is asked for in MJPEG.
    stored.SetAt(L"Width", 1280);
    stored.SetAt(L"Height", 720);
    ASSERT_TRUE(stored.SaveArchive(ArchiveFile(id).wstring()));
    ASSERT_EQ(Activate(id), 1);
    EXPECT_EQ(fake->SetFormatRequests(kNode).back(), (std::pair<uint32_t, uint32_t>{1280, 720}));
    EXPECT_EQ(fake->SetFormatPixelFormats(kNode).back(), uint32_t{V4L2_PIX_FMT_MJPEG});
    EXPECT_EQ(manager->GetWidth(), 1280);
    manager->UnactivateDevice();

    // A size no format offers: the current format as it stands.
    stored.SetAt(L"Width", 800);
    stored.SetAt(L"Height", 600);
    ASSERT_TRUE(stored.SaveArchive(ArchiveFile(id).wstring()));
    ASSERT_EQ(Activate(id), 1);
    // The request for 800 x 600 must not show up, so the last one is still that of the previous
    // open. The camera was not added again in between, so it still stands at 1280 x 720 and the
    // width follows from that.
    EXPECT_EQ(fake->SetFormatRequests(kNode).back(), (std::pair<uint32_t, uint32_t>{1280, 720}));
    EXPECT_EQ(manager->GetWidth(), 1280);
}

TEST_F(WdmDeviceTest, UncompressedFramesMatchAnIndependentConversion)
{
    struct Case
    {
        uint32_t fourcc;
        const char* name;
        // YUV formats may differ by up to 3 per channel, because two converters round differently.
        // RGB, BGR and GREY only move bytes and have to match exactly.
        int tolerance;
    };
    const Case cases[] = {
        {V4L2_PIX_FMT_YUYV, "YUYV", 3}, {V4L2_PIX_FMT_UYVY, "UYVY", 3},  {V4L2_PIX_FMT_NV12, "NV12", 3},
        {V4L2_PIX_FMT_YUV420, "YU12", 3}, {V4L2_PIX_FMT_RGB24, "RGB24", 0}, {V4L2_PIX_FMT_BGR24, "BGR24", 0},
        {V4L2_PIX_FMT_GREY, "GREY", 0},
    };
    // 70 rows: more than two conversion strips and a partial one; rows padded.
    constexpr int kWidth = 46;
    constexpr int kHeight = 70;
    for (const Case& c : cases) {
        auto description = Camera(kNode, {{c.fourcc, {{kWidth, kHeight}}}});
        // Ten extra bytes at the end of each driver row. A conversion that took the rows as packed
        // would shift further with every row and miss the tolerance.
        description.rowPadding = 10;
        const std::wstring id = AddCamera(description);
        const v4l2_pix_format format = fake->CurrentFormat(kNode);
        // Makes sure the fake really padded the rows, or the case would prove less than it seems.
        // For YUYV this is 46 * 2 + 10 = 102 bytes.
        ASSERT_EQ(format.bytesperline, WdmSdk::MinimumBytesPerLine(c.fourcc, kWidth) + 10) << c.name;
        const std::vector<uint8_t> bytes = RandomBytes(format.sizeimage, c.fourcc);
        fake->SetFrame(kNode, FakeV4l2Frame{bytes});
        ASSERT_EQ(Activate(id), 1) << c.name;
        const auto frame = OptirenTest::GrabFrame(*manager);
        ASSERT_TRUE(frame) << c.name;
        ASSERT_EQ(frame->width, kWidth);
        ASSERT_EQ(frame->height, kHeight);
        ASSERT_EQ(frame->bpp, 24);

        std::vector<uint8_t> expected;
        // These formats need no colour arithmetic, so the expected bytes are built here in blue,
        // green, red order. In RGB24 pixel 1 lies at bytes 3 to 5, which go out as 5, 4, 3.
        if (c.fourcc == V4L2_PIX_FMT_RGB24 || c.fourcc == V4L2_PIX_FMT_BGR24 || c.fourcc == V4L2_PIX_FMT_GREY) {
            for (int y = 0; y < kHeight; ++y) {
                const uint8_t* row = bytes.data() + static_cast<size_t>(y) * format.bytesperline;
                for (int x = 0; x < kWidth; ++x) {
                    if (c.fourcc == V4L2_PIX_FMT_GREY)
                        expected.insert(expected.end(), {row[x], row[x], row[x]});
                    else if (c.fourcc == V4L2_PIX_FMT_RGB24)
                        expected.insert(expected.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
                    else
                        expected.insert(expected.end(), {row[3 * x], row[3 * x + 1], row[3 * x + 2]});
                }
            }
        } else {
            // swscale gets the padded row length too, so both conversions read the same pixels
            // from the same bytes.
            expected = SwscaleBgr(c.fourcc, kWidth, kHeight, static_cast<int>(format.bytesperline), bytes);
        }
        EXPECT_LE(LargestDifference(*frame, expected), c.tolerance) << c.name;
        // Rows are bottom row first, and the padding after each row stays 0.
        const size_t stride = frame->Stride();
        // A row holds 46 * 3 = 138 bytes of pixels. Whatever lies between that and the stride must
        // be 0 and not left over from a conversion that wrote past the row's end.
        for (int row = 0; row < kHeight; ++row) {
            for (size_t i = 3 * kWidth; i < stride; ++i)
                ASSERT_EQ(frame->bytes[row * stride + i], 0) << c.name;
        }
        manager->UnactivateDevice();
    }
}

// The JPEG comes from Pillow (tests/data/WDM, made by pillow_jpeg.py), and
// Pillow decodes it again once the device is closed: a child process started
// while the capture thread runs would share the address space with it until
// it executes, which ThreadSanitizer cannot follow.
TEST_F(WdmDeviceTest, MjpegFramesMatchPillowsDecode)
{
    // Neither 75 nor 41 is a multiple of 8, so the picture ends in partial JPEG blocks at the
    // right and bottom edges, where a decoder has to cut off the surplus.
    const fs::path jpeg = KyTest::TestDataDir() / "WDM" / "frame-75x41.jpg";
    const std::string encoded = KyTest::ReadFile(jpeg);
    const std::wstring id = AddCamera(Camera(kNode, {{V4L2_PIX_FMT_MJPEG, {{75, 41}}}}));
    fake->SetFrame(kNode, FakeV4l2Frame{std::vector<uint8_t>(encoded.begin(), encoded.end())});
    ASSERT_EQ(Activate(id), 1);
    const auto frame = OptirenTest::GrabFrame(*manager);
    manager->UnactivateDevice();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, 75);
    ASSERT_EQ(frame->height, 41);

    const fs::path rgb = KyTest::MakeTemporaryFolder("mjpeg") / "frame.rgb";
    const QJsonObject answer = KyTest::RunPythonOracle(
        "WDM/pillow_jpeg.py", {"decode", QString::fromStdString(jpeg.string()), QString::fromStdString(rgb.string())},
        "Pillow");
    ASSERT_EQ(answer.value("width").toInt(), 75);
    const std::string decoded = KyTest::ReadFile(rgb);
    ASSERT_EQ(decoded.size(), 75u * 41 * 3);
    std::vector<uint8_t> expected;
    // Pillow's file has packed red, green, blue triples, 75 * 41 * 3 = 9225 bytes in all; each
    // triple is turned round to match the order of the frame.
    for (size_t i = 0; i + 2 < decoded.size(); i += 3)
        expected.insert(expected.end(), {uint8_t(decoded[i + 2]), uint8_t(decoded[i + 1]), uint8_t(decoded[i])});
    // JPEG decoders may round differently in the last step, so a difference of 1 is allowed.
    EXPECT_LE(LargestDifference(*frame, expected), 1);
}

TEST_F(WdmDeviceTest, BrokenFramesAreDroppedWithoutAFrameEvent)
{
    const std::string good = KyTest::ReadFile(KyTest::TestDataDir() / "WDM" / "frame-32x24.jpg");
    const std::string otherSize = KyTest::ReadFile(KyTest::TestDataDir() / "WDM" / "frame-48x24.jpg");
    // The 40 bytes from the middle on become alternating ff and d8, which reads as start-of-image
    // markers inside the compressed data. The headers stay intact, so the damage only shows while
    // decoding.
    std::string corrupt = good;
    // Scan data past the headers, garbled with markers.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i)
        corrupt[i] = (i % 2) ? '\xff' : '\xd8';
    auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };

    struct Case
    {
        const char* name;
        uint32_t fourcc;
        FakeV4l2Frame frame;
    };
    // Each case breaks one thing. The flagged frame has its full 32 * 24 * 2 = 1536 bytes, so only
    // the flag can get it dropped, and the short one has 1535. The last part of the test picks the
    // corrupt JPEG by its index 3, so the order matters.
    const Case cases[] = {
        {"flagged as an error", V4L2_PIX_FMT_YUYV, {std::vector<uint8_t>(32 * 24 * 2, 0x80), V4L2_BUF_FLAG_ERROR}},
        {"short of its format", V4L2_PIX_FMT_YUYV, {std::vector<uint8_t>(32 * 24 * 2 - 1, 0x80)}},
        {"MJPEG truncated", V4L2_PIX_FMT_MJPEG, {bytes(good.substr(0, good.size() * 2 / 3))}},
        {"MJPEG corrupt", V4L2_PIX_FMT_MJPEG, {bytes(corrupt)}},
        {"MJPEG of another size", V4L2_PIX_FMT_MJPEG, {bytes(otherSize)}},
        {"MJPEG that is no JPEG", V4L2_PIX_FMT_MJPEG, {std::vector<uint8_t>(500, 0x42)}},
        {"empty", V4L2_PIX_FMT_MJPEG, {}},
    };
    for (const Case& c : cases) {
        const std::wstring id = AddCamera(Camera(kNode, {{c.fourcc, {{32, 24}}}}));
        fake->SetFrame(kNode, c.frame);
        ASSERT_EQ(Activate(id), 1) << c.name;
        // Without this wait the missing event would prove nothing, since the capture thread might
        // not have looked at a frame yet.
        ASSERT_TRUE(WaitForRequeues(3)) << c.name;
        EXPECT_FALSE(Device()->GetFrameEvent()->Wait(std::chrono::milliseconds(0))) << c.name;
        // The frame buffer still holds the zeroed frame, whole.
        std::vector<uint8_t> buffer(manager->GetBufferSize(), 0xAA);
        // The buffer was filled with 0xAA, so zeros in it can only come from this copy. A decoder
        // that had written some rows before giving up would leave other values.
        ASSERT_EQ(Device()->GetFrame(buffer.data()), 1);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size())) << c.name;
        manager->UnactivateDevice();
    }

    // The whole JPEG the broken ones were made from comes through, after a
    // broken one.
    const std::wstring id = AddCamera(Camera(kNode, {{V4L2_PIX_FMT_MJPEG, {{32, 24}}}}));
    // The queued corrupt frame is delivered first and the good one after it, which shows that a
    // bad frame does not end the capture.
    fake->QueueFrames(kNode, {cases[3].frame});
    fake->SetFrame(kNode, FakeV4l2Frame{bytes(good)});
    ASSERT_EQ(Activate(id), 1);
    const auto frame = OptirenTest::GrabFrame(*manager);
    ASSERT_TRUE(frame);
    // The bottom right pixel is among the last to be decoded, so a value other than black there
    // means the picture was filled to its end.
    EXPECT_NE(frame->At(31, 23), (Rgb{0, 0, 0}));
}

TEST_F(WdmDeviceTest, ALongerFrameFillsTheBufferAndDropsTheRest)
{
    auto description = Camera(kNode, {{V4L2_PIX_FMT_GREY, {{16, 8}}}});
    description.bufferSlack = 7;
    const std::wstring id = AddCamera(description);
    // The format needs 16 * 8 = 128 bytes and the frame brings 228. The surplus is 0xEE, so a
    // single such pixel would betray that bytes past the format were used.
    std::vector<uint8_t> bytes(16 * 8 + 100, 0x11);
    std::fill(bytes.begin() + 16 * 8, bytes.end(), 0xEE);
    fake->SetFrame(kNode, FakeV4l2Frame{bytes});
    ASSERT_EQ(Activate(id), 1);
    const auto frame = OptirenTest::GrabFrame(*manager);
    ASSERT_TRUE(frame);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(frame->At(x, y), (Rgb{0x11, 0x11, 0x11}));
    }
}

TEST_F(WdmDeviceTest, EachFailureShowsItsMessageAndLeavesNothingOpen)
{
    struct Case
    {
        const char* name;
        FakeV4l2Call call;
        int error;
        std::wstring message;
        // What Activate returns. Only a failed stream start still counts as opened, because by
        // then the device and its buffers are set up and just the run is lacking.
        int opened;
    };
    // The number in a message is errno in hexadecimal: EACCES is 13 and reads d, EBUSY is 16 and
    // reads 10, ENOSPC is 28 and reads 1c. The failures around the buffers share one message
    // without a number.
    const Case cases[] = {
        {"open", FakeV4l2Call::Open, EACCES, L"Error d: Cannot create video capture filter", 0},
        {"capabilities", FakeV4l2Call::QueryCap, EIO, L"Error 5: Cannot create video capture filter", 0},
        {"current format", FakeV4l2Call::GetFormat, EINVAL, L"Error 16: Cannot find VCapture:IAMStreamConfig", 0},
        {"format", FakeV4l2Call::SetFormat, EBUSY, L"Error 10: Cannot find VCapture:IAMStreamConfig", 0},
        {"buffers", FakeV4l2Call::RequestBuffers, ENOMEM, L"Cannot render video capture stream", 0},
        {"buffer query", FakeV4l2Call::QueryBuffer, EINVAL, L"Cannot render video capture stream", 0},
        {"mapping", FakeV4l2Call::Mmap, ENOMEM, L"Cannot render video capture stream", 0},
        {"queueing", FakeV4l2Call::QueueBuffer, EIO, L"Cannot render video capture stream", 0},
        {"streaming", FakeV4l2Call::StreamOn, ENOSPC, L"Error 1c: Cannot run preview graph", 1},
    };
    for (const Case& c : cases) {
        const std::wstring id = AddCamera(Camera(kNode));
        fake->FailCall(kNode, c.call, c.error);
        KyTest::ClearMessageBoxes();
        EXPECT_EQ(Activate(id), c.opened) << c.name;
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{c.message}) << c.name;
        // After a failed stream start the device stays open and may keep its mappings until it is
        // closed, so this check is for the other cases.
        if (!c.opened) {
            EXPECT_EQ(fake->MappedBuffers(kNode), 0u) << c.name;
        }
        EXPECT_FALSE(fake->IsStreaming(kNode)) << c.name;
        // Cleared so that the check after closing sees only what closing adds: a failure is
        // reported once, and tidying up after it must stay silent.
        KyTest::ClearMessageBoxes();
        manager->UnactivateDevice();
        EXPECT_TRUE(KyTest::MessageBoxes().empty()) << c.name;
        EXPECT_EQ(fake->OpenDescriptors(kNode), 0) << c.name;
        EXPECT_EQ(fake->AllocatedBuffers(kNode), 0u) << c.name;
    }
    ASSERT_FALSE(KyTest::MessageBoxes().size());

    // The box is the library's error box, captioned with the application.
    const std::wstring id = AddCamera(Camera(kNode));
    fake->FailCall(kNode, FakeV4l2Call::Open, EACCES);
    Activate(id);
    ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
    const auto box = KyTest::MessageBoxes().front();
    EXPECT_EQ(box.caption, QApplication::applicationName().toStdWString());
    // Bits 4 to 7 of a message box type hold the icon, so they are compared as a whole, while the
    // system modal flag is a bit of its own and tested alone.
    EXPECT_EQ(box.type & 0xF0, KyUi::MB_ICONEXCLAMATION);
    EXPECT_TRUE(box.type & KyUi::MB_SYSTEMMODAL);
}

TEST_F(WdmDeviceTest, StoppingThatFailsShowsItsMessage)
{
    const std::wstring id = AddCamera(Camera(kNode));
    ASSERT_EQ(Activate(id), 1);
    // Only one call fails, so the stop reports its error and the start that follows finds a
    // working driver and must deliver frames again.
    fake->FailCall(kNode, FakeV4l2Call::StreamOff, EIO, 1);
    EXPECT_EQ(Device()->StopGrab(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"Error 5: Cannot stop preview graph"});
    EXPECT_EQ(Device()->StartGrab(), 1);
    EXPECT_TRUE(OptirenTest::GrabFrame(*manager));
}

TEST_F(WdmDeviceTest, UnusableDriverFormatsAreRefused)
{
    struct Case
    {
        const char* name;
        uint32_t fourcc;
        uint32_t width, height, bytesPerLine;
        std::wstring message;
    };
    // Error 16 is hexadecimal for EINVAL, 22. At 24 bits per pixel, 40000 x 20000 would take
    // 2,400,000,000 bytes, more than a signed 32-bit int holds. A YUYV row of 64 pixels needs 128
    // bytes, so 127 is one short. The last case has sound measures and fails only later, hence the
    // other message.
    const Case cases[] = {
        {"no width", V4L2_PIX_FMT_YUYV, 0, 48, 0, L"Error 16: Cannot find VCapture:IAMStreamConfig"},
        {"no height", V4L2_PIX_FMT_YUYV, 64, 0, 128, L"Error 16: Cannot find VCapture:IAMStreamConfig"},
        {"beyond the frame limit", V4L2_PIX_FMT_GREY, 40000, 20000, 40000,
         L"Error 16: Cannot find VCapture:IAMStreamConfig"},
        {"rows short of their pixels", V4L2_PIX_FMT_YUYV, 64, 48, 127, L"Error 16: Cannot find VCapture:IAMStreamConfig"},
        {"odd width of a 4:2:2 format", V4L2_PIX_FMT_YUYV, 63, 48, 126, L"Error 16: Cannot find VCapture:IAMStreamConfig"},
        {"a format it cannot convert", V4L2_PIX_FMT_SGRBG10, 64, 48, 128, L"Cannot render video capture stream"},
    };
    for (const Case& c : cases) {
        const std::wstring id = AddCamera(Camera(kNode));
        v4l2_pix_format format{};
        format.pixelformat = c.fourcc;
        format.width = c.width;
        format.height = c.height;
        format.bytesperline = c.bytesPerLine;
        // Kept in step with the row length and height, so that the image size is not a second
        // reason for the refusal.
        format.sizeimage = c.bytesPerLine * c.height;
        fake->OverrideFormat(kNode, format);
        KyTest::ClearMessageBoxes();
        EXPECT_EQ(Activate(id), 0) << c.name;
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{c.message}) << c.name;
        // A refused format must not leave a frame buffer of its size behind.
        EXPECT_EQ(manager->GetBufferSize(), 0) << c.name;
        EXPECT_EQ(fake->AllocatedBuffers(kNode), 0u) << c.name;
        manager->UnactivateDevice();
    }

    // A device that offers nothing convertible.
    const std::wstring id = AddCamera(Camera(kNode, {{V4L2_PIX_FMT_SRGGB8, {{64, 48}}}}));
    KyTest::ClearMessageBoxes();
    EXPECT_EQ(Activate(id), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"Cannot render video capture stream"});
}

TEST_F(WdmDeviceTest, AnUnreadableDevFolderIsReported)
{
    // A folder that cannot be read is told apart from one without cameras: both give an empty
    // list, but only this one returns 0 with a message.
    fake->SetDevUnreadable(true);
    CVideoDeviceWDM device;
    device.SetManager(manager.get());
    std::vector<__OptirenModuleInfo> list;
    EXPECT_EQ(device.EnumConnectedDevice(list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"Error Creating Device Enumerator"});
}

TEST_F(WdmDeviceTest, WithoutALanguageLibraryNothingIsShownOrNamed)
{
    auto description = Camera(kNode);
    description.controls = {WdmSdk::FakeV4l2ControlDescription{}};
    const std::wstring id = AddCamera(description);
    COptirenManagerDummy noLanguage;
    {
        // The inner block ends this device's life before the open failure is set up, so the two
        // parts do not share the node.
        CVideoDeviceWDM device;
        device.SetManager(&noLanguage);
        ASSERT_EQ(device.Open(0, id.c_str(), 0), 1);
        std::vector<__OptirenSetupProp> entries;
        device.GetPropAvailable(entries);
        // The names are empty because their texts come from the language library, but the ids 1
        // and 16 remain, so the entries can still be told apart.
        EXPECT_EQ(entries, (std::vector<__OptirenSetupProp>{{L"", 1}, {L"", 16}}));
    }
    fake->FailCall(kNode, FakeV4l2Call::Open, EACCES);
    CVideoDeviceWDM device;
    device.SetManager(&noLanguage);
    EXPECT_EQ(device.Open(0, id.c_str(), 0), 0);
    fake->SetDevUnreadable(true);
    std::vector<__OptirenModuleInfo> list;
    // Both the refused open and the unreadable folder show a box in the tests above. With no text
    // to show, neither may bring up an empty one.
    device.EnumConnectedDevice(list);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

TEST_F(WdmDeviceTest, SetupEntriesFollowWhatTheDeviceHas)
{
    using Input = WdmSdk::FakeV4l2InputDescription;
    struct Case
    {
        const char* name;
        bool controls;
        std::vector<Input> inputs;
        std::vector<__OptirenSetupProp> entries;
    };
    // The first input is the current one. A single input gives no crossbar entry, two do, and the
    // tuner entry appears because the television input comes first in the last case.
    const Case cases[] = {
        {"plain webcam", false, {Input{}}, {{L"Capture Pin", 16}}},
        {"with controls", true, {Input{}}, {{L"Capture Filter", 1}, {L"Capture Pin", 16}}},
        {"two inputs", false, {Input{}, Input{"S-Video"}}, {{L"Capture Pin", 16}, {L"Cross Bar", 4096}}},
        {"tuner input",
         true,
         {Input{"Television", V4L2_INPUT_TYPE_TUNER}, Input{"Composite"}},
         {{L"Capture Filter", 1}, {L"Capture Pin", 16}, {L"Cross Bar", 4096}, {L"TV Tuner", 1048576}}},
    };
    for (const Case& c : cases) {
        auto description = Camera(kNode);
        if (c.controls)
            description.controls = {WdmSdk::FakeV4l2ControlDescription{}};
        description.inputs = c.inputs;
        ASSERT_EQ(Activate(AddCamera(description)), 1) << c.name;
        std::vector<__OptirenSetupProp> entries;
        manager->GetActiveDevicePropAvailable(entries);
        EXPECT_EQ(entries, c.entries) << c.name;
        // Each id is a single bit, so the entries join into one mask. The last case gives 1 + 16 +
        // 4096 + 1048576 = 1052689, which must equal the available pages; the list and the mask
        // cannot drift apart unnoticed.
        uint32_t bits = 0;
        for (const auto& entry : c.entries)
            bits |= entry.Id;
        EXPECT_EQ(Device()->GetAvailablePages(), bits) << c.name;
        manager->UnactivateDevice();
    }
}

TEST_F(WdmDeviceTest, AVanishingDeviceEndsCaptureAndClosesQuietly)
{
    const std::wstring id = AddCamera(Camera(kNode));
    ASSERT_EQ(Activate(id), 1);
    ASSERT_TRUE(OptirenTest::GrabFrame(*manager));
    fake->Unplug(kNode);
    // The capture thread finds out by itself that the device is gone, some time after the unplug,
    // so the test has to wait for it to end.
    ASSERT_TRUE(WaitFor([&] { return !Device()->GetCaptureDevice().IsCapturing(); }));
    EXPECT_TRUE(Device()->GetCaptureDevice().HasVanished());
    std::vector<uint8_t> buffer(manager->GetBufferSize());
    int width = 0, height = 0, bpp = 0;
    // A frame from before the unplug may have left the event set. Without the reset the grab could
    // succeed with that old frame instead of returning 0.
    Device()->GetFrameEvent()->Reset();
    EXPECT_EQ(manager->GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp), 0);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager->UnactivateDevice(), 1);
    // Closing must not sit out a long wait for a frame that will never come.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(fake->OpenDescriptors(kNode), 0);
    EXPECT_EQ(fake->MappedBuffers(kNode), 0u);

    // Listed no more; its id now names nothing.
    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](auto& r) { return r.ModuleName == L"WDM"; }));
    // The id was good a moment ago, but with the node gone it is treated like any unknown id:
    // nothing opens and no message is shown.
    EXPECT_EQ(Activate(id), 0);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}
