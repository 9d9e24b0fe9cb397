#pragma once
// CCounterDeviceEmulator: "Emulator", the counter model without a serial link.
// Its activation opens a window picturing a stage (CCounterDeviceEmulatorDlg),
// and every position set there is reported to the device's owner as a reading
// of X, Y and Z (mask 7), on the GUI thread. It has no requests and no parser.
//
// The window is made and destroyed on the GUI thread: an activation or a
// destruction on another thread hands that over as a queued call, and from
// then on no report of the old window reaches an owner.

#include "Dantrel/CounterDeviceBase.h"
#include "Dantrel/DantrelExport.h"

#include <memory>

class CCounterDeviceEmulatorDlg;

class DANTREL_API CCounterDeviceEmulator : public CCounterDeviceBase
{
public:
    static constexpr const wchar_t* kName = L"Emulator";

    // No serial link, axes X, Y and Z, mask 55; no window yet.
    CCounterDeviceEmulator();
    // Destroys the window.
    ~CCounterDeviceEmulator() override;

    // Use serial 0, axis flags 0x111, mask 55; nothing else.
    void SetDefaultProperties() override;
    // Destroys a window left from before and opens a new one, with the texts of
    // the owner's language library.
    void OnActivate() override;

    // The window, null while there is none. GUI thread only.
    CCounterDeviceEmulatorDlg* GetWindow() const;

private:
    struct Link;
    void DestroyWindow();

    // Shared with the window's report, which must not outlive the device's use.
    std::shared_ptr<Link> m_link;
};
