/*
 * Exercises the camera manager through its public calls: language library, folders, enumeration,
 * activation with its Activated.ini record, and frame grabbing. A plain COptirenManager offers the
 * emulator, while TestFamilyManager offers a test camera whose frames the test delivers. The grab
 * tests share one sequence: Deliver sets a geometry and a frame, the first GrabSource answers -1,
 * and the next one with a buffer of exactly the right size copies the frame and answers 1.
 * Managers built with the same solution name share a folder on disk, so a test that needs
 * Activated.ini absent removes it first or uses a solution name of its own.
 */
#include "Optiren/OptirenManager.h"

#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulatorSetup.h"
#include "Optiren/OptirenResource.h"
#include "Platform/Ui/ScopedResourceModule.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Ui/KyMessageBox.h"
#include "tests/Optiren/TestVideoDevice.h"
#include "tests/Support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSolution[] = L"Tolm";
constexpr wchar_t kMaker[] = L"Corvane";

// The maker folder is spelled Corvane here whatever case a test hands to the manager, so a
// comparison with this path also checks the spelling.
std::wstring LibraryFolderOf(const std::wstring& solution)
{
    return KyFolders::LocalAppData() + L"/Corvane/" + solution + L"/Optiren";
}

fs::path ActivatedFile(const std::wstring& solution = kSolution)
{
    return KyFolders::ToPath(LibraryFolderOf(solution) + L"/Activated.ini");
}

// Serves both as the entry enumeration must produce, compared field by field, and as the request
// that activates the emulator.
__OptirenModuleInfo EmulatorInfo()
{
    return {L"Emulator", 3, L"Emulator", L"Emulator", 0};
}

} // namespace

TEST(OptirenManagerTest, ConstructionLoadsTheKoreanLanguageLibrary)
{
    // The record of boxes lasts beyond one test, so it is emptied to count only what this
    // construction shows.
    KyTest::ClearMessageBoxes();
    COptirenManager manager(kSolution, kMaker);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(manager.GetLanguage(), 1);
    const ScopedResourceModule* resource = manager.GetResourceInnstance();
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->String(L"dlg3003"), L"에뮬레이터 설정");
    EXPECT_EQ(resource->File(), OptirenResource::LibraryFolder() + L"/Resource/Ko/Optiren.Resource.rcc");
}

TEST(OptirenManagerTest, ConstructionBuildsTheFoldersOfTheNames)
{
    COptirenManager manager(L"Inspect", kMaker);
    EXPECT_EQ(manager.GetSolutionName(), L"Inspect");
    EXPECT_EQ(manager.GetAppDataPath(), LibraryFolderOf(L"Inspect"));
    // Construction must create the folder on disk, not just compute its name.
    EXPECT_TRUE(fs::is_directory(KyFolders::ToPath(LibraryFolderOf(L"Inspect"))));
}

TEST(OptirenManagerTest, MakerNameInAnotherCaseNamesTheSameFolder)
{
    // On a case-sensitive file system CORVANE and Corvane would be two folders; the manager has to
    // settle on the second spelling.
    COptirenManager manager(L"Cased", L"CORVANE");
    EXPECT_EQ(manager.GetAppDataPath(), LibraryFolderOf(L"Cased"));
}

TEST(OptirenManagerTest, EmptySolutionNameLeavesFoldersAsTheyWere)
{
    COptirenManager manager(kSolution, kMaker);
    // The empty name itself is stored, but the path is not rebuilt from it, and the new maker name
    // has no effect on the path either.
    manager.SetSolutionName(L"", L"Other");
    EXPECT_EQ(manager.GetSolutionName(), L"");
    EXPECT_EQ(manager.GetAppDataPath(), LibraryFolderOf(kSolution));

    // With no earlier folder to keep, an empty name from the start leaves the path empty.
    COptirenManager unnamed(L"", kMaker);
    EXPECT_EQ(unnamed.GetAppDataPath(), L"");
}

