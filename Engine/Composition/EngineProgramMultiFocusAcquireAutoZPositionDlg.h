#pragma once
// CEngineProgramMultiFocusAcquireAutoZPositionDlg: takes a frame into its
// parent multi-focus dialog each time the host's Z reading (UpdateZ) reaches
// one of a list of Z positions, within 1e-8. The positions, kept sorted and
// without repeats in the Z list, and the automatic-send option are kept in
// the registry key "MultiFocusAcquireAuto" ("ZPosAutoSend", "ZPosCnt" and
// "ZPos%d", eight bytes of a little-endian double each). Watching starts with
// the stored positions when the dialog opens; Auto acquire arms the list's
// positions instead, saves them and locks the list. Every position reached
// leaves the armed ones and the list, and the reading that takes the last one
// ends the dialog with OK. An indicator shows the last reading. Escape, Enter
// and Alt+F4 do not end the dialog; its close box cancels it.
//
// Everything here is for the GUI thread.

#include "Engine/Composition/MultiFocusAcquireAutoDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <string>
#include <string_view>
#include <vector>

class CCustomZEditListBox;
class QCheckBox;
class QFrame;
class QLCDNumber;
class QPushButton;

class ENGINE_API CEngineProgramMultiFocusAcquireAutoZPositionDlg : public MultiFocusAcquireAutoDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8158;
    static constexpr int IDC_Z_FRAME = 8073;
    static constexpr int IDC_Z_LIST = 8096;
    static constexpr int IDC_CHECK_AUTO_SEND = 8095;
    static constexpr int IDC_STATIC_AUTO_SEND = 8097;
    static constexpr int IDC_BUTTON_GRAB = 8079;
    // "Z축 위치를 한개 이상 입력해야 합니다."
    static constexpr int kNoPositionString = 8254;
    // Stored counts above this are read as this.
    static constexpr int kMostPositions = 1000;
    // A reading this close to a position reaches it; positions this close are one.
    static constexpr double kTolerance = 1e-8;
    // The indicator's digit cells beyond the decimals.
    static constexpr int kIndicatorIntegerDigits = 7;

    // The parent is the multi-focus dialog that takes the frames.
    explicit CEngineProgramMultiFocusAcquireAutoZPositionDlg(QWidget* parent);
    ~CEngineProgramMultiFocusAcquireAutoZPositionDlg() override;

    // The stored positions and option; once, when first shown.
    int OnInitDialog() override;
    // The indicator one pixel inside the Z frame.
    void FitIndicator();
    // After the user added or edited the list's item: every item rewritten as
    // a Z text, sorted, without repeats; the armed positions do not change. 1.
    int OnZPositionEdited(int item);
    void OnBnClickedButtonGrab();
    void UpdateZ(double z);

    // "%lf" without trailing zeros and point: 12.5, 100.
    static std::wstring ZText(double z);
    // The number a text starts with, as the C library reads it; 0 for none
    // and for a number that is not finite.
    static double ReadZ(std::wstring_view text);

    CCustomZEditListBox* GetZList() const { return m_zList; }
    QLCDNumber* GetIndicator() const { return m_indicator; }

    int m_bAutoSend = 0;
    // The armed positions.
    std::vector<double> m_arrZPos;
    double m_dLastZ = 0.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The dialog's OK does nothing: only a reading ends it with OK.
    void accept() override;

private:
    void AddZText(double z);
    std::vector<double> ListNumbers() const;

    QFrame* m_zFrame = nullptr;
    QLCDNumber* m_indicator = nullptr;
    CCustomZEditListBox* m_zList = nullptr;
    QCheckBox* m_autoSendCheck = nullptr;
    QPushButton* m_grabButton = nullptr;
    int m_decimals = 0;
};
