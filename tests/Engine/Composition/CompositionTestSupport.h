#pragma once
// Helpers of the composition tests: pictures made by the test, a host's
// capture callback, files for the open dialog and an answer to it, and the
// driving of the dialogs' controls by their ids.

#include "Engine/Composition/CompositionDialog.h"
#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace CompositionTest {

inline std::wstring Wide(const std::filesystem::path& path)
{
    const std::string s = path.string();
    return std::wstring(s.begin(), s.end()); // test paths are ASCII
}

// A 24-bit picture whose pixel (x, y), rows from the bottom, is colour(x, y) as blue, green, red.
inline std::unique_ptr<CKyImage> MakePicture(uint32_t width, uint32_t height,
                                             const std::function<RGBQUAD(uint32_t, uint32_t)>& colour)
{
    auto picture = std::make_unique<CKyImage>(width, height, 24, 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture->GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            const RGBQUAD c = colour(x, y);
            row[3 * x] = c.rgbBlue;
            row[3 * x + 1] = c.rgbGreen;
            row[3 * x + 2] = c.rgbRed;
        }
    }
    return picture;
}

inline std::unique_ptr<CKyImage> SolidPicture(uint32_t width, uint32_t height, uint8_t blue, uint8_t green, uint8_t red)
{
    return MakePicture(width, height, [=](uint32_t, uint32_t) { return RGBQUAD{blue, green, red, 0}; });
}

inline std::unique_ptr<CKyImage> RandomPicture(uint32_t width, uint32_t height, std::mt19937& random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    return MakePicture(width, height, [&](uint32_t, uint32_t) {
        return RGBQUAD{uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random)), 0};
    });
}

inline bool SameColour(RGBQUAD a, RGBQUAD b)
{
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

// Every pixel's blue, green and red equal, and the sizes.
inline ::testing::AssertionResult SamePixels(const CKyImage& actual, const CKyImage& expected)
{
    if (actual.GetWidth() != expected.GetWidth() || actual.GetHeight() != expected.GetHeight())
        return ::testing::AssertionFailure() << "size " << actual.GetWidth() << " x " << actual.GetHeight()
                                             << ", expected " << expected.GetWidth() << " x " << expected.GetHeight();
    for (int32_t y = 0; y < int32_t(expected.GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(expected.GetWidth()); ++x) {
            const RGBQUAD a = actual.GetPixelColor(x, y, 0);
            const RGBQUAD e = expected.GetPixelColor(x, y, 0);
            if (!SameColour(a, e))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(a.rgbBlue) << ", " << int(a.rgbGreen) << ", "
                       << int(a.rgbRed) << ", expected " << int(e.rgbBlue) << ", " << int(e.rgbGreen) << ", "
                       << int(e.rgbRed);
        }
    return ::testing::AssertionSuccess();
}

// A host's capture callback that hands out the given pictures in turn (an
// empty one for a null entry) and counts its calls.
struct Camera
{
    std::vector<std::shared_ptr<CKyImage>> frames;
    int calls = 0;
    std::vector<int> flags;

    CompositionDialog::CaptureCallBack CallBack()
    {
        return [this](int flag, void* image, void* point) {
            flags.push_back(flag);
            EXPECT_EQ(point, nullptr);
            const size_t index = static_cast<size_t>(calls++);
            if (index < frames.size() && frames[index])
                static_cast<CKyImage*>(image)->Copy(*frames[index], 1, 1, 1);
        };
    }
};

// Writes the picture as a PNG file.
constexpr uint32_t kPngType = 4;

inline void SavePicture(CKyImage& picture, const std::filesystem::path& path)
{
    ASSERT_EQ(picture.Save(Wide(path), kPngType), 1) << path;
}

// Answers the next open dialog with the files of a folder (names only).
[[nodiscard]] inline std::unique_ptr<QTimer> ChooseFiles(const std::filesystem::path& folder,
                                                         const std::vector<std::string>& names)
{
    return DialogTest::WhenDialogOpens([folder, names](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr)
            return;
        files->setDirectory(QString::fromStdString(folder.string()));
        QString text;
        for (const std::string& name : names)
            text += QStringLiteral("\"%1\" ").arg(QString::fromStdString(name));
        files->selectFile(text.trimmed());
        dialog.accept();   // QFileDialog::accept through its public base
    });
}

inline QAbstractButton* Button(const CompositionDialog& dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    EXPECT_NE(button, nullptr) << "button " << id;
    return button;
}

inline void Click(const CompositionDialog& dialog, int id)
{
    if (QAbstractButton* button = Button(dialog, id))
        QTest::mouseClick(button, Qt::LeftButton);
}

inline bool IsEnabled(const CompositionDialog& dialog, int id)
{
    QWidget* control = dialog.GetDlgItem(id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control != nullptr && control->isEnabled();
}

// Holds a worker inside its computation until opened; a bounded wait.
class Gate
{
public:
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // False when the gate stayed shut for the whole bound.
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Runs the GUI thread's events until the condition holds; false after the bound.
inline bool RunUntil(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace CompositionTest
