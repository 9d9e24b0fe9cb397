/*
 * Checks the emulated camera from its stored list of pictures to the bytes a host grabs, and the
 * dialog that edits that list. The slide show tests store a list, activate the device through the
 * manager and then compare the reported geometry with the grabbed frames; the list has to be
 * stored before the activation or restart that is to use it. The dialog tests click real widgets
 * and read the stored settings back. The last test joins both halves: a dialog run by the manager
 * saves a new list, and the next grab must announce the new size.
 */
#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulator.h"

#include "Optiren/DeviceSource/Emulator/CustomEditListBox.h"
#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulatorSetup.h"
#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"
#include "Optiren/OptirenManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Optiren/TestFrames.h"
#include "tests/Optiren/TestImages.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using OptirenTest::Frame;
using OptirenTest::GrabFrame;
using OptirenTest::GrabFrameWhere;
using OptirenTest::Rgb;
namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSolution[] = L"Tolm";
constexpr wchar_t kMaker[] = L"Corvane";

__OptirenModuleInfo EmulatorInfo()
{
    return {L"Emulator", 3, L"Emulator", L"Emulator", 0};
}

fs::path ImagePath(const std::string& name)
{
    return KyTest::TemporaryHome() / "images" / name;
}

// Writes the file and hands back its path, so it can be used straight in a list. The default
// colour is black, the same as a cleared frame, so tests that must recognise the picture pass a
// colour of their own.
fs::path SolidPng(const std::string& name, int width, int height, Rgb colour = {0, 0, 0})
{
    const fs::path path = ImagePath(name);
    OptirenTest::WriteSolidPng(path, width, height, colour);
    return path;
}

// Each test gets a fresh manager with no device activated, which leaves room to store a list
// before calling Activate().
class EmulatorTest : public testing::Test
{
protected:
    int Activate()
    {
        __OptirenModuleInfo info = EmulatorInfo();
        return manager.ActivateDevice(info);
    }

    COptirenManager manager{kSolution, kMaker};
};

} // namespace

// The list already holds a foreign record, which shows that enumeration appends: the result is 1
// although the list then has two records.
TEST(VideoDeviceEmulatorTest, EnumerationAppendsOneRecordEvenWithoutSettings)
{
    CVideoDeviceEmulator emulator;
    std::vector<__OptirenModuleInfo> list{{L"Quilla", 3, L"Q", L"1", 0}};
    EXPECT_EQ(emulator.EnumConnectedDevice(list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], EmulatorInfo());
    EXPECT_EQ(emulator.GetDeviceType(), 3);
    EXPECT_EQ(emulator.GetBPP(), 24);
    EXPECT_EQ(emulator.IsSnapAvailable(), 0);
}

TEST_F(EmulatorTest, GeometryIsTheLargestSizeAmongTheFilesThatLoad)
{
    KyTest::WriteFile(ImagePath("broken.png"), "not an image at all");
    struct Case
    {
        std::vector<fs::path> images;
        int width;
        int height;
    };
    // Width and height are maximised separately: 800 x 600, 1024 x 768 and 640 x 1080 give 1024 x
    // 1080, a size none of the files has. The first entry, if it loads, replaces the starting 1024
    // x 768, so a lone 320 x 240 file gives 320 x 240. With a broken first entry and a 2000 x 10
    // file the result is 2000 x 768. An entry that fails later in the list is passed over.
    const Case cases[] = {
        {{SolidPng("a.png", 800, 600), SolidPng("b.png", 1024, 768), SolidPng("c.png", 640, 1080)}, 1024, 1080},
        // The starting size stays in the maximum when the first entry does not load.
        {{ImagePath("missing.png"), SolidPng("d.png", 640, 480)}, 1024, 768},
        {{SolidPng("e.png", 320, 240)}, 320, 240},
        {{SolidPng("f.png", 320, 240), ImagePath("missing.png"), SolidPng("g.png", 400, 100)}, 400, 240},
        {{ImagePath("broken.png"), SolidPng("h.png", 2000, 10)}, 2000, 768},
        {{}, 1024, 768},
    };
    for (const Case& c : cases) {
        OptirenTest::SetSlideShow(c.images);
        // Activates again over the device of the previous case, so each case also shows that no
        // old geometry is left behind.
        ASSERT_EQ(Activate(), 1);
        EXPECT_EQ(manager.GetWidth(), c.width) << c.images.size();
        EXPECT_EQ(manager.GetHeight(), c.height) << c.images.size();
        EXPECT_EQ(manager.GetBPP(), 24);
        // All widths here give rows that are already a multiple of four bytes, such as 3 * 400 =
        // 1200; the padded case has its own test below.
        EXPECT_EQ(manager.GetBufferSize(), c.height * ((3 * c.width + 3) & ~3));
        const auto frame = GrabFrame(manager);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
    }
}

