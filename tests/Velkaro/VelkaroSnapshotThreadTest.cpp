// Snapshots: the live frame handed over by the grab thread, or the still
// image of a camera that takes them, saved in the type of the chosen name's
// extension; failures show message 109 and leave existing files alone.

#include "tests/Velkaro/ViewerTestSupport.h"

#include <chrono>
#include <fstream>

using namespace ViewerTest;
using namespace std::chrono_literals;

namespace {

// The failure tests compare this text exactly, as the sole element of the message list, so a
// second message box fails them too.
constexpr wchar_t kCaptureFailed[] = L"영상을 캡쳐하는데 실패했습니다.";

class VelkaroSnapshot : public ::testing::Test
{
protected:
    // Options and message boxes are reached through global accessors and outlive a test, so each
    // test starts from the default options, an empty message list and its own folder.
    void SetUp() override
    {
        PlayTestPicture();
        // A test that wants other options must set them before it builds its Viewer, because
        // ViewerTestCamera copies them in its constructor.
        CameraOptions() = TestCameraOptions();
        KyTest::ClearMessageBoxes();
        folder = KyTest::MakeTemporaryFolder("shots");
    }

    static std::vector<std::wstring> MessageTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& box : KyTest::MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // Capture with button 1004, answering the save dialog with the path (an
    // empty one cancels it).
    static void Capture(Viewer& viewer, const std::filesystem::path& path)
    {
        // The answer is queued before the click: it polls from a timer every 20 ms, up to 500
        // times, and so runs while the modal dialog holds up the click. Queued afterwards, it
        // would come too late.
        AnswerSaveDialogWhenShown(QString::fromStdString(path.string()));
        viewer.Click(CVelkaroDlg::IDC_CAPTURE_TO_FILE);
    }

    // Returns four bytes whatever the file holds; bytes that a shorter file lacks stay zero.
    // Callers cut the result to the length of the signature they expect.
    static std::string FileMagic(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::string magic(4, '\0');
        in.read(magic.data(), 4);
        return magic;
    }

    std::filesystem::path folder;
};

TEST_F(VelkaroSnapshot, TheSavedFileDecodesToTheLiveFrame)
{
    struct Case
    {
        const char* name;
        std::string magic;
        int tolerance;
    };
    // Tolerance is the largest difference allowed per colour channel: 0 for the lossless types, 12
    // for JPEG. A signature may be shorter than four bytes, as the comparison uses its own length.
    const Case cases[] = {
        {"shot.PNG", "\x89PNG", 0},
        {"shot.jpeg", std::string("\xFF\xD8\xFF", 3), 12},
        {"shot.tiff", "II*", 0},
        {"shot.bmp", "BM", 0},
    };
    // One viewer serves all four cases, so this also covers repeated captures from a running live
    // picture.
    Viewer viewer;
    viewer.StartEmulatorLive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder / c.name;
        Capture(viewer, file);
        ASSERT_TRUE(MessageTexts().empty());
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(FileMagic(file).substr(0, c.magic.size()), c.magic);

        // The file is compared with the snapshot the view kept.
        const CKyImage& snapshot = viewer.View()->GetSnapshotImage();
        ASSERT_EQ(snapshot.GetWidth(), static_cast<uint32_t>(kPictureWidth));
        ASSERT_EQ(snapshot.GetHeight(), static_cast<uint32_t>(kPictureHeight));
        const std::optional<DecodedPicture> decoded = DecodeWithPillow(file);
        ASSERT_TRUE(decoded);
        // DecodedPicture::At does not check its coordinates, so a wrong size has to end the test
        // before the pixel loop.
        ASSERT_EQ(decoded->width, kPictureWidth);
        ASSERT_EQ(decoded->height, kPictureHeight);
        int worst = 0;
        for (int y = 0; y < kPictureHeight; ++y) {
            for (int x = 0; x < kPictureWidth; ++x) {
                // ImagePixel flips the row, as CKyImage counts from the bottom: y = 0 reads row
                // 239, so both sides count from the top.
                const Rgb expected = ImagePixel(snapshot, x, y);
                const Rgb got = decoded->At(x, y);
                // JPEG blurs the colour edges; compare it away from them.
                const bool nearEdge = std::abs(x - kPictureWidth / 2) < 8 || std::abs(y - kPictureHeight / 2) < 8 ||
                                      (y >= 12 && y < 38 && x >= 12 && x < 128);
                // Skipped for JPEG are x 153 to 167, y 113 to 127, and the bar (x 20 to 119, y 20
                // to 29) widened by 8 on each side. Lossless files are compared at every pixel.
                if (c.tolerance > 0 && nearEdge)
                    continue;
                worst = std::max({worst, std::abs(expected.r - got.r), std::abs(expected.g - got.g),
                                  std::abs(expected.b - got.b)});
            }
        }
        EXPECT_LE(worst, c.tolerance);
        // The live frame is the emulator's picture.
        EXPECT_TRUE(Near(decoded->At(60, 25), kBar, c.tolerance ? 60 : 0));
        // Both points lie outside the skipped areas, so the plain tolerance holds. Being in
        // opposite quadrants, they also reveal a flipped picture.
        EXPECT_TRUE(Near(decoded->At(40, 80), kTopLeft, c.tolerance));
        EXPECT_TRUE(Near(decoded->At(260, 210), kBottomRight, c.tolerance));
    }
    // The live picture goes on afterwards.
    EXPECT_EQ(viewer.View()->GetLive(), 1);
}

