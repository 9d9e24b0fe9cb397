#pragma once
// CEngineProgramMultiFocusAcquireAutoTimerDlg: takes a number of frames into
// its parent multi-focus dialog at a fixed period. The period in seconds and
// the count (each 1 to 100, typed as digits or stepped with the up-down
// beside the field) and the automatic-send option are kept in the registry
// key "MultiFocusAcquireAuto" ("Second", "Count", "AutoSend"). Auto acquire
// checks the fields (a field out of range or empty shows its message and
// nothing starts), saves them, locks them and counts the seconds down on its
// button: a frame is taken at 0 and the count starts again, and after the
// last frame the dialog ends with OK. Enter, Escape and Alt+F4 are swallowed,
// so the dialog ends only so, or with Cancel from its close box.
//
// The second's tick is OnTimer(kTimerId), from a timer of one second while a
// run goes on. Everything here is for the GUI thread.

#include "Engine/Composition/MultiFocusAcquireAutoDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <QTimer>

class QCheckBox;
class QLineEdit;
class QPushButton;

class ENGINE_API CEngineProgramMultiFocusAcquireAutoTimerDlg : public MultiFocusAcquireAutoDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8157;
    static constexpr int IDC_EDIT_SECOND = 8091;
    static constexpr int IDC_SPIN_SECOND = 8092;
    static constexpr int IDC_EDIT_COUNT = 8093;
    static constexpr int IDC_SPIN_COUNT = 8094;
    static constexpr int IDC_CHECK_AUTO_SEND = 8095;
    static constexpr int IDC_BUTTON_GRAB = 8079;
    static constexpr int kTimerId = 100;
    static constexpr int kTimerPeriodMilliseconds = 1000;
    static constexpr int kLeast = 1;
    static constexpr int kMost = 100;

    // The parent is the multi-focus dialog that takes the frames.
    explicit CEngineProgramMultiFocusAcquireAutoTimerDlg(QWidget* parent);
    ~CEngineProgramMultiFocusAcquireAutoTimerDlg() override;

    // save: the fields into the members, false after a field's range message;
    // else the members into the fields.
    bool DoDataExchange(bool save);
    // The stored values, or the defaults 1, 1 and on; once, when first shown.
    int OnInitDialog() override;
    void OnBnClickedButtonGrab();
    void OnTimer(int id);

    bool IsTimerActive() const { return m_timer.isActive(); }

    int m_nSecond = 0;
    int m_nCount = 0;
    int m_bAutoSend = 0;
    int m_nRemainSecond = 0;
    int m_nAcquiredCount = 0;

protected:
    // The dialog's OK: the fields are checked and stored again.
    void accept() override;
    void done(int result) override;

private:
    QLineEdit* AddField(int editId, int upDownId, int row);
    void ShowRemainSecond();

    QLineEdit* m_secondEdit = nullptr;
    QLineEdit* m_countEdit = nullptr;
    QCheckBox* m_autoSendCheck = nullptr;
    QPushButton* m_grabButton = nullptr;
    QTimer m_timer;
};