TEST_F(EmulatorTest, FramesAreBgrBottomRowFirstWithRowsPaddedToFourBytes)
{
    // 5 x 3 pixels: 15 bytes of pixels and 1 of padding per row.
    const auto colour = [](int x, int y) { return Rgb{uint8_t(10 + x), uint8_t(100 + y), uint8_t(200 + x + y)}; };
    // Red depends on the column, green on the row and blue on both, so a flipped, mirrored or
    // channel-swapped frame cannot pass.
    OptirenTest::WriteBmp24(ImagePath("steps.bmp"), 5, 3, colour);
    OptirenTest::SetSlideShow(std::vector<fs::path>{ImagePath("steps.bmp")});
    ASSERT_EQ(Activate(), 1);
    // (3 * 5 + 3) & ~3 is 16 bytes a row, times 3 rows.
    ASSERT_EQ(manager.GetBufferSize(), 48);

    const auto frame = GrabFrame(manager);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 5);
    EXPECT_EQ(frame->height, 3);
    EXPECT_EQ(frame->bpp, 24);
    ASSERT_EQ(frame->bytes.size(), 48u);
    // At() takes picture coordinates with row 0 at the top, so this loop checks the content and
    // the raw bytes below check the layout in memory.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(frame->At(x, y), colour(x, y)) << x << "," << y;
    }
    // The first bytes in memory are the bottom row's first pixel, blue first.
    EXPECT_EQ(frame->bytes[0], 202);
    EXPECT_EQ(frame->bytes[1], 102);
    EXPECT_EQ(frame->bytes[2], 10);
    // The second row in memory starts at 16, not 15, because of the padding byte. It is the middle
    // row, whose first pixel is red 10, green 101, blue 201.
    EXPECT_EQ(frame->bytes[16], 201);
    EXPECT_EQ(frame->bytes[17], 101);
}

TEST_F(EmulatorTest, SmallerPicturesAreStretchedToTheGeometry)
{
    // Indexed as [y][x]: red and green on top, blue and white below.
    const Rgb quadrants[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
    OptirenTest::WriteBmp24(ImagePath("two.bmp"), 2, 2, [&](int x, int y) { return quadrants[y][x]; });
    // The black 4 x 4 picture is there only to raise the geometry to 4 x 4, so that the 2 x 2 one
    // has to be stretched.
    OptirenTest::SetSlideShow(std::vector<fs::path>{ImagePath("two.bmp"), SolidPng("four.png", 4, 4)});
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(manager.GetWidth(), 4);
    ASSERT_EQ(manager.GetHeight(), 4);

    // Waits for the red corner, since a cleared frame or the black picture may be grabbed first.
    const auto frame = GrabFrameWhere(manager, [](const Frame& f) { return f.At(0, 0) == Rgb{255, 0, 0}; });
    ASSERT_TRUE(frame);
    // Each source pixel must fill a 2 x 2 block with its exact colour, so blending at the edges
    // would fail.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(frame->At(x, y), quadrants[y / 2][x / 2]) << x << "," << y;
    }
}

// No list is stored here, so the geometry stays at the starting size: 768 rows of 3 * 1024 = 3072
// bytes, all zero.
TEST_F(EmulatorTest, WithoutSettingsABlackPictureIsPlayed)
{
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(manager.GetWidth(), 1024);
    EXPECT_EQ(manager.GetHeight(), 768);
    for (int i = 0; i < 3; ++i) {
        const auto frame = GrabFrame(manager);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->bytes, std::vector<uint8_t>(768 * 3072, 0));
    }
}

TEST_F(EmulatorTest, ASingleEntryIsOfferedOverAndOver)
{
    OptirenTest::SetSlideShow(std::vector<fs::path>{SolidPng("one.png", 8, 8, {1, 2, 3})});
    ASSERT_EQ(Activate(), 1);
    // Skips a cleared frame that may come before the picture; from then on every frame must be
    // identical.
    const auto first = GrabFrameWhere(manager, [](const Frame& f) { return f.At(0, 0) == Rgb{1, 2, 3}; });
    ASSERT_TRUE(first);
    for (int i = 0; i < 10; ++i) {
        const auto next = GrabFrame(manager);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->bytes, first->bytes);
    }
}