TEST(OptirenManagerTest, SetLanguageLoadsTheLibraryOfTheCode)
{
    COptirenManager manager(kSolution, kMaker);
    struct Case
    {
        int code;
        // The language reported after the call, which differs from the code when the code loads
        // nothing.
        int language;
        const wchar_t* caption;
    };
    // Code 2 looks directly in "Resource", where there is none: nothing changes.
    const Case cases[] = {
        {0, 0, L"Emulator settings"},
        {2, 0, L"Emulator settings"},
        {1, 1, L"에뮬레이터 설정"},
        {7, 1, L"에뮬레이터 설정"},
    };
    // One manager runs the rows in order, so a row may expect what the row before it left: code 2
    // follows 0 and still answers 0, not the 1 that construction sets. Reordering the rows changes
    // the expected values.
    for (const Case& c : cases) {
        manager.SetLanguage(c.code);
        EXPECT_EQ(manager.GetLanguage(), c.language) << c.code;
        ASSERT_NE(manager.GetResourceInnstance(), nullptr);
        EXPECT_EQ(manager.GetResourceInnstance()->String(L"dlg3003"), c.caption) << c.code;
    }
    EXPECT_EQ(OptirenResource::LanguageLibraryPath(2), OptirenResource::LibraryFolder() + L"/Resource/Optiren.Resource.rcc");
}

TEST(OptirenManagerTest, EnumerationAppendsTheEmulatorToTheList)
{
    COptirenManager manager(kSolution, kMaker);
    // An entry is already in the list, so that clearing or overwriting it would show.
    std::vector<__OptirenModuleInfo> list{{L"WDM", 1, L"Capture", L"", 0}};
    manager.GetEnumConnectedDeviceList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ModuleName, L"WDM");
    EXPECT_EQ(list[1], EmulatorInfo());
    // Listing the cameras activates none of them.
    EXPECT_EQ(manager.GetActiveDevice(), nullptr);
}

TEST(OptirenManagerTest, NoActiveDeviceAnswersEveryQueryWithNothing)
{
    COptirenManager manager(kSolution, kMaker);
    EXPECT_EQ(manager.GetWidth(), 0);
    EXPECT_EQ(manager.GetHeight(), 0);
    EXPECT_EQ(manager.GetBPP(), 0);
    EXPECT_EQ(manager.GetBufferSize(), -1);
    EXPECT_EQ(manager.GetActiveDeviceType(), -1);
    EXPECT_EQ(manager.SetupDevice(0), 0);
    // Without a camera the caller's array stays as it was; with one, its contents are replaced.
    std::vector<__OptirenSetupProp> entries{{L"kept", 4}};
    EXPECT_EQ(manager.GetActiveDevicePropAvailable(entries), 0);
    EXPECT_EQ(entries.size(), 1u);

    // The fill byte and the -7 values are markers: a grab without a camera must write neither
    // pixels nor geometry.
    std::vector<uint8_t> buffer(16, 0x5A);
    int width = -7, height = -7, bpp = -7;
    EXPECT_EQ(manager.GrabSource(buffer.data(), 16, &width, &height, &bpp), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0x5A));
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
    EXPECT_EQ(bpp, -7);
    // Deactivating when nothing is active still counts as success.
    EXPECT_EQ(manager.UnactivateDevice(), 1);
}

TEST(OptirenManagerTest, ActivationComparesTheModuleNameExactly)
{
    TestFamilyManager manager(kSolution, kMaker);
    __OptirenModuleInfo info = TestCameraInfo();
    ASSERT_EQ(manager.ActivateDevice(info), 1);
    ASSERT_NE(manager.TestDevice(), nullptr);
    EXPECT_EQ(manager.GetActiveDevice()->GetManager(), &manager);

    // The wrong case matches no family, and the previous device is gone.
    __OptirenModuleInfo wrongCase{L"testcamera", 3, L"", L"", 0};
    EXPECT_EQ(manager.ActivateDevice(wrongCase), 0);
    EXPECT_EQ(manager.GetActiveDevice(), nullptr);
    EXPECT_EQ(manager.GetActiveDeviceType(), -1);
}

