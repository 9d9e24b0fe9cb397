#pragma once
// CCounterDevicePropPage: the first page of a counter's setup sheet (dialog
// 1000): the unit the readout reports in and the period of the position
// requests, in seconds with three decimals. The manager fills the page's two
// values before the sheet runs and stores them after OK; the page changes the
// model itself only when the sheet's Default asks it to restore the model's
// defaults.
//
// The period edit takes digits in the mask "9.999"; the spin steps it by one
// millisecond, up to 9.999 s and down to 0.050 s. A typed period is stored
// rounded to the millisecond and is not limited.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/DantrelPropertyPage.h"

#include <QString>

class CCounterDeviceBase;
class QComboBox;
class QLineEdit;
class SpinButton;

class DANTREL_API CCounterDevicePropPage : public DantrelPropertyPage
{
public:
    static constexpr int kDialogId = 1000;
    static constexpr int kUnitComboId = 1010;
    static constexpr int kPeriodEditId = 1011;
    static constexpr int kPeriodSpinId = 1012;
    // The period the spin steps within, in milliseconds.
    static constexpr int kStepLowest = 50;
    static constexpr int kStepHighest = 9999;

    // The title is the page's name in the sheet (the model's display name;
    // empty: the dialog's caption). The device is borrowed.
    CCounterDevicePropPage(const QString& title, CCounterDeviceBase* device);

    void LoadControls();

    // Unit code 0 to 10 (the list index) and update period in milliseconds.
    int m_nUnit = 0;
    int m_nPeriod = 0;

    QComboBox* UnitCombo() const { return m_unitCombo; }
    QLineEdit* PeriodEdit() const { return m_periodEdit; }
    SpinButton* PeriodSpin() const { return m_periodSpin; }

    void OnOK() override;
    // The model's defaults into the device and the page (Default).
    void OnRestoreDefaults() override;

protected:
    void OnInitDialog() override;

private:
    // The edit's period in milliseconds, rounded.
    int TypedPeriod() const;
    // One spin step: the upper arrow (a negative step) adds a millisecond.
    bool OnPeriodStep(int delta);

    CCounterDeviceBase* m_pDevice;
    QComboBox* m_unitCombo = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    SpinButton* m_periodSpin = nullptr;
};