TEST_F(EmulatorTest, AnEntryThatDoesNotLoadKeepsThePreviousPicture)
{
    // The text starts with the BMP signature but has no usable header after it, so the file exists
    // and still fails to load.
    KyTest::WriteFile(ImagePath("broken.bmp"), "BM broken");
    OptirenTest::SetSlideShow(std::vector<fs::path>{SolidPng("red.png", 4, 4, {255, 0, 0}), ImagePath("broken.bmp")});
    ASSERT_EQ(Activate(), 1);
    ASSERT_TRUE(GrabFrameWhere(manager, [](const Frame& f) { return f.At(0, 0) == Rgb{255, 0, 0}; }));
    // Past the first entry's second, the picture stays.
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        const auto frame = GrabFrame(manager);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->At(3, 3), (Rgb{255, 0, 0}));
    }
}

// A stopped device is still the active one, so the grab has to wait out its full second and then
// report 0.
TEST_F(EmulatorTest, StoppedSlideShowOffersNoFrameWithinOneSecond)
{
    ASSERT_EQ(Activate(), 1);
    ASSERT_TRUE(GrabFrame(manager));
    CVideoDeviceBase* device = manager.GetActiveDevice();
    EXPECT_EQ(device->StopGrab(), 1);
    EXPECT_EQ(device->GetFrameBuffer(), nullptr);

    // The buffer has the current size, so the 0 below stands for a missing frame and not for a
    // change of geometry.
    std::vector<uint8_t> buffer(manager.GetBufferSize());
    int width = 0, height = 0, bpp = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp), 0);
    // The wait is one second; 10 ms are allowed for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 990ms);
}

// Checks the opened state on both sides of Close(), and that a later GetFrame() returns 0 even
// with a buffer of full size.
TEST_F(EmulatorTest, CloseStopsTheSlideShowAndFreesTheFrame)
{
    ASSERT_EQ(Activate(), 1);
    CVideoDeviceBase* device = manager.GetActiveDevice();
    EXPECT_EQ(device->IsOpened(), 1);
    EXPECT_EQ(device->Close(0), 1);
    EXPECT_EQ(device->IsOpened(), 0);
    EXPECT_EQ(device->GetFrameBuffer(), nullptr);
    std::vector<uint8_t> buffer(manager.GetBufferSize());
    EXPECT_EQ(device->GetFrame(buffer.data()), 0);
}

TEST_F(EmulatorTest, RestartReportsTheNewGeometryBeforeAnyFrameOfIt)
{
    OptirenTest::SetSlideShow(std::vector<fs::path>{SolidPng("small.png", 6, 2, {9, 9, 9})});
    ASSERT_EQ(Activate(), 1);
    const auto small = GrabFrame(manager);
    ASSERT_TRUE(small);

    OptirenTest::SetSlideShow(std::vector<fs::path>{SolidPng("wide.png", 30, 4, {7, 7, 7})});
    CVideoDeviceBase* device = manager.GetActiveDevice();
    device->StopGrab();
    device->StartGrab();
    // Still sized for the old picture: 2 rows of 20 bytes make 40, while the new one needs 4 rows
    // of 92, which is 368.
    std::vector<uint8_t> old(small->bytes.size());
    int width = 0, height = 0, bpp = 0;
    // GrabSource is called directly to see its raw result. The -1 must come first, and the getters
    // must already give the new size, so that a host can re-size its buffer before the next grab.
    EXPECT_EQ(manager.GrabSource(old.data(), static_cast<int>(old.size()), &width, &height, &bpp), -1);
    EXPECT_EQ(manager.GetWidth(), 30);
    EXPECT_EQ(manager.GetHeight(), 4);
    const auto wide = GrabFrame(manager);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 30);
}

// The setup dialog, driven as an operator would.
class EmulatorSetupTest : public testing::Test
{
protected:
    // The marker entry tells a missing list apart from a stored list with no entries, which comes
    // back as an empty vector.
    static std::vector<std::wstring> StoredList()
    {
        return VideoEmulatorSettings::ReadImageList().value_or(std::vector<std::wstring>{L"<no key>"});
    }

    // Reads one value by name, past the stored count, so that entries the list no longer includes
    // can still be seen. Gives nullopt when the key does not open.
    static std::optional<std::wstring> StoredValue(const std::wstring& name)
    {
        auto key = CKyRegistryKey::Open(VideoEmulatorSettings::kKeyPath, false);
        return key ? key->ReadString(name) : std::nullopt;
    }