TEST(OptirenManagerTest, ActivationOpensByIdOrElseByOrder)
{
    struct Case
    {
        const wchar_t* guid;
        int order;
        // No value means the camera was opened without an id, which is different from an empty id.
        std::optional<std::wstring> openedId;
        int openedOrder;
    };
    // An empty GUID opens by order, so 3 is passed on with no id. A GUID takes precedence: SN-0042
    // is passed on and the order 3 is dropped to 0.
    const Case cases[] = {
        {L"", 3, std::nullopt, 3},
        {L"SN-0042", 3, L"SN-0042", 0},
    };
    for (const Case& c : cases) {
        TestFamilyManager manager(kSolution, kMaker);
        __OptirenModuleInfo info = TestCameraInfo(c.guid, c.order);
        ASSERT_EQ(manager.ActivateDevice(info), 1);
        ASSERT_TRUE(manager.TestDevice()->lastOpen);
        EXPECT_EQ(manager.TestDevice()->lastOpen->cameraId, c.openedId);
        EXPECT_EQ(manager.TestDevice()->lastOpen->order, c.openedOrder);
    }
}

TEST(OptirenManagerTest, ActivationRemembersTheCameraInActivatedIni)
{
    // Other tests activate cameras under the same solution name; removing the file ensures that
    // the text read below comes from this activation.
    fs::remove(ActivatedFile());
    TestFamilyManager manager(kSolution, kMaker);
    __OptirenModuleInfo info = TestCameraInfo(L"SN 42", 5);
    ASSERT_EQ(manager.ActivateDevice(info), 1);

    const std::string text = KyTest::ReadFile(ActivatedFile());
    EXPECT_NE(text.find("[Activated]"), std::string::npos) << text;
    for (const char* line : {"Type=3", "ModuleName=TestCamera", "GUID=SN 42", "Order=5"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;

    // A second manager reads what the first wrote.
    COptirenManager reader(kSolution, kMaker);
    // Only the display name is lost on the way through the file and comes back empty; the id keeps
    // its space.
    const __OptirenModuleInfo expected{L"TestCamera", 3, L"", L"SN 42", 5};
    EXPECT_EQ(reader.GetLastActivatedDevice(), expected);
}

TEST(OptirenManagerTest, FailedOpenKeepsTheDeviceAndWritesNothing)
{
    // A file left by an earlier activation under this solution would make the last check fail.
    fs::remove(ActivatedFile());
    TestFamilyManager manager(kSolution, kMaker, 0);
    __OptirenModuleInfo info = TestCameraInfo();
    EXPECT_EQ(manager.ActivateDevice(info), 0);
    // A result of 0 does not mean that no camera is active: after a failed open the device stays,
    // whereas a module name that matches no family leaves none.
    EXPECT_NE(manager.TestDevice(), nullptr);
    EXPECT_EQ(manager.GetActiveDeviceType(), 3);
    EXPECT_FALSE(fs::exists(ActivatedFile()));
}

TEST(OptirenManagerTest, LastActivatedDeviceReadsTheFileAsTheCLibraryWould)
{
    // A solution name of its own keeps the hand-written file away from the other tests.
    COptirenManager manager(L"Profile", kMaker);
    const fs::path file = ActivatedFile(L"Profile");
    EXPECT_EQ(manager.GetLastActivatedDevice(), (__OptirenModuleInfo{}));

    const std::string longGuid(5000, 'g');
    // Numbers are read up to the first character that does not fit, so 12abc gives 12, and a minus
    // sign is honoured. The 5000-character id comes back cut to 3023 characters instead of being
    // rejected.
    KyTest::WriteFile(file, "[Activated]\nType=12abc\nModuleName=WDM\nGUID=" + longGuid + "\nOrder=-4\n");
    const __OptirenModuleInfo info = manager.GetLastActivatedDevice();
    EXPECT_EQ(info.Type, 12);
    EXPECT_EQ(info.ModuleName, L"WDM");
    EXPECT_EQ(info.GUID, std::wstring(3023, L'g'));
    EXPECT_EQ(info.Order, -4);
    EXPECT_EQ(info.DisplayName, L"");
}

TEST(OptirenManagerTest, UnactivateDeviceLeavesNoCamera)
{
    TestFamilyManager manager(kSolution, kMaker);
    __OptirenModuleInfo info = TestCameraInfo();
    ASSERT_EQ(manager.ActivateDevice(info), 1);
    EXPECT_EQ(manager.UnactivateDevice(), 1);
    EXPECT_EQ(manager.GetActiveDevice(), nullptr);
    // -1 stands for no camera, while an active camera that has had no frame yet answers 0. Callers
    // that size a buffer from this must tell the two apart.
    EXPECT_EQ(manager.GetBufferSize(), -1);
}

TEST(OptirenManagerTest, ActiveDeviceSetupEntriesReplaceTheCallersArray)
{
    COptirenManager manager(kSolution, kMaker);
    __OptirenModuleInfo info = EmulatorInfo();
    ASSERT_EQ(manager.ActivateDevice(info), 1);
    // Two old entries against one expected entry rule out both appending and overwriting only the
    // first element.
    std::vector<__OptirenSetupProp> entries{{L"stale", 3}, {L"older", 4}};
    EXPECT_EQ(manager.GetActiveDevicePropAvailable(entries), 1);
    const std::vector<__OptirenSetupProp> expected{{L"", 0}};
    EXPECT_EQ(entries, expected);
}

// GrabSource through the test family, whose frames the test delivers.
class GrabSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        __OptirenModuleInfo info = TestCameraInfo();
        ASSERT_EQ(manager.ActivateDevice(info), 1);
        device = manager.TestDevice();
        ASSERT_NE(device, nullptr);
    }

    TestFamilyManager manager{kSolution, kMaker};
    // Borrowed from the manager: the pointer is good only until this camera is deactivated or
    // another activation replaces it.
    TestVideoDevice* device = nullptr;
    int width = 0, height = 0, bpp = 0;
};

