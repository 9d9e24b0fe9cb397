/*
 * Shows an instrument's six serial settings in controls and takes them back. OnInitDialog creates
 * the controls and ends with LoadControls, which copies the page's members into them; OnOK copies
 * the other way, into the members only. OnRestoreDefaults goes through the device instead: it
 * resets the device's properties, reads them into the members and loads the controls again. The
 * small helpers at the top decide which list values are matched by number and which by index, and
 * what happens when nothing matches.
 */
#include "Dantrel/SerialDevicePropPage.h"

#include "Dantrel/CounterDevicePropertiesBase.h"
#include "Dantrel/DantrelResource.h"
#include "Dantrel/SerialDeviceBase.h"
#include "Dantrel/SpinButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// Matched by the number's text, so the order here matters only for display.
const QStringList kBaudRates{"75",   "110",  "134",  "150",   "300",   "600",   "1200",   "1800",  "2400",
                             "4800", "7200", "9600", "14400", "19200", "38400", "57600", "115200", "128000"};
const QStringList kDataBits{"4", "5", "6", "7", "8"};
// For this list and the two below, the position is the stored value: parity 2 is "Even".
// Reordering the items or inserting one would change the meaning of settings already saved.
const QStringList kParities{"None", "Odd", "Even"};
const QStringList kStopBits{"1", "1.5", "2"};
const QStringList kFlowControls{"None", "Software", "Hardware"};

QComboBox* DropDownList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one. Clearing that keeps an unmatched
    // setting from showing, and on OK being stored, as the first item.
    combo->setCurrentIndex(-1);
    return combo;
}

// The first item whose number is the value; none leaves the list without a selection.
void SelectNumber(QComboBox* combo, int value)
{
    combo->setCurrentIndex(combo->findText(QString::number(value), Qt::MatchExactly));
}

// Index-selected values outside 0..2 leave the selection as it was.
void SelectIndex(QComboBox* combo, int value)
{
    if (value >= 0 && value <= 2)
        combo->setCurrentIndex(value);
}

void TakeNumber(const QComboBox* combo, int& value)
{
    // A baud rate of 256000 is not in the list, so nothing is selected and the value is still
    // 256000 after OK.
    if (combo->currentIndex() >= 0)
        value = combo->currentText().toInt();
}

void TakeIndex(const QComboBox* combo, int& value)
{
    if (const int index = combo->currentIndex(); index >= 0 && index <= 2)
        value = index;
}

} // namespace

CSerialDevicePropPage::CSerialDevicePropPage(CSerialDeviceBase* device)
    : DantrelPropertyPage(DantrelResource::Text(L"dlg1002")), m_pDevice(device)
{
    setObjectName(QStringLiteral("CSerialDevicePropPage"));
}

void CSerialDevicePropPage::OnInitDialog()
{
    m_portEdit = new QLineEdit(this);
    m_portEdit->setObjectName(QStringLiteral("PortEdit"));
    // Digits only, because the "COM" prefix is taken off for display and put back in OnOK.
    m_portEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_portEdit));
    m_portSpin = new SpinButton(this);
    m_portSpin->setObjectName(QStringLiteral("PortSpin"));
    m_portSpin->SetBuddy(m_portEdit, true);
    m_portSpin->SetRange(kPortLowest, kPortHighest);
    m_portSpin->SetStepHandler([this] { SetModified(); });
    m_baudCombo = DropDownList(this, "BaudCombo", kBaudRates);
    m_dataBitsCombo = DropDownList(this, "DataBitsCombo", kDataBits);
    m_parityCombo = DropDownList(this, "ParityCombo", kParities);
    m_stopBitsCombo = DropDownList(this, "StopBitsCombo", kStopBits);
    m_flowControlCombo = DropDownList(this, "FlowControlCombo", kFlowControls);

    auto* port = new QHBoxLayout;
    port->setSpacing(0);
    port->addWidget(m_portEdit);
    port->addWidget(m_portSpin);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1002.port"), this), 0, 0);
    layout->addLayout(port, 0, 1);
    layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1002.baud"), this), 0, 2);
    layout->addWidget(m_baudCombo, 0, 3);
    layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1002.dataBits"), this), 1, 0);
    layout->addWidget(m_dataBitsCombo, 1, 1);
    layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1002.parity"), this), 1, 2);
    layout->addWidget(m_parityCombo, 1, 3);
    layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1002.stopBits"), this), 2, 0);
    layout->addWidget(m_stopBitsCombo, 2, 1);
    layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1002.flowControl"), this), 2, 2);
    layout->addWidget(m_flowControlCombo, 2, 3);
    // The empty row below the controls takes the spare height, so the three rows stay together at
    // the top.
    layout->setRowStretch(3, 1);

    // The activated signal comes only from a user's choice, not from setCurrentIndex, so filling
    // the lists in LoadControls does not mark the page as modified.
    for (QComboBox* combo : {m_baudCombo, m_dataBitsCombo, m_parityCombo, m_stopBitsCombo, m_flowControlCombo})
        connect(combo, &QComboBox::activated, this, [this] { SetModified(); });
    LoadControls();
}