    // Answers the next file dialog with that file.
    static void ChooseFileInNextDialog(const fs::path& file)
    {
        QTimer::singleShot(0, [file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->nameFilters().front().startsWith(QStringLiteral("All support format (*.BMP *.JPG")));
            dialog->selectFile(QString::fromStdString(file.string()));
            // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
    }
};

TEST_F(EmulatorSetupTest, OpensWithTheNonEmptyEntriesInOrder)
{
    // Plain strings are enough here, as the dialog shows the entries as text. The empty one in the
    // middle must vanish without disturbing the order.
    OptirenTest::SetSlideShow(std::vector<std::wstring>{L"/pictures/a.bmp", L"", L"/pictures/b.png"});
    CVideoDeviceEmulatorSetup dialog;
    EXPECT_EQ(dialog.ImageList()->GetItems(), (QStringList{QStringLiteral("/pictures/a.bmp"), QStringLiteral("/pictures/b.png")}));
    // A dialog constructed without a language comes up in Korean; the last test covers English.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("에뮬레이터 설정"));
    EXPECT_EQ(dialog.SaveButton()->text(), QStringLiteral("저 장"));
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("취 소"));
}

TEST_F(EmulatorSetupTest, SaveStoresTheCountAndEveryEntry)
{
    CVideoDeviceEmulatorSetup dialog;
    // show() returns at once, where exec() would block until the dialog closes, so the test can go
    // on and click the buttons itself.
    dialog.show();
    dialog.ImageList()->AddItem(QStringLiteral("/pictures/one.bmp"));
    dialog.ImageList()->AddItem(QStringLiteral("/pictures/zwei.jpg"));
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(StoredList(), (std::vector<std::wstring>{L"/pictures/one.bmp", L"/pictures/zwei.jpg"}));
}

TEST_F(EmulatorSetupTest, SavingAnEmptyListKeepsTheOldEntriesUnread)
{
    OptirenTest::SetSlideShow(std::vector<std::wstring>{L"/pictures/a.bmp", L"/pictures/b.bmp"});
    CVideoDeviceEmulatorSetup dialog;
    dialog.show();
    for (int i = 0; i < 2; ++i) {
        // Index 0 both times, because the second entry moves up once the first is deleted.
        dialog.ImageList()->SelectItem(0);
        QTest::mouseClick(dialog.ImageList()->DeleteButton(), Qt::LeftButton);
    }
    EXPECT_EQ(dialog.ImageList()->GetCount(), 0);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    // Empty, not the marker entry: the list exists with a count of zero. The two old values are
    // still stored, and the count alone keeps them from being read.
    EXPECT_TRUE(StoredList().empty());
    EXPECT_EQ(StoredValue(L"Img0"), std::optional<std::wstring>(L"/pictures/a.bmp"));
    EXPECT_EQ(StoredValue(L"Img1"), std::optional<std::wstring>(L"/pictures/b.bmp"));
}

TEST_F(EmulatorSetupTest, CancelStoresNothing)
{
    OptirenTest::SetSlideShow(std::vector<std::wstring>{L"/pictures/a.bmp"});
    CVideoDeviceEmulatorSetup dialog;
    dialog.show();
    dialog.ImageList()->AddItem(QStringLiteral("/pictures/new.bmp"));
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The entry added in the dialog lives only in the widget until it is saved.
    EXPECT_EQ(StoredList(), (std::vector<std::wstring>{L"/pictures/a.bmp"}));
}

TEST_F(EmulatorSetupTest, BrowseAppendsAtTheNewPositionAndReplacesASelectedEntry)
{
    const fs::path first = SolidPng("first.png", 2, 2);
    const fs::path second = SolidPng("second.png", 2, 2);
    CVideoDeviceEmulatorSetup dialog;
    dialog.show();
    CCustomEditListBox* list = dialog.ImageList();

    // Nothing is selected in the empty list, so the chosen file is appended and becomes the
    // selection.
    ChooseFileInNextDialog(first);
    QTest::mouseClick(list->BrowseButton(), Qt::LeftButton);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemText(0).toStdString(), first.string());
    EXPECT_EQ(list->GetSelItem(), 0);

    // Entry 0 is still selected from the first choice, so this file replaces it and the count
    // stays at 1.
    ChooseFileInNextDialog(second);
    QTest::mouseClick(list->BrowseButton(), Qt::LeftButton);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemText(0).toStdString(), second.string());

    // Clearing the selection is what makes the next choice append again, at index 1.
    list->SelectItem(-1);
    ChooseFileInNextDialog(first);
    QTest::mouseClick(list->BrowseButton(), Qt::LeftButton);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItemText(1).toStdString(), first.string());
    EXPECT_EQ(list->GetSelItem(), 1);
}

