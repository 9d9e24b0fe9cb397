#pragma once
// DantrelPropertyPage: a page of CSerialPropertySheet, in place of the UI kit's
// property page. Its controls are built when the page is first shown
// (OnInitDialog), so a page never shown has no window: the sheet's OK, Apply,
// Cancel and Default reach only the pages that have one. Window messages sent
// to the page (KyUi::SendMessage) arrive in OnMessage.
//
// A page lives on its owner's stack for one setup call; the sheet hands it
// back when the sheet goes.

#include "Dantrel/DantrelExport.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class DANTREL_API DantrelPropertyPage : public QWidget
{
public:
    // What the sheet's Default button sends (both parameters 0); the page
    // answers it with OnRestoreDefaults and the result 1.
    static constexpr uint32_t kRestoreDefaultsMessage = KyUi::kUserMessage + 1;

    explicit DantrelPropertyPage(QString title);

    const QString& GetTitle() const { return m_title; }
    // Whether the controls are built (the page was shown).
    bool HasWindow() const { return m_created; }
    // Builds the controls once.
    void Create();

    // The page is about to be shown; false keeps the page before it.
    virtual bool OnSetActive();
    // The page is about to be left (another page, OK, Apply); false keeps it.
    virtual bool OnKillActive();
    // Stores the controls into the page's values. Empty here.
    virtual void OnOK();
    // OK or Apply: OnOK, then the page is no longer modified.
    virtual bool OnApply();
    // The sheet was cancelled. Empty here.
    virtual void OnCancel();

    // Marks the page changed; the sheet's Apply button follows.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }
    void SetModifiedHandler(std::function<void()> handler) { m_onModified = std::move(handler); }

protected:
    // Builds and fills the controls.
    virtual void OnInitDialog() = 0;
    // A window message; the result goes back to the sender. 0 here, and 1 for
    // kRestoreDefaultsMessage after OnRestoreDefaults.
    virtual intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Puts the model's defaults into its device and the page. Empty here.
    virtual void OnRestoreDefaults();

    bool event(QEvent* event) override;

private:
    QString m_title;
    bool m_created = false;
    bool m_modified = false;
    std::function<void()> m_onModified;
};