TEST_F(GrabSourceTest, FormatChangeIsReportedOnceEvenToARightSizedBuffer)
{
    device->Deliver(5, 3, 20);
    // A row of 5 pixels takes 15 bytes, padded to 16, and 3 rows make 48.
    ASSERT_EQ(manager.GetBufferSize(), 48);
    std::vector<uint8_t> buffer(48);
    // The size already fits, so this -1 comes from the format change alone. It does not use up the
    // frame, which the next call still copies.
    EXPECT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), -1);
    EXPECT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), 1);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(bpp, 24);
    EXPECT_EQ(buffer[0], 20);
    // Rows are told apart by their value: the last byte belongs to row 2 and reads 20 + 2 = 22.
    EXPECT_EQ(buffer[47], 22);

    // Raises the format change again although the geometry stays 5 x 3, so a -1 need not mean that
    // the size differs.
    manager.NotifyFormatChange();
    device->Deliver(5, 3, 30);
    EXPECT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), -1);
    EXPECT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), 1);
    EXPECT_EQ(buffer[0], 30);
}

TEST_F(GrabSourceTest, WrongBufferSizeAsksForTheGeometryAgain)
{
    device->Deliver(5, 3, 0);
    std::vector<uint8_t> buffer(64, 0x77);
    // The size must match 48 exactly: 64 would hold the frame and is refused all the same, and -48
    // must not pass for its absolute value.
    for (int size : {0, 47, 49, 64, -48}) {
        EXPECT_EQ(manager.GrabSource(buffer.data(), size, &width, &height, &bpp), -1) << size;
        EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x77)) << size;
    }
    // The failed size check also lowered the format-changed flag.
    EXPECT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), 1);
}

TEST_F(GrabSourceTest, NoFrameWithinOneSecondGivesNothing)
{
    device->Deliver(5, 3, 0);
    std::vector<uint8_t> buffer(48);
    ASSERT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), -1);
    // Uses up the only frame delivered, so the timed call below has nothing to copy.
    ASSERT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), 1);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), 0);
    // The lower bound leaves 10 ms of slack below the full second for a wait that ends slightly
    // early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 990ms);
}

TEST_F(GrabSourceTest, WithoutOutValuesTheFrameIsStillCopied)
{
    device->Deliver(2, 2, 9);
    // Two pixels take 6 bytes, padded to 8, and 2 rows make 16.
    std::vector<uint8_t> buffer(16);
    ASSERT_EQ(manager.GrabSource(buffer.data(), 16, nullptr, nullptr, nullptr), -1);
    width = height = bpp = -3;
    // One null pointer is enough to suppress all the out-values: height and bpp are passed here
    // and still keep their -3.
    EXPECT_EQ(manager.GrabSource(buffer.data(), 16, nullptr, &height, &bpp), 1);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(height, -3);
    EXPECT_EQ(bpp, -3);
}

