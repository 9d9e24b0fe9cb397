/*
 * Runs the camera device against simulated cameras, from listing and opening to frames, settings
 * files and closing. Frames pass from the simulator through the device to the manager, where the
 * tests fetch them and compare them with pictures built by Qt. A call log keyed by ordinal shows
 * which library calls a frame, an open or a refresh makes and in what order, and calls made to
 * fail show what is left behind. Settings have to be on disk before a camera is activated, because
 * opening reads them, and a camera is let go before the next case resets the simulator.
 */
#include "tests/Optiren/DeviceSource/Sentech/SentechTestSupport.h"

#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "tests/Support/PythonOracle.h"

#include <QImage>
#include <QJsonObject>
#include <QTransform>

#include <gmock/gmock.h>

using namespace SentechTest;
using SentechSdk::SimulatedCameraState;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Adds what the device tests need on top of the shared base: a frame that reports its own absence,
// a settings file prepared before opening, and a reader for settings files that is independent of
// the program's own.
class SentechDevice : public SentechTestBase
{
protected:
    // The frame the camera sends next, through the manager.
    Frame NextFrame()
    {
        // A missing frame is recorded with ADD_FAILURE and an empty one is returned, since gtest's
        // ASSERT macros need a function that returns void.
        std::optional<Frame> frame = GrabFrame(*manager);
        if (!frame) {
            ADD_FAILURE() << "no frame came";
            return {};
        }
        return *frame;
    }

    // A "Default" settings file with the device's mirror and rotation, as a
    // user may have changed them.
    static void WriteDefault(const std::wstring& mirror, const std::wstring& rotation)
    {
        // Has to run before the camera is activated, as the file is read on opening. The values
        // are strings so that a test can also write ones that aren't valid modes, such as "junk".
        const std::wstring file = KyFolders::FromPath(SettingsFile("Default"));
        ASSERT_TRUE(KyProfile::WriteString(file, L"Transfer-0A2C", L"Shutter", L"1000"));
        ASSERT_TRUE(KyProfile::WriteString(file, L"Other-0A2C", L"MirrorMode", mirror));
        ASSERT_TRUE(KyProfile::WriteString(file, L"Other-0A2C", L"RotationMode", rotation));
    }

    // Parses the file in a Python child process, so a mistake shared by the program's own reading
    // and writing can't hide itself.
    static QJsonObject ReadIni(const std::filesystem::path& file)
    {
        return KyTest::RunPythonOracle(std::filesystem::path("Sentech") / "read_ini.py",
                                       {QString::fromStdString(file.string())}, "reading " + file.string());
    }
};

// A grey scene in which every pixel differs.
std::vector<SimulatedRgb> GradientScene(int width, int height)
{
    // Rows are stored one after the other from the top, so pixel (x, y) is entry y * width + x. A
    // row starts 40 above the one before and a column adds 5, so greys differ for widths up to 8.
    // In the 6 x 4 scene row 0 runs from 10 to 35, row 1 starts at 50, and the last pixel is 10 +
    // 120 + 25 = 155, well within a byte.
    std::vector<SimulatedRgb> scene;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto grey = static_cast<uint8_t>(10 + 40 * y + 5 * x);
            scene.push_back({grey, grey, grey});
        }
    }
    return scene;
}

// The picture mirrored and turned clockwise by Qt, as the oracle.
QImage Turned(const QImage& picture, int mirror, int rotation)
{
    // A mode outside 0 to 3 leaves the picture as it is, for the mirror and the rotation together.
    const bool known = mirror >= 0 && mirror <= 3 && rotation >= 0 && rotation <= 3;
    if (!known)
        return picture;
    // The mirror comes first and the turn second, and the order matters: at 90 degrees a
    // horizontal mirror done after the turn would give the same picture as a vertical one done
    // before it. Bit 1 mirrors left to right, bit 2 top to bottom.
    const QImage mirrored = picture.mirrored(mirror & 1, (mirror & 2) != 0);
    return mirrored.transformed(QTransform().rotate(90.0 * rotation));
}

// Asks the callback for each pixel from the top left on, so one helper serves quadrant, gradient
// and plain scenes.
QImage PictureOf(int width, int height, const std::function<Rgb(int, int)>& pixel)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            picture.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    }
    return picture;
}

