#pragma once
// The viewer in the test process: the emulator plays a known picture, the
// application object runs its initialisation and its main dialog is shown on
// the offscreen platform, driven with QTest as a user would drive it.

#include "Engine/Foundation/KyImage.h"
#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"
#include "Optiren/OptirenManager.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/VideoDeviceBase.h"
#include "Velkaro/VelkaroApp.h"
#include "Velkaro/VelkaroDlg.h"
#include "Velkaro/VelkaroView.h"
#include "tests/Optiren/TestImages.h"
#include "tests/Support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ViewerTest {

using OptirenTest::Rgb;

// The test picture: four quadrants of distinct colours and a white bar in the
// top-left quadrant, so that orientation and position both show.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr Rgb kTopLeft{200, 30, 30};
constexpr Rgb kTopRight{30, 180, 40};
constexpr Rgb kBottomLeft{20, 40, 190};
constexpr Rgb kBottomRight{230, 210, 20};
constexpr Rgb kBar{255, 255, 255};
constexpr Rgb kBackground{53, 53, 57};

inline Rgb PicturePixel(int x, int y)
{
    if (y >= 20 && y < 30 && x >= 20 && x < 120)
        return kBar;
    const bool right = x >= kPictureWidth / 2;
    const bool bottom = y >= kPictureHeight / 2;
    return bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft);
}

// Writes the picture as a BMP and makes it the emulator's only slide.
inline std::filesystem::path PlayTestPicture(int width = kPictureWidth, int height = kPictureHeight)
{
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("slides") / "picture.bmp";
    OptirenTest::WriteBmp24(file, width, height, [&](int x, int y) {
        return PicturePixel(x * kPictureWidth / width, y * kPictureHeight / height);
    });
    VideoEmulatorSettings::WriteImageList({file.wstring()});
    return file;
}

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

inline Rgb ToRgb(QRgb pixel)
{
    return {static_cast<uint8_t>(qRed(pixel)), static_cast<uint8_t>(qGreen(pixel)), static_cast<uint8_t>(qBlue(pixel))};
}

// Picture pixel (x, y counted from the top) of a CKyImage.
inline Rgb ImagePixel(const CKyImage& image, int x, int y)
{
    const RGBQUAD c = image.GetPixelColor(x, static_cast<int>(image.GetHeight()) - 1 - y, 0);
    return {c.rgbRed, c.rgbGreen, c.rgbBlue};
}

inline bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline void PrintTo(const Rgb& c, std::ostream* os)
{
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// Calls step every 20 ms on the window thread until it returns true or the
// attempts are used up.
inline void PollOnWindowThread(std::function<bool()> step, int attempts = 500)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step), attempts]() mutable {
        if (step() || --attempts <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Clicks a menu entry of the next pop-up menu that opens.
inline void ClickMenuEntryWhenShown(const QString& text)
{
    PollOnWindowThread([text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return false;
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return true;
            }
        }
        menu->close();
        return true;
    });
}

// Answers the next save dialog that opens with the path, or cancels it when
// the path is empty; a dialog that is still settling may refuse an answer, so
// it is answered again until it has closed.
inline void AnswerSaveDialogWhenShown(const QString& path)
{
    auto answered = std::make_shared<QPointer<QFileDialog>>();
    auto tried = std::make_shared<bool>(false);
    PollOnWindowThread([path, answered, tried] {
        if (!*tried)
            *answered = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QFileDialog* dialog = answered->data();
        if (dialog == nullptr || !dialog->isVisible())
            return *tried;
        *tried = true;
        if (path.isEmpty()) {
            dialog->reject();
            return false;
        }
        // Typed into the name box, as a user would; selectFile leaves a box that
        // has the focus as it is.
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        else
            dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        return false;
    });
}

// A picture file decoded by an independent reader (Pillow), as picture rows.
struct DecodedPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Runs the oracle with posix_spawn rather than fork, which the thread
// sanitizer refuses in a process that runs threads; its standard output goes
// to a file. The bytes written, or no value when it failed or took too long.
inline std::optional<std::string> RunOracle(std::vector<std::string> arguments, const std::filesystem::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return KyTest::ReadFile(output);
}

