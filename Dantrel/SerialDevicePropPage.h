#pragma once
// CSerialDevicePropPage: the setup page of an instrument's serial link
// (dialog 1002): the port number after "COM" with a spin button, and drop-down
// lists of baud rate, data bits, parity, stop bits and flow control. Its owner
// writes the six settings into the page's members before the sheet runs and
// reads them back after OK; the page changes the device itself only when the
// sheet's Default asks it to restore the model's defaults.
//
// The lists hold exactly the items below, 4 data bits included (opening a
// port with them fails later, clearly). Parity, stop bits and flow control are
// selected by index (the stored value), baud rate and data bits by number; a
// list without a selection keeps its stored value on OK.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/DantrelPropertyPage.h"

#include <string>

class CSerialDeviceBase;
class QComboBox;
class QLineEdit;
class SpinButton;

class DANTREL_API CSerialDevicePropPage : public DantrelPropertyPage
{
public:
    static constexpr int kDialogId = 1002;
    static constexpr int kPortEditId = 1003;
    static constexpr int kPortSpinId = 1004;
    static constexpr int kBaudComboId = 1005;
    static constexpr int kDataBitsComboId = 1006;
    static constexpr int kParityComboId = 1007;
    static constexpr int kStopBitsComboId = 1008;
    static constexpr int kFlowControlComboId = 1009;
    static constexpr int kPortLowest = 1;
    static constexpr int kPortHighest = 256;

    // The device is borrowed; it outlives the page.
    explicit CSerialDevicePropPage(CSerialDeviceBase* device);

    // The page edits the second port of a counter with a second unit: Default
    // restores that port's defaults.
    void SetSecondPort(bool secondPort) { m_bSecondPort = secondPort; }

    // Shows the six settings in the controls.
    void LoadControls();

    // The settings the owner fills in before and reads after the sheet.
    std::string m_strCOMPort;
    int m_nBaudRate = 0;
    int m_nParity = 0;
    int m_nDataBits = 0;
    int m_nFlowControl = 0;
    int m_nStopBits = 0;

    QLineEdit* PortEdit() const { return m_portEdit; }
    SpinButton* PortSpin() const { return m_portSpin; }
    QComboBox* BaudCombo() const { return m_baudCombo; }
    QComboBox* DataBitsCombo() const { return m_dataBitsCombo; }
    QComboBox* ParityCombo() const { return m_parityCombo; }
    QComboBox* StopBitsCombo() const { return m_stopBitsCombo; }
    QComboBox* FlowControlCombo() const { return m_flowControlCombo; }

    void OnOK() override;
    // The model's defaults into the device and the page (Default).
    void OnRestoreDefaults() override;

protected:
    void OnInitDialog() override;

private:
    CSerialDeviceBase* m_pDevice;
    bool m_bSecondPort = false;

    QLineEdit* m_portEdit = nullptr;
    SpinButton* m_portSpin = nullptr;
    QComboBox* m_baudCombo = nullptr;
    QComboBox* m_dataBitsCombo = nullptr;
    QComboBox* m_parityCombo = nullptr;
    QComboBox* m_stopBitsCombo = nullptr;
    QComboBox* m_flowControlCombo = nullptr;
};