// The geometry is checked before any pixel is read, because the loops take their bounds from the
// frame and read the expected picture with them. The first wrong pixel ends the comparison, so a
// bad frame gives one message and not one for each pixel. ASSERT leaves only this helper; the
// calling test goes on.
void ExpectFrameIs(const Frame& frame, const QImage& expected)
{
    ASSERT_EQ(frame.width, expected.width());
    ASSERT_EQ(frame.height, expected.height());
    ASSERT_EQ(frame.bpp, 24);
    ASSERT_EQ(frame.bytes.size(), frame.Stride() * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const QRgb c = expected.pixel(x, y);
            ASSERT_EQ(frame.At(x, y), (Rgb{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                           static_cast<uint8_t>(qBlue(c))}))
                << "at " << x << ", " << y;
        }
    }
}

} // namespace

// Two cameras share a name and one can't be read, so the list has to keep duplicates, leave out
// the unreadable one and number what remains without a gap.
TEST_F(SentechDevice, ListsTheCamerasWhoseNameCanBeReadInTheLibrarysOrder)
{
    Cameras().AddCamera(Camera(L"Left"));
    const int unreadable = Cameras().AddCamera(Camera(L"Broken"));
    Cameras().AddCamera(Camera(L"Left"));
    Cameras().AddCamera(Camera(L"Right"));
    // Refuses the reading of the name (28) for this camera alone.
    Cameras().FailCalls(unreadable, 28);

    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    // The manager may list modules from other sources as well. Only this camera type is kept, so
    // the count doesn't depend on the machine.
    std::erase_if(list, [](const __OptirenModuleInfo& info) { return info.ModuleName != L"Marbeck Camera"; });
    ASSERT_EQ(list.size(), 3u);
    const std::wstring names[] = {L"Left", L"Left", L"Right"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].ModuleName, L"Marbeck Camera");
        EXPECT_EQ(list[i].DisplayName, L"Marbeck Camera");
        EXPECT_EQ(list[i].Type, 3);
        // The camera's own name is handed out in the GUID field, while both name fields hold the
        // type. That field is therefore what tells the entries apart, except for the two cameras
        // with the same name.
        EXPECT_EQ(list[i].GUID, names[i]);
        EXPECT_EQ(list[i].Order, i);
    }
    for (int camera = 0; camera < 4; ++camera)
        EXPECT_FALSE(Cameras().IsOpen(camera)) << camera;
}

// A name decides alone when one is given; the order is used only when the name is null.
TEST_F(SentechDevice, OpensByNameTheFirstOfThatNameAndByOrderTheNthReadableCamera)
{
    struct Case
    {
        const wchar_t* id;
        int order;
        int opened; // the camera's index, -1 for none
    };
    // "Left" with order 5 still opens camera 0, the first of that name. Without a name the
    // unreadable camera 1 isn't counted, so orders 0, 1 and 2 mean cameras 0, 2 and 3, and order 3
    // finds nothing. The name is compared with its case, so "left" finds none.
    const Case cases[] = {
        {L"Left", 0, 0}, {L"Left", 5, 0}, {L"Right", 0, 3}, {nullptr, 0, 0}, {nullptr, 1, 2},
        {nullptr, 2, 3}, {nullptr, 3, -1}, {L"left", 0, -1}, {L"Broken", 0, -1},
    };
    for (const Case& c : cases) {
        ResetCameras();
        for (const wchar_t* name : {L"Left", L"Broken", L"Left", L"Right"})
            Cameras().AddCamera(Camera(name));
        Cameras().FailCalls(1, 28);
        SCOPED_TRACE(testing::Message() << (c.id ? KyText::ToUtf8(c.id) : "null") << " " << c.order);
        CVideoDeviceSentechUSB device;
        EXPECT_EQ(device.Open(0, c.id, c.order), c.opened >= 0 ? 1 : 0);
        for (int camera = 0; camera < 4; ++camera) {
            EXPECT_EQ(Cameras().IsOpen(camera), camera == c.opened) << camera;
            EXPECT_EQ(Cameras().IsTransferring(camera), camera == c.opened) << camera;
        }
        if (c.opened >= 0) {
            // The order is reported as it was passed, even where the name chose the camera: "Left"
            // with 5 reports 5.
            EXPECT_EQ(device.GetOrder(), c.order);
            EXPECT_EQ(device.GetCameraId(), c.opened == 3 ? L"Right" : L"Left");
        }
        // Close is also called when the open failed, so it has to cope with a device that has no
        // camera.
        device.Close(0);
        // A case that opened nothing has index -1, which the simulator can't look up, so camera 0
        // is checked in its place.
        EXPECT_FALSE(Cameras().IsOpen(std::max(c.opened, 0)));
    }
}

