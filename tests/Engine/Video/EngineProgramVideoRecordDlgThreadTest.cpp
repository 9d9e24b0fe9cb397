// The recording dialog on the offscreen platform, with frames from a thread of
// the test as a host's frame thread sends them; recordings read back by ffprobe.
// ThreadSanitizer takes the process for a forked one once ffprobe has run and
// lets it start no thread after that, so each test reads its files at its end.

#include "Engine/Video/EngineProgramVideoRecordDlg.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "tests/Engine/Program/ProgramTestRecord.h"
#include "tests/Engine/Video/VideoOracle.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Dialog = CEngineProgramVideoRecordDlg;

// Expected texts come from the same resource table the dialog is checked against, so most tests
// need not repeat the wording.
QString Text(int id)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceString(id));
}

// Keeps the order in which the boxes were recorded, so a comparison with a vector checks the
// number, the wording and the sequence at once.
std::vector<QString> BoxTexts()
{
    std::vector<QString> texts;
    for (const KyUi::MessageBoxRequest& box : KyTest::MessageBoxes())
        texts.push_back(QString::fromStdWString(box.text));
    return texts;
}

// Child widgets are found by their object name, which is the control id in decimal. An id without
// a widget gives null, and most callers here dereference the result directly.
QToolButton* Button(Dialog& dialog, int id)
{
    return dialog.findChild<QToolButton*>(QString::number(id));
}

QString Status(Dialog& dialog)
{
    return dialog.findChild<QLabel*>(QString::number(Dialog::IDC_STATIC_STATUS))->text();
}

// The timers use the same naming, so tests can ask whether one runs without waiting for it to
// fire.
QTimer* Timer(Dialog& dialog, int id)
{
    return dialog.findChild<QTimer*>(QString::number(id));
}

// Idle means all of this together: Record enabled, Stop disabled, the resting status text and both
// timers stopped. Every way out of a recording, whether by Stop, a failure or a missing frame,
// must end here.
bool ShowsIdle(Dialog& dialog)
{
    return Button(dialog, Dialog::IDC_BUTTON_RECORD)->isEnabled() &&
           !Button(dialog, Dialog::IDC_BUTTON_STOP)->isEnabled() && Status(dialog) == "Video Record" &&
           !Timer(dialog, Dialog::kMeasureTimer)->isActive() && !Timer(dialog, Dialog::kElapsedTimer)->isActive();
}

// A 24-bit frame of the size, rows bottom-up.
std::vector<unsigned char> Frame(int width, int height)
{
    // The uint8_t conversions wrap, so wide frames repeat the ramp: x = 64 starts at 0 again.
    return KyTest::MakeFrame(width, height, 24,
                             [](int x, int y) { return KyTest::Rgb{uint8_t(x * 4), uint8_t(y * 5), 128}; });
}

// Sends the frame count times from a thread of its own, as a host's frame thread.
void Feed(Dialog& dialog, int count, int width, int height)
{
    const std::vector<unsigned char> frame = Frame(width, height);
    // The lambda refers to locals, which is sound because join comes before the return. By then
    // every frame has been handed over. Meanwhile the calling GUI thread is blocked and runs no
    // events, so InputImage must not wait for it.
    std::thread host([&] {
        for (int i = 0; i < count; ++i)
            dialog.InputImage(frame.data(), width, height, 24);
    });
    host.join();
}

// Clicks Record and answers the file chooser with the file.
std::shared_ptr<KyTest::ChooserSeen> ClickRecord(Dialog& dialog, const fs::path& file)
{
    // The answer is set up before the click because the chooser appears while the click is being
    // handled, leaving the test no moment to respond. An empty path stands for Cancel.
    auto seen = KyTest::AnswerFileChooser(QString::fromStdString(file.string()));
    QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_RECORD), Qt::LeftButton);
    return seen;
}

