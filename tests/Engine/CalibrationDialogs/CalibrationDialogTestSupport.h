#pragma once
// Helpers of the calibration dialog tests: running a management dialog
// through the store with a body that drives it (file dialogs answered by the
// test), synthetic pictures of graduations and circle targets, the frame-buffer
// bytes of a picture, and the client point of an image point in the view.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/CalibrationDialogs/CalibrationManagementDialog.h"
#include "Engine/CalibrationDialogs/EngineCalibrationDlg.h"
#include "Engine/CalibrationDialogs/EngineCalibrationDrawViewStatic.h"
#include "Engine/CalibrationDialogs/EngineCameraAngleCalibrationDlg.h"
#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Engine/ImageProcess/EdgePictures.h"

#include <QFileDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace CalibrationDialogTest {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// What a file dialog is answered with: a file to accept, or none to cancel.
using FileAnswer = std::function<std::wstring(QFileDialog&)>;

// Runs DoManagement (or DoCameraAngleManagement) with body on the dialog once it
// is open; a dialog the body leaves open is cancelled after it.
template <class Dialog>
void Run(const std::function<void()>& open, const std::function<void(Dialog&)>& body, FileAnswer files = {})
{
    bool ran = false;
    // A timer does not fire again while its own action runs, so the file
    // dialogs that the body opens have a timer of their own.
    const auto fileTimer = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(&dialog);
        if (!chooser)
            return;
        const std::wstring file = files ? files(*chooser) : std::wstring();
        if (file.empty()) {
            chooser->reject();
        } else {
            chooser->selectFile(QString::fromStdWString(file));
            static_cast<QDialog*>(chooser)->accept();
        }
    });
    const auto timer = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
        auto* managed = dynamic_cast<Dialog*>(&dialog);
        if (ran || !managed)
            return;
        ran = true;
        body(*managed);
        if (managed->isVisible())
            managed->reject();
    });
    open();
    EXPECT_TRUE(ran);
}

inline void RunCalibration(const std::wstring& name, const CKyImage& image, int stageInput,
                           const std::function<void(CEngineCalibrationDlg&)>& body, FileAnswer files = {})
{
    Run<CEngineCalibrationDlg>(
        [&] { EngineCalibrationManager()->DoManagement(name.c_str(), image, stageInput); }, body, files);
}

inline void RunCameraAngle(const std::wstring& name, const CKyImage& image,
                           const std::function<void(CEngineCameraAngleCalibrationDlg&)>& body)
{
    Run<CEngineCameraAngleCalibrationDlg>(
        [&] { EngineCalibrationManager()->DoCameraAngleManagement(name.c_str(), image); }, body);
}

// Vertical graduation lines 2 px wide every pitch pixels from x0.
struct Graduations
{
    double x0;
    double pitch;
    bool operator()(double x, double) const
    {
        const double phase = (x - x0) - pitch * std::round((x - x0) / pitch);
        return std::abs(phase) <= 1.0;
    }
};

template <class Inside>
void Picture(CKyImage& image, Inside inside, int bits = 24, int width = kWidth, int height = kHeight)
{
    EdgePictures::Render(image, width, height, bits, inside, {200, 50});
}

// A disc of radius 30 at (x, y), the circle target of the angle tools.
inline void DiscPicture(CKyImage& image, double x, double y, int bits = 8)
{
    Picture(image, EdgePictures::Disc{x, y, 30.0}, bits);
}

inline std::size_t FrameBytes(const CKyImage& image)
{
    return std::size_t(image.GetEffWidth()) * image.GetHeight();
}

// Hands a picture to the running dialog as a live frame through the store and
// lets the dialog take it.
inline void Feed(CKyImage& image)
{
    EngineCalibrationManager()->SetLiveImage(image.GetBits(0), int(image.GetWidth()), int(image.GetHeight()),
                                             image.GetBpp(), FrameBytes(image));
    QCoreApplication::processEvents();
}

// The client point of the view over an image point.
inline QPoint ClientPoint(CEngineCalibrationDrawViewStatic& view, double x, double y)
{
    const double z = view.GetZoomManager().GetZoomRatio();
    const QSize image = view.GetImageSize();
    const double originX = view.GetOffsetManager().GetScrollOffsetX() + view.width() * 0.5 - z * image.width() * 0.5;
    const double originY =
        view.GetOffsetManager().GetScrollOffsetY() + view.height() * 0.5 - z * image.height() * 0.5;
    return QPoint(int(std::lround(originX + z * x)), int(std::lround(originY + z * y)));
}

// Waits (bounded) until no detection of the tool runs.
inline bool WaitForDetection(CEngineInputCalibrationAutoBase& tool)
{
    return QTest::qWaitFor([&] { return !tool.IsRunning(); }, 60000);
}

inline CEngineCalibrationNode Node(const wchar_t* name, double upp, int width = kWidth, int height = kHeight)
{
    CEngineCalibrationNode node;
    node.SetMagnification(name);
    node.SetUPPX(upp);
    node.SetUPPY(upp);
    node.SetImgWidth(width);
    node.SetImgHeight(height);
    return node;
}

// A set of lenses (1 um per pixel each) added to the store and saved.
inline void StoreSet(const wchar_t* name, std::initializer_list<const wchar_t*> lenses, double angle = 0.0)
{
    CEngineCalibrationSet set;
    set.SetName(name);
    set.SetCameraAngle(angle);
    for (const wchar_t* lens : lenses)
        set.AddNode(Node(lens, 1.0));
    EngineCalibrationManager()->Add(set);
    ASSERT_EQ(EngineCalibrationManager()->Save(), 1);
}

} // namespace CalibrationDialogTest