// Opening is a series of calls, and each of those listed is refused once in turn. Wherever it
// breaks off, the device has to close the camera and forget its handle.
TEST_F(SentechDevice, OpenLeavesNoCameraOpenWhenAReadARegistrationOrTheTransferFails)
{
    // Function 256 is needed for call 32 to be made at all when opening; without it that refusal
    // would never be used up where the test expects it.
    const int camera = Cameras().AddCamera([] {
        SimulatedCameraDescription description = Camera(L"Cam");
        description.functions = {256};
        return description;
    }());
    for (const int ordinal : {26, 84, 95, 101, 17, 145, 32, 164, 5, 6, 7, 3}) {
        SCOPED_TRACE(ordinal);
        // The count of 1 matters: the second activation below has to succeed with nothing reset in
        // between.
        Cameras().FailCalls(camera, ordinal, 1);
        EXPECT_EQ(Activate(L"Cam"), 0);
        EXPECT_FALSE(Cameras().IsOpen(camera));
        EXPECT_FALSE(Cameras().IsTransferring(camera));
        EXPECT_EQ(Device()->GetHandle(), 0u);
        EXPECT_EQ(Device()->SetupDevice(0), 0);
        // The camera was left free: the next open works.
        EXPECT_EQ(Activate(L"Cam"), 1);
        EXPECT_TRUE(Cameras().IsTransferring(camera));
        manager->UnactivateDevice();
        EXPECT_FALSE(Cameras().IsOpen(camera));
    }
}