void CSerialDevicePropPage::LoadControls()
{
    // The control pointers are null until OnInitDialog has created them, so a page without its
    // window must stop here.
    if (!HasWindow())
        return;
    // "COM3" is shown as "3", the form that the spin button's number range works on.
    m_portEdit->setText(QString::fromStdString(m_strCOMPort).remove(QStringLiteral("COM")));
    SelectNumber(m_baudCombo, m_nBaudRate);
    SelectNumber(m_dataBitsCombo, m_nDataBits);
    SelectIndex(m_parityCombo, m_nParity);
    SelectIndex(m_stopBitsCombo, m_nStopBits);
    SelectIndex(m_flowControlCombo, m_nFlowControl);
}

void CSerialDevicePropPage::OnOK()
{
    // Without a window there is nothing to read, and the six members stay as the owner filled them
    // in.
    if (!HasWindow())
        return;
    m_strCOMPort = "COM" + m_portEdit->text().toStdString();
    TakeNumber(m_baudCombo, m_nBaudRate);
    TakeNumber(m_dataBitsCombo, m_nDataBits);
    TakeIndex(m_parityCombo, m_nParity);
    TakeIndex(m_stopBitsCombo, m_nStopBits);
    TakeIndex(m_flowControlCombo, m_nFlowControl);
}

void CSerialDevicePropPage::OnRestoreDefaults()
{
    if (!m_pDevice)
        return;
    // The device's properties change at once, whatever the sheet's end.
    m_pDevice->SetDefaultProperties();
    const CSerialDevicePropertiesBase* p = m_pDevice->GetProperties();
    const auto* counter = dynamic_cast<const CCounterDevicePropertiesBase*>(p);
    // The cast gives null for an instrument that is not a counter; such a page falls back to the
    // first port's settings even when the second-port flag is set.
    if (m_bSecondPort && counter) {
        m_strCOMPort = counter->GetSecondCOMPort();
        m_nBaudRate = static_cast<int>(counter->GetSecondBaudRate());
        m_nDataBits = static_cast<int>(counter->GetSecondDataBitsValue());
        m_nParity = counter->GetSecondParityValue();
        m_nStopBits = counter->GetSecondStopBitsValue();
        m_nFlowControl = counter->GetSecondFlowControlValue();
    } else {
        m_strCOMPort = p->GetCOMPort();
        m_nBaudRate = static_cast<int>(p->GetBaudRate());
        m_nDataBits = static_cast<int>(p->GetDataBitsValue());
        m_nParity = p->GetParityValue();
        m_nStopBits = p->GetStopBitsValue();
        m_nFlowControl = p->GetFlowControlValue();
    }
    // The device already holds these values, so the mark is cleared. LoadControls comes last
    // because it shows the members just assigned.
    SetModified(false);
    LoadControls();
}
