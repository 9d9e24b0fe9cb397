#pragma once
// CalibrationManagementDialog: what the calibration dialog and the camera-angle
// dialog share: the picture view with its two scroll bars and the instruction
// box, the dialog's copy of the picture with its lock and live flag, and the
// hand-off of live frames.
//
// Frames come from the host's frame thread through the calibration store. The
// frame thread checks the live flag and the frame, copies it into one pending
// slot under the lock (a newer frame replaces one not yet taken) and posts one
// message; it never waits for the GUI thread and touches no widget. On the GUI
// thread the newest copy becomes the picture under the lock and is uploaded
// and shown. The store's management lock keeps the dialog alive while a
// hand-off runs; Qt drops a posted message once the dialog is gone.

#include "Engine/Calibration/EngineCalibrationManagementBase.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyImage.h"

#include "Platform/Ui/KyWindowMessage.h"

#include <QColor>
#include <QDialog>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>

class CEngineCalibrationDrawViewStatic;
class CEngineInputCalibrationAngleBase;
class QGridLayout;
class QScrollBar;
class QTextEdit;

class ENGINE_API CalibrationManagementDialog : public QDialog, public CEngineCalibrationManagementBase
{
public:
    // The scroll steps of a line and a page, in view pixels.
    static constexpr int kLineStep = 4;
    static constexpr int kPageStep = 20;
    // The instruction box's point size.
    static constexpr int kInfoPointSize = 9;
    // A frame is waiting in the pending slot (posted to the dialog itself).
    static constexpr uint32_t kFramePendingMessage = KyUi::kUserMessage + 100;

    // A scroll bar's range, page and position as the dialog computes them; the
    // bar itself runs from min to max - page + 1.
    struct ScrollState
    {
        int min = 0;
        int max = 0;
        int page = 0;
        int pos = 0;
    };

    ~CalibrationManagementDialog() override;

    // The frame hand-off (frame thread). Refused (nothing copied, nothing
    // posted) while the dialog does not take frames, and for frames without
    // bits, of a size that is not positive, of another depth than 8 or 24
    // bits, or with fewer bytes than height x row bytes.
    void SetLiveImage(const uint8_t* bits, int width, int height, int bitsPerPixel, std::size_t byteCount) override;
    // Whether frames are taken (initialisation done, not closing).
    int IsLive() const { return m_live.load(); }

    CEngineCalibrationDrawViewStatic* GetView() const { return m_view; }
    // The picture's size, read under the lock.
    QSize GetPictureSize() const;
    // Runs fn with the picture under the lock.
    void WithPicture(const std::function<void(CKyImage&)>& fn);

    // WM_USER+1: the scroll bars from the picture size, the zoom and the
    // control's client size; the offsets clamped. Returns 1.
    int OnRecalcScrollbar();
    // A scroll action of the vertical or horizontal bar (QAbstractSlider's
    // actions), as the dialog's scroll handlers take them.
    void OnScroll(bool vertical, int action, int trackPosition);
    ScrollState GetScrollState(bool vertical) const { return vertical ? m_vertical : m_horizontal; }

    // Empties the instruction box and shows the text of the string id with its
    // markup: pieces cut before each "<"; "<B>" black, "<R>" red, "<G>" green,
    // "<b>" blue, anything else black.
    void ShowInstruction(int stringId);
    void AddInfoText(const QString& text, const QColor& colour, int pointSize);

    // The engine's text of a string id or a dialog key.
    static QString Text(int id);
    static QString Text(const std::wstring& key);
    // An OK or Yes/No box owned by the dialog, captioned with the application name.
    int Message(int stringId, uint32_t type);

protected:
    // Whether the angle tool's detection that just ended gave a new angle.
    static bool HasNewAngle(const CEngineInputCalibrationAngleBase& tool);

    CalibrationManagementDialog(const CKyImage& image, int managementType, QWidget* parent);

    // The view over the two scroll bars, in a layout for the subclass to place
    // (the view must stay a direct child of the dialog, which it notifies).
    QGridLayout* MakePictureArea();
    QTextEdit* GetInfoBox() const { return m_info; }
    // Runs once, when the dialog is first shown (its controls have their sizes).
    virtual void OnInitDialog() = 0;
    // Sets the view up for the picture and uploads it.
    void StartView();
    // From now on frames are taken.
    void StartLive();
    // Uploads the picture to the view, repaints and recalculates the scroll bars.
    void UploadPicture();

    // WM_USER+2 and other messages of the subclass (lens list). Before a
    // detection starts the tool has been given the newest picture.
    virtual void OnEnableControls(int enable, int toolType) = 0;
    virtual bool OnDialogMessage(const KyUi::KyMessageEvent& message);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Every way of closing ends the live frames first.
    void done(int result) override;

private:
    void TakePendingFrame();
    void GiveNewestPicture(int toolType);
    void ApplyScroll(bool vertical, const ScrollState& state);

    CEngineCalibrationDrawViewStatic* m_view = nullptr;
    QScrollBar* m_verticalBar = nullptr;
    QScrollBar* m_horizontalBar = nullptr;
    QTextEdit* m_info = nullptr;
    ScrollState m_vertical;
    ScrollState m_horizontal;
    bool m_initialised = false;

    // Guards the picture, the pending slot and the live flag's changes.
    mutable std::shared_mutex m_lock;
    std::unique_ptr<CKyImage> m_picture;
    std::unique_ptr<CKyImage> m_pending;
    bool m_pendingReady = false;
    bool m_pendingPosted = false;
    std::atomic<int> m_live{0};
};