TEST_F(EmulatorSetupTest, ListButtonsAddMoveAndDeleteEntries)
{
    CVideoDeviceEmulatorSetup dialog;
    dialog.show();
    CCustomEditListBox* list = dialog.ImageList();
    for (const char* name : {"a", "b", "c"})
        list->AddItem(QString::fromLatin1(name));

    // The selection travels with the moved entry, so repeated clicks keep moving the same one: c
    // goes from index 2 to 1, then to 0.
    list->SelectItem(2);
    QTest::mouseClick(list->UpButton(), Qt::LeftButton);
    EXPECT_EQ(list->GetItems(), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(list->GetSelItem(), 1);
    QTest::mouseClick(list->UpButton(), Qt::LeftButton);
    // The entry is already at the top by now, so this click must change nothing; the second Down
    // click below does the same at the bottom.
    QTest::mouseClick(list->UpButton(), Qt::LeftButton);
    EXPECT_EQ(list->GetItems(), (QStringList{"c", "a", "b"}));
    list->SelectItem(1);
    QTest::mouseClick(list->DownButton(), Qt::LeftButton);
    QTest::mouseClick(list->DownButton(), Qt::LeftButton);
    EXPECT_EQ(list->GetItems(), (QStringList{"c", "b", "a"}));

    // A new entry is edited in place; typed text becomes the entry.
    QTest::mouseClick(list->NewButton(), Qt::LeftButton);
    // The new row counts at once, before any text is typed.
    EXPECT_EQ(list->GetCount(), 4);
    // The editor is created as a child of the list widget only while a row is being edited, so it
    // has to be looked up after the click.
    QWidget* editor = list->List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("/pictures/typed.bmp"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates commit the text through a queued call after Return, so the event loop
    // must run before the entry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetItemText(3), QStringLiteral("/pictures/typed.bmp"));

    // One left empty is dropped.
    QTest::mouseClick(list->NewButton(), Qt::LeftButton);
    editor = list->List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetCount(), 4);

    list->SelectItem(0);
    QTest::mouseClick(list->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(list->GetItems(), (QStringList{"b", "a", "/pictures/typed.bmp"}));
}

TEST_F(EmulatorSetupTest, SetupDeviceRunsTheDialogInTheManagersLanguageAndRestarts)
{
    OptirenTest::SetSlideShow(std::vector<fs::path>{SolidPng("before.png", 6, 2)});
    COptirenManager manager(kSolution, kMaker);
    // Set before SetupDevice, which hands the language to the dialog; the English title below
    // shows that it arrived.
    manager.SetLanguage(0);
    __OptirenModuleInfo info = EmulatorInfo();
    ASSERT_EQ(manager.ActivateDevice(info), 1);
    const auto before = GrabFrame(manager);
    ASSERT_TRUE(before);

    const fs::path after = SolidPng("after.png", 10, 3, {50, 60, 70});
    QString title;
    // Armed before SetupDevice, which blocks until the dialog closes. That also keeps the locals
    // captured by reference alive while this runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CVideoDeviceEmulatorSetup*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        // With entry 0 selected the browse result replaces it, so the stored list ends up with one
        // entry, not two.
        dialog->ImageList()->SelectItem(0);
        dialog->ImageList()->OnBrowseResult(QString::fromStdString(after.string()));
        QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
    });
    EXPECT_EQ(manager.SetupDevice(0), 1);
    EXPECT_EQ(title, QStringLiteral("Emulator settings"));
    EXPECT_EQ(StoredList(), (std::vector<std::wstring>{after.wstring()}));

    std::vector<uint8_t> old(before->bytes.size());
    int width = 0, height = 0, bpp = 0;
    // The test itself never stops or starts the grab, so this -1 shows that SetupDevice restarted
    // the slide show with the saved list.
    EXPECT_EQ(manager.GrabSource(old.data(), static_cast<int>(old.size()), &width, &height, &bpp), -1);
    // Pixel (9, 2) is the last one of the 10 x 3 picture and lies outside the old 6 x 2 one; the
    // wait skips a cleared frame.
    const auto frame = GrabFrameWhere(manager, [](const Frame& f) { return f.At(9, 2) == Rgb{50, 60, 70}; });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 10);
    EXPECT_EQ(frame->height, 3);
}