// Record, measuring frames, the three seconds over: the dialog records.
void StartRecording(Dialog& dialog, const fs::path& file, int measured, int width = 64, int height = 48)
{
    // Takes the dialog from idle through measuring to recording. The frames sent here set the rate
    // and are not written; the file's frames are those fed afterwards.
    ClickRecord(dialog, file);
    ASSERT_TRUE(Timer(dialog, Dialog::kMeasureTimer)->isActive());
    EXPECT_EQ(Status(dialog), "Initializing");
    Feed(dialog, measured, width, height);
    // Calls the handler directly in place of waiting three seconds, so the number of measured
    // frames is exact.
    dialog.OnTimer(Dialog::kMeasureTimer);
    // On failure the number of boxes is printed, since a box would mean that the dialog refused to
    // record. A failing ASSERT ends this helper but not the test.
    ASSERT_TRUE(Button(dialog, Dialog::IDC_BUTTON_STOP)->isEnabled()) << BoxTexts().size() << " boxes";
    EXPECT_FALSE(Button(dialog, Dialog::IDC_BUTTON_RECORD)->isEnabled());
    EXPECT_FALSE(Timer(dialog, Dialog::kMeasureTimer)->isActive());
    EXPECT_TRUE(Timer(dialog, Dialog::kElapsedTimer)->isActive());
}