// Compares the whole list of calls made for a frame, so an extra, missing or misplaced step fails
// as well. The cases differ in one setting at a time where they can.
TEST_F(SentechDevice, EachTransferKindRunsItsChainOfCalls)
{
    struct Case
    {
        const char* what;
        uint32_t bits;
        uint16_t colours;
        std::set<uint32_t> functions;
        uint32_t correctionFlags;
        uint8_t alcMode;
        std::vector<int> chain;
    };
    // The chains show what each setting adds. Call 87 comes with transfers of more than 8 bits,
    // and 23, 79 and 73 with raw colour. Pictures already in colour (24 and 48 bits) need just 86
    // and 94. Call 107 is left out when the camera has function 25 or 26. Call 60 appears for a
    // colour camera with flags 0x1001, but not with 0x0003, nor on a grey one with 0x2002.
    // Exposure mode 2 adds 144 and 143.
    const std::vector<Case> cases = {
        {"colour 8 bits", 1, 2, {}, 0, 0, {86, 107, 23, 79, 52, 18, 80, 73, 63}},
        {"colour 10 bits", 2, 3, {}, 0, 0, {86, 87, 107, 23, 79, 52, 18, 80, 73, 63}},
        {"colour 16 bits", 16, 5, {}, 0, 0, {86, 87, 107, 23, 79, 52, 18, 80, 73, 63}},
        {"grey 8 bits", 32, 1, {}, 0, 0, {86, 107, 52, 18, 80, 63}},
        {"grey 12 bits", 128, 1, {}, 0, 0, {86, 87, 107, 52, 18, 80, 63}},
        {"colour 24 bits", 1024, 2, {}, 0, 0, {86, 94}},
        {"colour 48 bits", 2048, 2, {}, 0, 0, {86, 94}},
        {"exposure in the camera", 1, 2, {25}, 0, 0, {86, 23, 79, 52, 18, 80, 73, 63}},
        {"exposure in the camera too", 32, 1, {26}, 0, 0, {86, 52, 18, 80, 63}},
        {"defect correction", 1, 2, {256}, 0x1001, 0, {86, 107, 60, 23, 79, 52, 18, 80, 73, 63}},
        {"defect correction on grey", 32, 1, {256}, 0x2002, 0, {86, 107, 52, 18, 80, 63}},
        {"no defect correction without both bits", 1, 2, {256}, 0x0003, 0, {86, 107, 23, 79, 52, 18, 80, 73, 63}},
        {"automatic exposure on target", 1, 2, {}, 0, 2, {86, 107, 144, 143, 23, 79, 52, 18, 80, 73, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCameras();
        SimulatedCameraDescription description = Camera(L"Cam");
        description.transferBits = c.bits;
        description.colourArray = c.colours;
        description.functions = c.functions;
        description.state.correctionFlags = c.correctionFlags;
        description.state.exposureControlMode = c.alcMode;
        // A uniform scene at the target: the exposure control never steps.
        description.scene.assign(description.width * description.height, {128, 128, 128});
        const int camera = Cameras().AddCamera(description);
        ASSERT_EQ(Activate(L"Cam"), 1);
        ASSERT_TRUE(GrabFrame(*manager));
        // The log is emptied once a first frame has arrived, so the calls made while opening don't
        // mix with those of the frames compared.
        Cameras().ClearCalls();
        ASSERT_TRUE(WaitForFrames(camera, 4));
        const auto chains = FrameChains(camera);
        ASSERT_GE(chains.size(), 2u);
        for (const auto& chain : chains)
            EXPECT_THAT(chain, ElementsAreArray(c.chain));
        manager->UnactivateDevice();
    }
}

// Whatever the camera sends, the host gets 24 bits per pixel, grey cameras included. The odd width
// makes a wrong row length show as a slanted picture.
TEST_F(SentechDevice, EveryTransferKindArrivesAsBottomUpBgr)
{
    struct Case
    {
        const char* what;
        uint32_t bits;
        uint16_t colours;
        bool grey;
    };
    // "grey sensor, raw 8" uses the same transfer bits as "RGGB 8" but a sensor without colours,
    // so the sensor and not the transfer kind decides that the result is grey.
    const Case cases[] = {
        {"RGGB 8", 1, 2, false},      {"GRBG 10", 2, 3, false},   {"GBRG 12", 4, 4, false},
        {"BGGR 14", 8, 5, false},     {"RGGB 16", 16, 2, false},  {"grey 8", 32, 1, true},
        {"grey 10", 64, 1, true},     {"grey 16", 512, 1, true},  {"grey sensor, raw 8", 1, 1, true},
        {"colour 24", 1024, 2, false}, {"colour 48", 2048, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCameras();
        SimulatedCameraDescription description = Camera(L"Cam");
        description.width = 17; // rows of 51 bytes, padded to 52
        description.height = 8;
        description.transferBits = c.bits;
        description.colourArray = c.colours;
        Cameras().AddCamera(description);
        ASSERT_EQ(Activate(L"Cam"), 1);
        EXPECT_EQ(manager->GetBPP(), 24);
        const Frame frame = NextFrame();
        ExpectFrameIs(frame, PictureOf(17, 8, [&](int x, int y) {
                          // The expected colour comes from the scene and not from the raw values.
                          // For a grey camera it is reduced to its grey first.
                          const SimulatedRgb colour = QuadrantAt(x, y, 17, 8);
                          return c.grey ? Grey(colour) : ToRgb(colour);
                      }));
        manager->UnactivateDevice();
    }
}

// The modes are read from a settings file and checked against Qt's own mirroring and turning, on
// sizes whose rows do and don't need padding.
TEST_F(SentechDevice, MirrorAndRotationTurnThePicture)
{
    struct Case
    {
        const wchar_t* mirror;
        const wchar_t* rotation;
        int expectedMirror;
        int expectedRotation;
    };
    std::vector<Case> cases;
    static const wchar_t* kNumbers[] = {L"0", L"1", L"2", L"3"};
    for (int mirror = 0; mirror < 4; ++mirror) {
        for (int rotation = 0; rotation < 4; ++rotation)
            cases.push_back({kNumbers[mirror], kNumbers[rotation], mirror, rotation});
    }
    // Modes the library does not know mean none; the camera's own mirror bits
    // are not the device's.
    cases.push_back({L"7", L"9", 0, 0});
    // 7 has both mirror bits set and still means none, so an unknown mode isn't cut down to its
    // low bits. 300 doesn't fit in a byte and must not turn into some other mode; the valid
    // rotation beside it still counts.
    cases.push_back({L"300", L"1", 0, 1});
    // 19 is 16 + 3: the 16 belongs to the camera and is dropped, and the device's 3 stays.
    cases.push_back({L"19", L"0", 3, 0});
    cases.push_back({L"junk", L"-1", 0, 0});

    // Hides the base class's Camera function within this test, which is why the description below
    // is fetched with its full name.
    struct Camera
    {
        const char* what;
        uint32_t width;
        uint32_t height;
        uint16_t colours;
        uint32_t bits;
        bool uniform;
    };
    // 5 x 3 needs 48 bytes as it comes and 60 turned.
    const Camera kinds[] = {{"grey 6 x 4", 6, 4, 1, 32, false},
                            {"colour 16 x 8", 16, 8, 2, 1, false},
                            {"grey 5 x 3", 5, 3, 1, 32, false},
                            {"colour 5 x 3", 5, 3, 3, 1, true},
                            {"colour 10 bits 5 x 3", 5, 3, 4, 2, true}};
    // Every mode on two cameras; the turns that swap width and height on
    // the small ones.
    const std::vector<Case> swapping = {{L"0", L"1", 0, 1}, {L"0", L"3", 0, 3}, {L"3", L"1", 3, 1}, {L"1", L"3", 1, 3}};
    for (const Camera& kind : kinds) {
        // The 5 pixel wide cameras run the four turns by 90 or 270 degrees, and the others all
        // twenty modes: 2 * 20 + 3 * 4 = 52 openings.
        for (const Case& c : kind.width == 5 ? swapping : cases) {
            SCOPED_TRACE(testing::Message() << kind.what << " mirror " << KyText::ToUtf8(c.mirror) << " rotation "
                                            << KyText::ToUtf8(c.rotation));
            ResetCameras();
            SimulatedCameraDescription description = SentechTestBase::Camera(L"Cam");
            description.width = kind.width;
            description.height = kind.height;
            description.colourArray = kind.colours;
            description.transferBits = kind.bits;
            const int w = static_cast<int>(kind.width);
            const int h = static_cast<int>(kind.height);
            // A plain scene looks the same however it is turned, so these cameras check the size,
            // the padding and the colour but not the direction. A colour camera that isn't plain
            // keeps an empty scene, which stands for the four quadrants.
            if (kind.uniform)
                description.scene.assign(kind.width * kind.height, {90, 150, 210});
            else if (kind.colours == 1)
                description.scene = GradientScene(w, h);
            Cameras().AddCamera(description);
            // Written after the reset and before the activation that reads it.
            WriteDefault(c.mirror, c.rotation);
            ASSERT_EQ(Activate(L"Cam"), 1);
            const QImage picture = PictureOf(w, h, [&](int x, int y) {
                if (!description.scene.empty()) {
                    const SimulatedRgb s = description.scene[static_cast<size_t>(y) * w + x];
                    return kind.colours == 1 ? Grey(s) : ToRgb(s);
                }
                return ToRgb(QuadrantAt(x, y, w, h));
            });
            const QImage expected = Turned(picture, c.expectedMirror, c.expectedRotation);
            const Frame frame = NextFrame();
            ExpectFrameIs(frame, expected);
            EXPECT_EQ(manager->GetWidth(), expected.width());
            // Rows are rounded up to a multiple of 4 bytes. A width of 5 gives (15 + 3) & ~3 = 16,
            // times 3 rows = 48; turned, a width of 3 gives (9 + 3) & ~3 = 12, times 5 rows = 60.
            EXPECT_EQ(manager->GetBufferSize(), expected.height() * ((3 * expected.width() + 3) & ~3));
            manager->UnactivateDevice();
        }
    }
}

// The camera goes on sending 5 x 3 while the device hands out 3 x 5. Comparing the incoming size
// with the outgoing one would report a new format at every frame, which is what this test rules
// out.
TEST_F(SentechDevice, ATurnedFrameReportsItsGeometryOnceAndKeepsItsBuffer)
{
    SimulatedCameraDescription description = Camera(L"Cam");
    description.width = 5;
    description.height = 3;
    Cameras().AddCamera(description);
    WriteDefault(L"0", L"1");
    ASSERT_EQ(Activate(L"Cam"), 1);
    // The first frame settles the geometry. Only after it is a result of -1 one change too many.
    ASSERT_TRUE(GrabFrame(*manager));
    EXPECT_EQ(manager->GetWidth(), 3);
    EXPECT_EQ(manager->GetHeight(), 5);
    const uint8_t* buffer = Device()->GetFrameBuffer();
    // Every further frame keeps the geometry: no format change, same buffer.
    int frames = 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(manager->GetBufferSize()));
    // Up to 200 calls are made to get 20 frames, since a call may come back without one. The limit
    // keeps the test from running forever if frames stop.
    for (int i = 0; i < 200 && frames < 20; ++i) {
        int width = 0, height = 0, bpp = 0;
        const int result = manager->GrabSource(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &bpp);
        ASSERT_NE(result, -1) << "after " << frames << " frames";
        frames += result == 1;
    }
    EXPECT_EQ(frames, 20);
    // The same address shows that the buffer wasn't allocated again, so a pointer taken earlier
    // still points at the current one.
    EXPECT_EQ(Device()->GetFrameBuffer(), buffer);
}

// One frame would need 300000 bytes a row times 100000 rows, 30 billion bytes, far more than an
// int can count. The size has to be refused before anything is allocated: width 0, no buffer, and
// no call after the first (86) in any frame.
TEST_F(SentechDevice, AFrameNoBufferCanHoldIsLeftAlone)
{
    SimulatedCameraDescription description = Camera(L"Cam");
    description.reportedWidth = 100000;
    description.reportedHeight = 100000;
    const int camera = Cameras().AddCamera(description);
    ASSERT_EQ(Activate(L"Cam"), 1);
    // The camera must go on sending although its frames are dropped.
    ASSERT_TRUE(WaitForFrames(camera, 3));
    std::vector<uint8_t> bytes(16);
    int width = 0, height = 0, bpp = 0;
    EXPECT_EQ(manager->GrabSource(bytes.data(), 0, &width, &height, &bpp), 0);
    EXPECT_EQ(manager->GetWidth(), 0);
    EXPECT_EQ(Device()->GetFrameBuffer(), nullptr);
    for (const auto& chain : FrameChains(camera))
        EXPECT_THAT(chain, ElementsAre(86));
}

// A changed shutter shows only some frames later, so the control waits before it measures again.
// Otherwise it would step on old pictures and overshoot.
TEST_F(SentechDevice, SoftwareExposureControlRestsFiveFramesAfterAStep)
{
    struct Case
    {
        const char* what;
        std::set<uint32_t> functions;
        uint32_t correctionFlags;
        bool rests;
    };
    const Case cases[] = {
        {"rests", {}, 0, true},
        {"correction flags that step themselves", {256}, 0x0001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCameras();
        SimulatedCameraDescription description = Camera(L"Cam");
        description.functions = c.functions;
        description.state.correctionFlags = c.correctionFlags;
        description.state.exposureControlMode = 2;
        // The target of 20 lies far below the scene's 250, so the control has a reason to step
        // whenever it runs.
        description.state.exposureControlTarget = 20;
        // Far too bright: every step lowers the shutter.
        description.scene.assign(description.width * description.height, {250, 250, 250});
        const int camera = Cameras().AddCamera(description);
        ASSERT_EQ(Activate(L"Cam"), 1);
        ASSERT_TRUE(WaitForFrames(camera, 20));
        // Stops the transfer first, so the log no longer grows while it is read.
        manager->UnactivateDevice();
        // Call 143 marks a frame in which the exposure control ran.
        std::vector<bool> stepped;
        for (const auto& chain : FrameChains(camera))
            stepped.push_back(std::find(chain.begin(), chain.end(), 143) != chain.end());
        // Thirteen frames cover three runs with their pauses: with rests they fall on frames 0, 6
        // and 12, five frames apart. With function 256 and flag 0x0001 there is no rest, so the
        // control runs in every one.
        ASSERT_GE(stepped.size(), 13u);
        for (size_t i = 0; i < 13; ++i)
            EXPECT_EQ(stepped[i], !c.rests || i % 6 == 0) << "frame " << i;
        EXPECT_LT(Cameras().State(camera).shutter, 1000u);
    }
}

// The camera's name becomes part of a file name, so characters that a path can't hold are written
// as character references. The name itself has to come back unchanged from GetUserName.
TEST_F(SentechDevice, TheArchiveIsNamedByTheCameraNameWithCharacterReferences)
{
    struct Case
    {
        std::wstring name;
        std::wstring archive;
    };
    const std::wstring longName(250, L'n');
    // Each forbidden character has its own replacement, for example "/" becomes "&#47;". A name
    // made of dots alone is replaced too, so it can't be taken for the parent folder. The long
    // name gives 15 + 250 + 2 = 267 characters.
    const Case cases[] = {
        {L"Bench 1", L"Marbeck Camera_Bench 1_0"},
        {L"a/b\\c:d*e?f\"g<h>i|j", L"Marbeck Camera_a&#47;b&#92;c&#58;d&#042;e&#63;f&quot;g&lt;h&gt;i&#166;j_0"},
        {L"..", L"Marbeck Camera_&#46;&#46;_0"},
        // Read whole although the library leaves out the terminator.
        {longName, L"Marbeck Camera_" + longName + L"_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KyText::ToUtf8(c.archive));
        ResetCameras();
        Cameras().AddCamera(Camera(c.name));
        ASSERT_EQ(Activate(c.name), 1);
        EXPECT_EQ(Device()->GetUserName(), c.name);
        EXPECT_EQ(Device()->GetArchiveName(), c.archive);
        manager->UnactivateDevice();
        // A name longer than a file name can be is not written.
        std::error_code error;
        // The overload with an error code returns false when the path is too long, where the other
        // one would throw. Common file systems allow 255 characters, so only the archive of the
        // long name, with 267, is missing.
        const auto archive = KyFolders::ToPath(manager->GetAppDataPath()) / KyFolders::ToPath(c.archive);
        EXPECT_EQ(std::filesystem::is_regular_file(archive, error), c.name.size() < 200);
    }
}

// Opens and closes the camera four times in effect: once to make the file, once to change it, once
// to read it back, with the user's edits made between the first two while nothing has it open.
TEST_F(SentechDevice, CloseWritesTheDefaultFileBesideTheLibrarysSection)
{
    const int camera = Cameras().AddCamera(Camera(L"Cam"));
    // A file the user touched: a section of their own, other trigger values.
    const std::wstring file = KyFolders::FromPath(SettingsFile("Default"));
    ASSERT_EQ(Activate(L"Cam"), 1);
    manager->UnactivateDevice();
    ASSERT_TRUE(KyProfile::WriteString(file, L"Trigger-0A2C", L"AutoTriggerDelay", L"55"));
    ASSERT_TRUE(KyProfile::WriteString(file, L"Trigger-0A2C", L"AutoTriggerResolution", L"7"));
    ASSERT_TRUE(KyProfile::WriteString(file, L"Trigger-0A2C", L"AutoTriggerMode", L"-2"));
    ASSERT_TRUE(KyProfile::WriteString(file, L"Mine", L"Note", L"kept"));

    ASSERT_EQ(Activate(L"Cam"), 1);
    // The user's trigger mode is taken over on opening, so it must also be in the file after
    // closing.
    EXPECT_EQ(Device()->GetAutoTriggerMode(), -2);
    Device()->SetMirrorMode(2);
    // The gain goes straight to the camera's handle, past the device's own record, so closing has
    // to save what the camera holds.
    ASSERT_TRUE(SentechSdk::WriteGain(Device()->GetHandle(), 77));
    manager->UnactivateDevice();

    // A camera that lost its settings gets them back from "Default".
    SimulatedCameraState state = Cameras().State(camera);
    // The gain is wiped while the camera is closed. Seeing 77 again after the next opening proves
    // that the file was applied to the camera and not merely read.
    state.gain = 0;
    Cameras().SetState(camera, state);
    ASSERT_EQ(Activate(L"Cam"), 1);
    EXPECT_EQ(Cameras().State(camera).gain, 77);
    EXPECT_EQ(Device()->GetMirrorMode(), 2);
    const Frame frame = NextFrame();
    // Mirror mode 2 swaps top and bottom, so the third quadrant comes to the top left.
    EXPECT_EQ(frame.At(0, 0), ToRgb(SentechSdk::kQuadrantColours[2]));
    manager->UnactivateDevice();

    // Read once no camera thread runs (the reader is a child process).
    const QJsonObject ini = ReadIni(SettingsFile("Default"));
    const QJsonObject other = ini["Other-0A2C"].toObject();
    EXPECT_EQ(other["ColorInterpolationMethod"].toString(), "3");
    EXPECT_EQ(other["MirrorMode"].toString(), "2");
    EXPECT_EQ(other["RotationMode"].toString(), "0");
    const QJsonObject trigger = ini["Trigger-0A2C"].toObject();
    EXPECT_EQ(trigger["AutoTriggerMode"].toString(), "-2");
    // The user's delay of 55 and resolution of 7 don't survive: closing writes 1000 and 0 over
    // them, while the mode -2 stays and the section "Mine" isn't touched.
    EXPECT_EQ(trigger["AutoTriggerDelay"].toString(), "1000");
    EXPECT_EQ(trigger["AutoTriggerResolution"].toString(), "0");
    EXPECT_EQ(ini["Transfer-0A2C"].toObject()["Gain"].toString(), "77");
    EXPECT_EQ(ini["Mine"].toObject()["Note"].toString(), "kept");
}

// A load that breaks off must not leave half of the file's settings in the device. Mirror mode 1
// is saved first because it differs from the default 0.
TEST_F(SentechDevice, AFailingSettingsFileKeepsTheDefaults)
{
    const int camera = Cameras().AddCamera(Camera(L"Cam"));
    ASSERT_EQ(Activate(L"Cam"), 1);
    Device()->SetMirrorMode(1);
    manager->UnactivateDevice();
    struct Case
    {
        const char* what;
        int ordinal;
        std::set<uint32_t> functions;
    };
    // The two refusals fall at different points of a load: one is the library's own call (56), the
    // other the reading of the correction flags (32), which needs function 256.
    const Case cases[] = {{"the library's load", 56, {}}, {"the correction flags", 32, {256}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCameras();
        SimulatedCameraDescription description = Camera(L"Cam");
        description.functions = c.functions;
        Cameras().AddCamera(description);
        if (c.ordinal == 32) {
            // Open reads the flags once itself; the load's read is the next.
            CVideoDeviceSentechUSB device;
            ASSERT_EQ(device.Open(0, L"Cam", 0), 1);
            // Sets a known mode before the load, so a mirror taken from the file despite the
            // failure would show.
            device.SetMirrorMode(0);
            Cameras().FailCalls(camera, 32, 1);
            EXPECT_EQ(device.LoadSettingsFile(KyFolders::FromPath(SettingsFile("Default"))), 0);
            EXPECT_EQ(device.GetMirrorMode(), 0);
            device.Close(0);
            continue;
        }
        Cameras().FailCalls(camera, c.ordinal, 1);
        ASSERT_EQ(Activate(L"Cam"), 1);
        EXPECT_EQ(Device()->GetMirrorMode(), 0);
        // After a failed load on opening the device still has to work, with mirror 0 and
        // interpolation method 3.
        EXPECT_EQ(Device()->GetColourInterpolationMethod(), 3);
        manager->UnactivateDevice();
    }
}

// Pins the exact order of the calls, once for a camera without functions and once with many, so a
// call that depends on a function is seen to appear only with it.
TEST_F(SentechDevice, OpenAndTheStateRefreshCallTheCameraInTheirOrder)
{
    // The calls made outside the frames, without the function queries.
    auto userCalls = [](int camera) {
        std::vector<int> ordinals;
        for (const SentechSdk::SimulatedCall& call : Cameras().Calls()) {
            // Calls made while a frame is handled come at any moment from the running transfer, so
            // they would make the order differ from run to run.
            if (call.camera == camera && !call.inTransfer && call.ordinal != 66)
                ordinals.push_back(call.ordinal);
        }
        return ordinals;
    };
    struct Case
    {
        const char* what;
        std::set<uint32_t> functions;
        std::vector<int> open;
        std::vector<int> refresh;
    };
    const std::vector<int> gamma = {78, 78, 78, 78, 78};
    // Joins the parts into one flat list, so the five equal calls of the gamma block needn't be
    // written out in both cases.
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // With the functions, opening gains a single call, 32, after the second 28. The refresh keeps
    // the calls of the plain camera in the same order, puts others between them and adds a block
    // after the gamma calls.
    const Case cases[] = {
        {"no functions",
         {},
         {1, 28, 26, 84, 95, 101, 17, 145, 28, 164, 5, 6, 7, 3},
         join({{10, 93, 12, 86, 14, 15, 105, 8, 107, 109, 21, 22, 19, 72, 62}, gamma})},
        {"every function",
         {5, 21, 25, 26, 55, 57, 61, 256, 257},
         {1, 28, 26, 84, 95, 101, 17, 145, 28, 32, 164, 5, 6, 7, 3},
         join({{10, 93, 133, 12, 86, 14, 100, 15, 105, 8, 42, 107, 109, 113, 115, 111, 121, 21, 22, 19, 72, 62},
               gamma,
               {135, 139, 44, 50, 50, 50, 50, 46, 48, 51, 32, 37, 37, 37, 37, 37, 37, 75}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCameras();
        SimulatedCameraDescription description = Camera(L"Cam");
        description.functions = c.functions;
        description.state.whiteBalanceMode = 0;
        const int camera = Cameras().AddCamera(description);
        ASSERT_EQ(Activate(L"Cam"), 1);
        // No "Default" yet: its load fails and changes nothing.
        std::vector<int> open = userCalls(camera);
        std::erase(open, 56);
        EXPECT_THAT(open, ElementsAreArray(c.open));

        // Drops the calls made while opening, so the log holds those of the refresh alone.
        Cameras().ClearCalls();
        EXPECT_EQ(Device()->RefreshState(), 1);
        EXPECT_THAT(userCalls(camera), ElementsAreArray(c.refresh));
        // A white-balance mode the record does not know is manual.
        EXPECT_EQ(Device()->State().whiteBalanceMode, 1);
        EXPECT_EQ(Cameras().State(camera).whiteBalanceMode, 1);

        // A failing read ends the refresh there; what was read stays.
        SimulatedCameraState state = Cameras().State(camera);
        // Both values change in the camera, but the refresh is to break off between reading the
        // one and the other.
        state.shutter = 4321;
        state.gain = 99;
        Cameras().SetState(camera, state);
        Cameras().FailCalls(camera, 8, 1);
        Cameras().ClearCalls();
        EXPECT_EQ(Device()->RefreshState(), 0);
        EXPECT_EQ(userCalls(camera).back(), 8);
        EXPECT_EQ(Device()->State().shutter, 4321u);
        // Call 8 is the last one logged. The shutter was read before it and is new; the gain
        // wasn't and keeps its old value.
        EXPECT_NE(Device()->State().gain, 99);
        manager->UnactivateDevice();
    }
}