TEST_F(GrabSourceTest, EmptyGeometryWaitsAndThenAsksForTheGeometryAgain)
{
    // No frame yet: the 0 x 0 geometry passes a size of 0, and no frame comes.
    EXPECT_EQ(manager.GetBufferSize(), 0);
    uint8_t byte = 0;
    EXPECT_EQ(manager.GrabSource(&byte, 0, &width, &height, &bpp), 0);

    // A frame of no width arrives: reported as a format to re-read.
    device->Deliver(0, 3, 0);
    EXPECT_EQ(manager.GrabSource(&byte, 0, &width, &height, &bpp), -1);
    device->Deliver(0, 3, 0);
    // The first -1 could come from the format change alone; a second one for the unchanged 0 x 3
    // geometry shows that a frame without width is never handed out as a picture.
    EXPECT_EQ(manager.GrabSource(&byte, 0, &width, &height, &bpp), -1);
    EXPECT_EQ(width, 0);
    // No call in this test answers 1, yet height has gone from 0 to 3: the geometry can be filled
    // in along with a -1.
    EXPECT_EQ(height, 3);
}

TEST_F(GrabSourceTest, FrameSignalledBeforeItsNewSizeIsReportedNeverOverrunsTheBuffer)
{
    device->Deliver(5, 3, 0);
    std::vector<uint8_t> buffer(48);
    ASSERT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), -1);
    ASSERT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), 1);

    // Whether the consumer is already waiting or not, it must not copy the
    // larger frame into its 48 bytes.
    int result = 0;
    std::thread consumer([&] { result = manager.GrabSource(buffer.data(), 48, &width, &height, &bpp); });
    std::this_thread::sleep_for(20ms);
    device->Deliver(40, 30, 1, true);
    // The result is a plain int written by the other thread, so it may be read only after the
    // join.
    consumer.join();
    EXPECT_EQ(result, -1);
    // 40 pixels take 120 bytes, which needs no padding, so the new size is 3600 against the 48
    // offered.
    EXPECT_EQ(manager.GetBufferSize(), 30 * 120);
}

// The checks run in a child process whose camera library lies in a folder
// without language libraries; the test starts that child with its own name.
TEST(OptirenManagerTest, MissingLanguageLibraryShowsTheErrorBoxAndUsesBuiltInTexts)
{
    // The variable selects the child's branch and also names the folder its library must have been
    // loaded from.
    if (const char* copyFolder = std::getenv("KY_OPTIREN_LIBRARY_COPY")) {
        // Guards the rest of the branch: with the library loaded from its usual folder the
        // language files would be found and no box would appear.
        ASSERT_EQ(KyFolders::ToPath(OptirenResource::LibraryFolder()), fs::path(copyFolder));
        KyTest::ClearMessageBoxes();
        COptirenManager manager(kSolution, kMaker);
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, L"Err : Optiren Resource is broken.");
        EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName().toStdWString());
        using namespace KyUi;
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND);
        EXPECT_EQ(manager.GetLanguage(), 0);
        // Callers have to expect null here, since a failed load leaves no resource object behind.
        EXPECT_EQ(manager.GetResourceInnstance(), nullptr);
        // The library goes on with the texts built into it.
        EXPECT_EQ(manager.GetAppDataPath(), LibraryFolderOf(kSolution));
        CVideoDeviceEmulatorSetup dialog;
        // The built-in texts are Korean even though GetLanguage answers 0 in this state.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("에뮬레이터 설정"));
        EXPECT_EQ(OptirenResource::String(L"dlg3003.1"), L"저 장");
        // Ends the child here; falling through would make it start a child of its own.
        return;
    }

    KyTest::RunCurrentTestWithLibraryCopy("libOptiren.so", KyTest::MakeTemporaryFolder("optiren-without-resources"),
                                          "KY_OPTIREN_LIBRARY_COPY");
}