void ProcessEventsUntil(const std::function<bool()>& done)
{
    // Gives up quietly after ten seconds; the check that follows in the caller is what reports a
    // timeout.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(EngineProgramVideoRecordDlgThreadTest, TheDialogStartsIdleWithFlatPictureButtonsAndAWhiteStatus)
{
    Dialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("비디오 레코드"));
    EXPECT_TRUE(ShowsIdle(dialog));
    const struct
    {
        int button, tip;
        const char* text;
    } buttons[] = {{Dialog::IDC_BUTTON_RECORD, 8201, "녹화"}, {Dialog::IDC_BUTTON_STOP, 8202, "중지"}};
    for (const auto& b : buttons) {
        QToolButton* button = Button(dialog, b.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->autoRaise());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        // Without this, an absent resource string and an empty tooltip would compare equal on the
        // next line.
        EXPECT_FALSE(Text(b.tip).isEmpty());
        EXPECT_EQ(button->toolTip(), Text(b.tip));
    }
    auto* status = dialog.findChild<QLabel*>(QString::number(Dialog::IDC_STATIC_STATUS));
    // Looks at a rendered picture, because the palette alone does not prove that the background is
    // painted white.
    const QImage shown = status->grab().toImage();
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST(EngineProgramVideoRecordDlgThreadTest, TheFramesOfTheThreeSecondsSetTheRecordingsRate)
{
    const fs::path folder = KyTest::MakeTemporaryFolder("rates");
    const struct
    {
        // The rate is a third of the measured frames, rounded to the nearest whole number and at
        // least 1: 46 / 3 = 15.33 gives 15, 47 / 3 = 15.67 gives 16, and 1 / 3 would round to 0
        // but gives 1.
        int measured, frameRate;
    } cases[] = {{45, 15}, {46, 15}, {47, 16}, {2, 1}, {1, 1}};
    // Names each file by its measured count, so the second loop can find what the first one
    // recorded.
    const auto fileOf = [&folder](int measured) { return folder / ("rate" + std::to_string(measured) + ".avi"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measured);
        Dialog dialog;
        dialog.show();
        StartRecording(dialog, fileOf(c.measured), c.measured);
        // Six frames in every case, so the files differ in rate alone.
        Feed(dialog, 6, 64, 48);
        QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
        EXPECT_TRUE(ShowsIdle(dialog));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measured);
        const KyTest::VideoProbe probe = KyTest::ProbeVideo(fileOf(c.measured));
        EXPECT_EQ(probe.codecName, "mpeg4");
        EXPECT_EQ(probe.width, 64);
        EXPECT_EQ(probe.height, 48);
        EXPECT_EQ(probe.frameRate, QString("%1/1").arg(c.frameRate));
        // The measured frames are absent: the case with 45 of them still holds six.
        EXPECT_EQ(probe.frames, 6);
        // The same six frames last 0.4 seconds at 15 a second and 6 seconds at 1.
        EXPECT_NEAR(probe.duration, 6.0 / c.frameRate, 1e-3);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST(EngineProgramVideoRecordDlgThreadTest, ARecordingIsOpenedAtFourBitsAPixelEachSecond)
{
    const fs::path file = KyTest::MakeTemporaryFolder("bitrate") / "vga.avi";
    Dialog dialog;
    dialog.show();
    // Thirty measured frames give 10 a second. The bit rate below does not depend on this, but on
    // the size alone.
    StartRecording(dialog, file, 30, 640, 480);
    Feed(dialog, 2, 640, 480);
    QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
    // 640 x 480 x 4 = 1228800, read back from the header of the finished file.
    EXPECT_EQ(KyTest::HeaderBitRate(file), 1228800);
    EXPECT_EQ(KyTest::ProbeVideo(file).frames, 2);

    // The function is also checked directly, for sizes too large to record here. 30000 x 30000 x 4
    // is 3.6 billion, beyond INT_MAX, so the product must be formed in a wider type and then
    // capped.
    EXPECT_EQ(Dialog::BitRateOf(640, 480), 1228800);
    EXPECT_EQ(Dialog::BitRateOf(2448, 2048), 20054016);
    // Beyond the range of the encoder's int: the largest it takes.
    EXPECT_EQ(Dialog::BitRateOf(30000, 30000), INT_MAX);
}

TEST(EngineProgramVideoRecordDlgThreadTest, TheChooserAsksForAnAviFileAndConfirmsOverwriting)
{
    const fs::path folder = KyTest::MakeTemporaryFolder("chooser");
    Dialog dialog;
    dialog.show();
    // The name is given without an extension, so that the suffix has to come from the chooser's
    // default.
    const auto seen = ClickRecord(dialog, folder / "named");
    ASSERT_TRUE(seen->shown);
    EXPECT_TRUE(seen->forSaving);
    EXPECT_TRUE(seen->confirmsOverwrite);
    EXPECT_EQ(seen->defaultSuffix, "AVI");
    EXPECT_EQ(seen->nameFilters, QStringList{"Video file (*.avi)"});
    Feed(dialog, 3, 32, 32);
    // The file opens after three measured frames, and Stop follows with nothing more sent; hence
    // the zero frames expected at the end.
    dialog.OnTimer(Dialog::kMeasureTimer);
    QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);

    // Cancelled: nothing starts.
    const auto cancelled = ClickRecord(dialog, fs::path());
    ASSERT_TRUE(cancelled->shown);
    EXPECT_TRUE(ShowsIdle(dialog));
    // The recording lies under the name with the suffix added exactly as the chooser gives it, in
    // capitals, which matters on a case-sensitive file system.
    EXPECT_EQ(KyTest::ProbeVideo(folder / "named.AVI").frames, 0);
}

TEST(EngineProgramVideoRecordDlgThreadTest, NoFramesInTheThreeSecondsShow8208AndWriteNoFile)
{
    const fs::path file = KyTest::MakeTemporaryFolder("silent") / "silent.avi";
    Dialog dialog;
    dialog.show();
    ClickRecord(dialog, file);
    // Without a frame neither the rate nor the picture size is known, so the dialog has to give up
    // before it creates a file.
    dialog.OnTimer(Dialog::kMeasureTimer);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{Text(8208)});
    EXPECT_TRUE(ShowsIdle(dialog));
    EXPECT_FALSE(fs::exists(file));
}