TEST_F(VelkaroSnapshot, ANameWithoutExtensionGetsTheDefaultOne)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    Capture(viewer, folder / "plain");
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_TRUE(std::filesystem::exists(folder / "plain.JPG"));
    EXPECT_EQ(FileMagic(folder / "plain.JPG").substr(0, 3), std::string("\xFF\xD8\xFF", 3));
}

TEST_F(VelkaroSnapshot, FailedSavesShowTheMessageAndKeepTheExistingFile)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    struct Case
    {
        const char* name;
        bool fullDisk;
    };
    // The first two cases fail through their extension, the third through the file size limit.
    for (const Case& c : {Case{"shot.xyz", false}, Case{"shot.wmf", false}, Case{"shot.png", true}}) {
        SCOPED_TRACE(c.name);
        // Cleared in each round, so that the check below expects exactly one message per case.
        KyTest::ClearMessageBoxes();
        const std::filesystem::path file = folder / c.name;
        KyTest::WriteFile(file, "earlier picture");
        {
            // The limit ends with this block, after the earlier file was written and before the
            // next round writes its own.
            std::optional<KyTest::ScopedFileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(100);
            Capture(viewer, file);
        }
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{kCaptureFailed});
        EXPECT_EQ(KyTest::ReadFile(file), "earlier picture");
    }
}

TEST_F(VelkaroSnapshot, CancellingTheSaveDialogSavesNothingAndSaysNothing)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    // The empty path makes the queued answer reject the dialog.
    Capture(viewer, {});
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(viewer.View()->GetLive(), 1);
}

TEST_F(VelkaroSnapshot, ACaptureWithLiveOffRestoresLiveOff)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    viewer.Click(CVelkaroDlg::IDC_LIVE_STOP);
    ASSERT_EQ(viewer.View()->GetLive(), 0);
    // Queued by hand, because this test calls CaptureToFile directly instead of clicking the
    // button.
    AnswerSaveDialogWhenShown(QString::fromStdString((folder / "shot.png").string()));
    viewer.View()->CaptureToFile();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "shot.png"));
    EXPECT_EQ(viewer.View()->GetLive(), 0);
}

TEST_F(VelkaroSnapshot, ACameraWithStillsSavesItsStillAtTheStillSize)
{
    CameraOptions().stills = true;
    // SetUp does not reset the camera log, so the count starts from zero here.
    CameraLog().snaps = 0;
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    // Live frames are 160 by 120 and the still is 200 by 150, so the size of the saved file tells
    // which one was taken.
    ASSERT_TRUE(viewer.WaitForPictureFrames(160, 120));
    const std::filesystem::path file = folder / "still.png";
    Capture(viewer, file);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(CameraLog().snaps, 1);
    const std::optional<DecodedPicture> decoded = DecodeWithPillow(file);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, 200);
    ASSERT_EQ(decoded->height, 150);
    // The bar colour fills the top-left tenth, 20 by 15 pixels: (19, 14) is its last pixel and
    // (20, 15) the first one diagonally beyond it.
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{19, 14}, std::pair{20, 15}, std::pair{199, 149}})
        EXPECT_EQ(decoded->At(x, y), StillPixel(x, y, 200, 150)) << x << ", " << y;
}

TEST_F(VelkaroSnapshot, AStillThatDoesNotComeShowsTheMessageAndNoDialog)
{
    CameraOptions().stills = true;
    CameraOptions().snapDelivers = false;
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    // No dialog answer is queued, since the capture has to fail before a dialog opens.
    viewer.View()->CaptureToFile();
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{kCaptureFailed});
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(viewer.View()->GetLive(), 1);
}

TEST_F(VelkaroSnapshot, WithoutLiveFramesTheHandOffGivesUpAfterItsRounds)
{
    // StartGrab still reports success but starts no producer thread, so live is on and no frame
    // arrives.
    CameraOptions().produceFrames = false;
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    const auto start = std::chrono::steady_clock::now();
    viewer.View()->CaptureToFile();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{kCaptureFailed});
    // Only a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(waited, CVelkaroView::kHandOffRounds * CVelkaroView::kHandOffRound);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(VelkaroSnapshot, WithoutACameraNothingHappens)
{
    Viewer viewer;
    viewer.View()->CaptureToFile();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(viewer.View()->GetLive(), 0);
}

} // namespace
