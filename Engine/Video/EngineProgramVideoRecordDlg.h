#pragma once
// CEngineProgramVideoRecordDlg: the small dialog that records the host's live
// camera frames to an AVI file. The host feeds it every frame through
// InputImage, on any thread. After Record and the choice of a file the dialog
// counts frames for three seconds, opens its own video writer at the measured
// rate and then encodes each frame until Stop, showing the elapsed time.
//
// InputImage runs on the host's frame thread; everything else, and every
// widget, on the GUI thread. One lock orders the state, the frame count and
// the writer between the two. A frame that fails to encode only records the
// failure and posts a queued call: the GUI thread shows the message, closes
// the file and returns to idle, so the frame thread never waits for a box.

#include "Engine/Foundation/EngineExport.h"

#include "Platform/Sync/KyFairMutex.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class AviVideoWriter;
class QLabel;
class QTimer;
class QToolButton;

class ENGINE_API CEngineProgramVideoRecordDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8049;
    static constexpr int IDC_BUTTON_RECORD = 8071;
    static constexpr int IDC_BUTTON_STOP = 8072;
    static constexpr int IDC_STATIC_STATUS = 8073;
    // Timer ids, also the timers' object names.
    static constexpr int kMeasureTimer = 10;
    static constexpr int kElapsedTimer = 11;
    static constexpr int kMeasureMilliseconds = 3000;
    static constexpr int kElapsedMilliseconds = 1000;
    static constexpr int kMeasureSeconds = 3;

    enum State
    {
        kIdle = 0,
        kMeasuring = 1,
        kRecording = 2,
        kStopping = 3,   // a frame failed; the GUI thread has yet to finish
    };

    explicit CEngineProgramVideoRecordDlg(QWidget* parent = nullptr);
    // Closes an open file, trailer written.
    ~CEngineProgramVideoRecordDlg() override;

    // One camera frame: rows bottom-up, padded to 4 bytes, 8, 16, 24 or 32 bits
    // per pixel. Any thread.
    void InputImage(const unsigned char* pData, int nWidth, int nHeight, int nBitCount);

    // Asks for the file and starts measuring the frame rate.
    void OnBnClickedButtonRecord();
    // Closes the file and returns to idle.
    void OnBnClickedButtonStop();
    // kMeasureTimer: opens the writer at the measured rate; any other id: one
    // more second of recording.
    void OnTimer(int nIDEvent);
    // Close the dialog, unless a recording runs (message 8214 then).
    void OnOK();
    void OnCancel();
    // The dialog's own close requests go through OnOK and OnCancel.
    void accept() override;
    void reject() override;

    // The rate for frames counted in the measuring time: rounded, at least 1.
    static int FrameRateOf(int frames);
    // Width x height x 4, up to INT_MAX.
    static int BitRateOf(int width, int height);

protected:
    virtual void OnInitDialog();
    // Enter, Escape and Alt+F4 do nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Finished
    {
        int failure = 0;       // the frame result that ended the recording
        int closeResult = 0;   // the writer's, when a file was open
    };

    std::optional<std::wstring> AskPath();
    void OnFrameFailed();
    // Closes the file and sets the state to idle, under the lock.
    Finished FinishRecording();
    void ShowIdle();
    void ShowStatus(const QString& text);
    void ShowMessage(const std::wstring& text);
    void ShowOpenFailure(int result);
    void ShowFinished(const Finished& finished);
    bool IsBusy();

    // Guards everything below it up to the widgets; a ticket lock, so that a
    // host feeding frames back to back cannot hold the GUI thread out.
    CKyFairMutex m_lock;
    int m_nState = kIdle;
    int m_nFrameCount = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFailure = 0;
    std::unique_ptr<AviVideoWriter> m_pWriter;

    // GUI thread only.
    std::wstring m_strPath;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
    QToolButton* m_recordButton = nullptr;
    QToolButton* m_stopButton = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_measureTimer = nullptr;
    QTimer* m_elapsedTimer = nullptr;
};