TEST(EngineProgramVideoRecordDlgThreadTest, AFileThatCannotBeCreatedShows8205AndReturnsToIdle)
{
    const fs::path file = KyTest::MakeTemporaryFolder("nowhere") / "missing" / "clip.avi";
    Dialog dialog;
    dialog.show();
    ClickRecord(dialog, file);
    // Frames are sent so that measuring succeeds and the failure comes from opening the file;
    // without them the box would be 8208.
    Feed(dialog, 10, 32, 32);
    dialog.OnTimer(Dialog::kMeasureTimer);
    // Exactly one box: the failure must not be reported again on the way back to idle.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{Text(8205)});
    EXPECT_TRUE(ShowsIdle(dialog));
    // A frame now changes nothing.
    Feed(dialog, 1, 32, 32);
    EXPECT_TRUE(ShowsIdle(dialog));
}

TEST(EngineProgramVideoRecordDlgThreadTest, TheElapsedTimeCountsSecondsMinutesAndHours)
{
    const fs::path folder = KyTest::MakeTemporaryFolder("elapsed");
    const struct
    {
        // The ticks lie on both sides of each carry: 59 and 60 for minutes, 3599 and 3600 for
        // hours. 3661 = 3600 + 60 + 1 fills all three fields.
        int ticks;
        const char* shown;
    } cases[] = {{1, "00:00:01"}, {59, "00:00:59"}, {60, "00:01:00"}, {3599, "00:59:59"}, {3600, "01:00:00"},
                 {3661, "01:01:01"}};
    // One dialog serves all the cases, so the count also has to start from zero with each
    // recording.
    Dialog dialog;
    dialog.show();
    int recording = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        StartRecording(dialog, folder / ("elapsed" + std::to_string(++recording) + ".avi"), 3);
        for (int tick = 0; tick < c.ticks; ++tick)
            dialog.OnTimer(Dialog::kElapsedTimer);
        // Has to be read before Stop, which puts the resting text back.
        EXPECT_EQ(Status(dialog), c.shown);
        QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
    }
}

TEST(EngineProgramVideoRecordDlgThreadTest, ClosingWhileRecordingShows8214AndTheDialogStaysOpen)
{
    const fs::path file = KyTest::MakeTemporaryFolder("closing") / "closing.avi";
    Dialog dialog;
    dialog.show();
    ClickRecord(dialog, file);
    // Measuring, then recording: neither closes.
    for (const bool measured : {false, true}) {
        SCOPED_TRACE(measured ? "recording" : "measuring");
        // The first pass runs in the measuring state left by the click; the second feeds six
        // frames and ends the measuring, so the same checks run while recording.
        if (measured) {
            Feed(dialog, 6, 64, 48);
            dialog.OnTimer(Dialog::kMeasureTimer);
        }
        // Clears earlier boxes so that the count below belongs to this pass.
        KyTest::ClearMessageBoxes();
        dialog.reject();
        dialog.accept();
        dialog.close();
        // reject, accept and close are each refused with one box of their own, so three are
        // expected.
        EXPECT_EQ(BoxTexts(), std::vector<QString>(3, Text(8214)));
        // Enter, Escape and Alt+F4 are swallowed.
        KyTest::ClearMessageBoxes();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
        // The keys differ from the calls above: they are dropped without a box, and the dialog
        // stays visible.
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_TRUE(dialog.isVisible());
    }
    // Pins the wording itself, since the comparisons above take both sides from the resource table
    // and would not notice a changed text.
    EXPECT_EQ(Text(8214), QString::fromUtf8("프레임을 기록하는 중 입니다. 중지한 후 종료하세요."));
    Feed(dialog, 4, 64, 48);
    QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
    // Once stopped, the same call that was refused above closes the dialog without a box.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(BoxTexts().empty());
    // Four frames, those sent after the measuring; the six that set the rate are not in the file.
    EXPECT_EQ(KyTest::ProbeVideo(file).frames, 4);
}