inline std::optional<DecodedPicture> DecodeWithPillow(const std::filesystem::path& file)
{
    const std::optional<std::string> output =
        RunOracle({"/usr/bin/python3", "-c",
                   "import sys, struct\n"
                   "from PIL import Image\n"
                   "im = Image.open(sys.argv[1]).convert('RGB')\n"
                   "sys.stdout.buffer.write(struct.pack('<II', *im.size) + im.tobytes())\n",
                   file.string()},
                  file.string() + ".rgb");
    if (!output || output->size() < 8)
        return std::nullopt;
    const std::vector<uint8_t> bytes(output->begin(), output->end());
    auto word = [&](size_t at) {
        return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    DecodedPicture picture;
    picture.width = word(0);
    picture.height = word(4);
    picture.rgb.assign(bytes.begin() + 8, bytes.end());
    if (picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3)
        return std::nullopt;
    return picture;
}

// A camera family of the tests, going through the device base as every family
// does. Its options are read when the manager creates the device.
struct TestCameraOptions
{
    int openResult = 1;
    int deviceType = 3;
    int setupEntries = 1;
    bool produceFrames = true;
    int width = 160;
    int height = 120;
    bool stills = false;
    int snapWidth = 200;
    int snapHeight = 150;
    bool snapDelivers = true;
};

struct TestCameraLog
{
    std::atomic<int> opens = 0;
    std::atomic<int> setups = 0;
    std::atomic<uint32_t> lastSetupId = 0;
    std::atomic<int> snaps = 0;
    // When a thread other than the view's grab thread last asked for the bit
    // depth (through the camera manager).
    std::atomic<std::chrono::steady_clock::time_point> lastBppQuery{};
};

inline TestCameraOptions& CameraOptions()
{
    static TestCameraOptions options;
    return options;
}

inline TestCameraLog& CameraLog()
{
    static TestCameraLog log;
    return log;
}

inline bool OnViewerGrabThread()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::strcmp(name, "VelkaroGrab") == 0;
}

// Holds the view's grab thread inside GrabSource, in the frame copy (which asks
// the camera for its geometry), from Arm until Release: a camera that is stuck.
class GrabHold
{
public:
    void Arm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    bool WaitHeld(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_held; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool Released()
    {
        std::lock_guard lock(m_mutex);
        return m_released;
    }
    // Called by the camera on the grab thread; bounded, so a test that fails
    // cannot hang.
    void HoldIfArmed()
    {
        std::unique_lock lock(m_mutex);
        if (!m_armed || m_held)
            return;
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_released; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_held = false;
    bool m_released = false;
};

inline GrabHold& CameraGrabHold()
{
    static GrabHold hold;
    return hold;
}

// The still picture of the test camera: the bottom-right colour, with the
// top-left tenth in the bar colour, as picture rows.
inline Rgb StillPixel(int x, int y, int width, int height)
{
    return (x < width / 10 && y < height / 10) ? kBar : kBottomRight;
}

class ViewerTestCamera : public CVideoDeviceBase
{
public:
    static constexpr wchar_t kModuleName[] = L"ViewerTestCamera";
    static constexpr wchar_t kDisplayName[] = L"Test camera";

    ViewerTestCamera() : m_options(CameraOptions())
    {
        m_strModuleName = kModuleName;
        m_nDeviceType = m_options.deviceType;
        m_nBPP = 24;
        for (int i = 0; i < m_options.setupEntries; ++i)
            m_setupProps.push_back({L"Setup " + std::to_wstring(i), static_cast<uint32_t>(70 + i)});
        m_bSnapAvailable = m_options.stills ? 1 : 0;
        m_nSnapWidth = m_options.snapWidth;
        m_nSnapHeight = m_options.snapHeight;
    }
    ~ViewerTestCamera() override { Close(0); }

    int Open(int, const wchar_t*, int) override
    {
        ++CameraLog().opens;
        m_bOpened = m_options.openResult;
        if (m_options.openResult)
            StartGrab();
        return m_options.openResult;
    }
    int Close(int) override
    {
        StopGrab();
        m_bOpened = 0;
        return 1;
    }
    int EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list) override
    {
        list.push_back({kModuleName, m_options.deviceType == 1 ? 1 : 3, kDisplayName, L"cam-1", 0});
        return 1;
    }
    int GetBPP() override
    {
        if (OnViewerGrabThread())
            CameraGrabHold().HoldIfArmed();
        else
            CameraLog().lastBppQuery = std::chrono::steady_clock::now();
        return CVideoDeviceBase::GetBPP();
    }
    int SetupDevice(uint32_t setupId) override
    {
        ++CameraLog().setups;
        CameraLog().lastSetupId = setupId;
        return 1;
    }
    int Snap() override
    {
        ++CameraLog().snaps;
        return 1;
    }
    int GetSnapFrame(uint8_t* destination) override
    {
        if (!m_options.snapDelivers || destination == nullptr)
            return 0;
        const int width = GetSnapWidth();
        const int height = GetSnapHeight();
        const int stride = GetSnapEffWidth();
        for (int row = 0; row < height; ++row) {
            uint8_t* line = destination + static_cast<size_t>(row) * stride;
            for (int x = 0; x < width; ++x) {
                const Rgb c = StillPixel(x, height - 1 - row, width, height);
                line[3 * x] = c.b;
                line[3 * x + 1] = c.g;
                line[3 * x + 2] = c.r;
            }
        }
        return 1;
    }
    int StartGrab() override
    {
        StopGrab();
        if (!m_options.produceFrames)
            return 1;
        m_producer = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                Deliver();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return 1;
    }
    int StopGrab() override
    {
        if (m_producer.joinable()) {
            m_producer.request_stop();
            m_producer.join();
        }
        return 1;
    }

private:
    // One frame of the test picture in the frame buffer form, delivered in the
    // producer's order: lock, geometry, fill, unlock, report, event.
    void Deliver()
    {
        bool changed = false;
        {
            std::unique_lock lock(m_mutex);
            if (GetWidth() != m_options.width || GetHeight() != m_options.height || !GetFrameBuffer()) {
                SetWidth(m_options.width);
                SetHeight(m_options.height);
                AllocFrameBuffer(GetHeight() * GetEffWidth());
                changed = true;
            }
            const int stride = GetEffWidth();
            for (int row = 0; row < m_options.height; ++row) {
                uint8_t* line = GetFrameBuffer() + static_cast<size_t>(row) * stride;
                const int y = m_options.height - 1 - row;
                for (int x = 0; x < m_options.width; ++x) {
                    const Rgb c = PicturePixel(x * kPictureWidth / m_options.width, y * kPictureHeight / m_options.height);
                    line[3 * x] = c.b;
                    line[3 * x + 1] = c.g;
                    line[3 * x + 2] = c.r;
                }
            }
        }
        if (changed && GetManager())
            GetManager()->NotifyFormatChange();
        m_frameEvent.Set();
    }

    TestCameraOptions m_options;
    std::jthread m_producer;
};

// A camera manager whose first family is the test camera (the emulator and the
// other families keep their places). With noFamilies it knows no camera at all.
class ViewerTestManager : public COptirenManager
{
public:
    explicit ViewerTestManager(bool noFamilies = false)
        : COptirenManager(CVelkaroApp::kSolutionName, CVelkaroApp::kMakerName), m_noFamilies(noFamilies)
    {
    }
    // The test camera's producer calls into the manager until it has stopped.
    ~ViewerTestManager() override { UnactivateDevice(); }

protected:
    void AllocateDeviceModuleSet(DeviceModuleSet& devices) override
    {
        if (m_noFamilies)
            return;
        COptirenManager::AllocateDeviceModuleSet(devices);
        devices[0] = std::make_unique<ViewerTestCamera>();
    }

private:
    bool m_noFamilies;
};

// The application with its dialog shown; the emulator plays the test picture.
class Viewer
{
public:
    explicit Viewer(std::unique_ptr<COptirenManager> cameras = nullptr)
        : app(std::make_unique<CVelkaroApp>(std::move(cameras)))
    {
        app->Initialize();
        dialog = app->CreateMainDialog();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }

    ~Viewer()
    {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
    }

    CVelkaroView* View() { return dialog->GetView(); }
    QAbstractButton* Control(int id) { return dialog->GetControl(id); }
    double Zoom() { return View()->GetZoomManager()->GetZoomRatio(); }

    void Click(int id)
    {
        dialog->UpdateDialogControls();
        QTest::mouseClick(Control(id), Qt::LeftButton);
    }

    // Chooses the camera from the camera menu of button 1000.
    void ChooseCamera(const QString& displayName)
    {
        ClickMenuEntryWhenShown(displayName);
        Click(CVelkaroDlg::IDC_SELECT_DEVICE);
    }

    // Emulator chosen, live started, and frames of the test picture shown.
    void StartEmulatorLive()
    {
        ChooseCamera(QStringLiteral("Emulator"));
        ASSERT_NE(app->GetCameraManager().GetActiveDevice(), nullptr);
        Click(CVelkaroDlg::IDC_LIVE_START);
        ASSERT_EQ(View()->GetLive(), 1);
        ASSERT_TRUE(WaitForPictureFrames());
    }

    // The live image took the test picture's size and frames keep coming.
    bool WaitForPictureFrames(int width = kPictureWidth, int height = kPictureHeight)
    {
        return WaitFor([&] {
            CKyImage live;
            View()->CopyLiveImage(live);
            return static_cast<int>(live.GetWidth()) == width && static_cast<int>(live.GetHeight()) == height &&
                   View()->GetUploadedFrameCount() > 2;
        });
    }

    // The view as it is painted now.
    QImage Rendered()
    {
        return View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where picture point (x, y) lies in the view at the current zoom and offsets.
    QPoint ViewPoint(double x, double y, int width = kPictureWidth, int height = kPictureHeight)
    {
        const QSize client = View()->viewport()->size();
        const double zoom = Zoom();
        const double originX =
            client.width() / 2.0 - width / 2.0 * zoom + View()->GetOffsetManager()->GetScrollOffsetX();
        const double originY =
            client.height() / 2.0 - height / 2.0 * zoom + View()->GetOffsetManager()->GetScrollOffsetY();
        return QPoint(static_cast<int>(originX + x * zoom), static_cast<int>(originY + y * zoom));
    }

    Rgb RenderedAt(const QImage& image, QPoint point) { return ToRgb(image.pixel(point)); }

    // Closes the dialog with its close button and destroys it, as the modal run would.
    void CloseDialog()
    {
        dialog->close();
        app->DestroyMainDialog();
        dialog = nullptr;
    }

    std::unique_ptr<CVelkaroApp> app;
    CVelkaroDlg* dialog = nullptr;
};

} // namespace ViewerTest