TEST(EngineProgramVideoRecordDlgThreadTest, StopWithoutFramesFinishesTheFileAndTheDialogCanClose)
{
    const fs::path file = KyTest::MakeTemporaryFolder("stopped") / "stopped.avi";
    Dialog dialog;
    dialog.show();
    // Nine measured frames give 3 a second, the rate expected in the file even though no picture
    // follows.
    StartRecording(dialog, file, 9);
    QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
    EXPECT_TRUE(ShowsIdle(dialog));
    // Frames after Stop go nowhere.
    Feed(dialog, 3, 64, 48);
    // Frames sent after Stop must not bring the dialog back into a state that refuses to close.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(BoxTexts().empty());
    const KyTest::VideoProbe probe = KyTest::ProbeVideo(file);
    EXPECT_EQ(probe.codecName, "mpeg4");
    EXPECT_EQ(probe.frameRate, "3/1");
    EXPECT_EQ(probe.frames, 0);
}

TEST(EngineProgramVideoRecordDlgThreadTest, AFrameOfAnotherSizeShows8212OnTheGuiThreadAndFinishesTheFile)
{
    const fs::path file = KyTest::MakeTemporaryFolder("resized") / "resized.avi";
    // Atomic because the answer below runs on whichever thread shows the box, and the test has to
    // notice the wrong one.
    std::atomic<int> boxesOffTheGuiThread{0};
    KyTest::SetMessageBoxAnswer([&](const KyUi::MessageBoxRequest&) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++boxesOffTheGuiThread;
        return KyUi::IDOK;
    });
    Dialog dialog;
    dialog.show();
    StartRecording(dialog, file, 15);
    const std::vector<unsigned char> frame = Frame(64, 48);
    const std::vector<unsigned char> smaller = Frame(32, 24);
    // Four good frames, one of another size, then three good ones again. The failure arises on
    // this thread, while the box and the return to idle belong to the GUI thread.
    std::thread host([&] {
        for (int i = 0; i < 4; ++i)
            dialog.InputImage(frame.data(), 64, 48, 24);
        dialog.InputImage(smaller.data(), 32, 24, 24);
        // Frames after the failure are not encoded.
        for (int i = 0; i < 3; ++i)
            dialog.InputImage(frame.data(), 64, 48, 24);
    });
    // The GUI thread is blocked here and runs no events, so the posted failure stays queued until
    // ProcessEventsUntil.
    host.join();
    // The thread only posted; the GUI thread shows the box.
    EXPECT_TRUE(BoxTexts().empty());
    ProcessEventsUntil([] { return !KyTest::MessageBoxes().empty(); });
    // One box for the whole failure; the three frames after it must not raise more.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QString::fromUtf8("프레임을 인코딩하는데 실패했습니다.")});
    EXPECT_EQ(boxesOffTheGuiThread, 0);
    EXPECT_TRUE(ShowsIdle(dialog));
    // And a new recording starts from idle.
    const fs::path again = file.parent_path() / "again.avi";
    // Uses the very size that was refused before, so nothing of the old recording's size may
    // remain in the dialog.
    StartRecording(dialog, again, 3, 32, 24);
    Feed(dialog, 2, 32, 24);
    QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
    const KyTest::VideoProbe probe = KyTest::ProbeVideo(file);
    // The frames before the failure are kept: 4 at 15 / 3 = 5 a second.
    EXPECT_EQ(probe.frames, 4);
    EXPECT_EQ(probe.frameRate, "5/1");
    EXPECT_EQ(KyTest::ProbeVideo(again).width, 32);
    EXPECT_EQ(KyTest::ProbeVideo(again).frames, 2);
}

TEST(EngineProgramVideoRecordDlgThreadTest, EachDialogHasItsOwnWriterAndItsDestructorFinishesTheFile)
{
    const fs::path folder = KyTest::MakeTemporaryFolder("two");
    // Held by pointer so that this dialog can be destroyed in mid-recording while the other lives
    // on.
    auto first = std::make_unique<Dialog>();
    Dialog second;
    first->show();
    second.show();
    // The two differ in size and rate, 6 / 3 = 2 against 12 / 3 = 4 a second, so anything shared
    // between their writers would show in the files.
    StartRecording(*first, folder / "first.avi", 6);
    StartRecording(second, folder / "second.avi", 12, 48, 32);
    const std::vector<unsigned char> frame = Frame(64, 48);
    const std::vector<unsigned char> other = Frame(48, 32);
    std::thread host([&] {
        // One thread feeds both in turn, so the two recordings are truly interleaved.
        for (int i = 0; i < 5; ++i) {
            first->InputImage(frame.data(), 64, 48, 24);
            second.InputImage(other.data(), 48, 32, 24);
        }
    });
    // The join has to come before the reset: the thread calls into the first dialog, which must
    // not be destroyed under it.
    host.join();
    // Destroyed while recording: the file is finished, the other dialog records on.
    first.reset();
    Feed(second, 3, 48, 32);
    QTest::mouseClick(Button(second, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
    const KyTest::VideoProbe one = KyTest::ProbeVideo(folder / "first.avi");
    EXPECT_EQ(one.frames, 5);
    EXPECT_EQ(one.frameRate, "2/1");
    // Five frames at 2 a second.
    EXPECT_NEAR(one.duration, 2.5, 1e-3);
    const KyTest::VideoProbe two = KyTest::ProbeVideo(folder / "second.avi");
    EXPECT_EQ(two.width, 48);
    // Five from the shared thread and three after the first dialog was gone.
    EXPECT_EQ(two.frames, 8);
    EXPECT_EQ(two.frameRate, "4/1");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST(EngineProgramVideoRecordDlgThreadTest, TheGuiThreadStartsAndStopsWhileFramesKeepComing)
{
    const fs::path file = KyTest::MakeTemporaryFolder("live") / "live.avi";
    Dialog dialog;
    dialog.show();
    ClickRecord(dialog, file);
    // Both flags are shared between the threads without a lock, hence atomic.
    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    const std::vector<unsigned char> frame = Frame(64, 48);
    std::thread host([&] {
        // About a camera's pace, so that the measured rate stays one an encoder takes.
        while (running) {
            dialog.InputImage(frame.data(), 64, 48, 24);
            // Counted after InputImage returns, so the number covers frames fully handed over.
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Sleeps without running events, so no timer or posted message is handled while it waits. It
    // returns false after ten seconds.
    const auto waitForFrames = [&sent](int count) {
        QElapsedTimer waited;
        waited.start();
        while (sent < count && waited.elapsed() < 10000)
            QThread::msleep(1);
        return sent >= count;
    };
    // Frames sent after Record are counted; those sent after the open are encoded.
    EXPECT_TRUE(waitForFrames(5));
    dialog.OnTimer(Dialog::kMeasureTimer);
    // One of the six may have entered InputImage before the file was open and been counted after
    // it. The other five began later, which is why at least 5 frames are expected below.
    EXPECT_TRUE(waitForFrames(sent + 6));
    QTest::mouseClick(Button(dialog, Dialog::IDC_BUTTON_STOP), Qt::LeftButton);
    EXPECT_TRUE(ShowsIdle(dialog));
    // Cleared after Stop, so frames still arrive while the dialog stops and after it is idle
    // again.
    running = false;
    host.join();
    const KyTest::VideoProbe probe = KyTest::ProbeVideo(file);
    EXPECT_EQ(probe.codecName, "mpeg4");
    EXPECT_GE(probe.frames, 5);
    // Takes the part before the slash: "13/1" gives 13. The rate depends on timing here, so it is
    // read from the file instead of being fixed.
    const int frameRate = probe.frameRate.section('/', 0, 0).toInt();
    ASSERT_GE(frameRate, 1);
    // Ties the duration to the file's own count and rate, which must agree whatever the pace was.
    EXPECT_NEAR(probe.duration, double(probe.frames) / frameRate, 1e-3);
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace
