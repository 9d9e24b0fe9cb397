#pragma once
// MultiFocusAcquireAutoDialog: what the two automatic-acquisition dialogs of
// the multi-focus dialog share: a modal dialog built from its template id
// (object name, caption and texts keyed "dlg<id>.<part>"), its controls by
// id, the stored values read once when it is first shown, the registry key
// "MultiFocusAcquireAuto" of the engine's company and solution, the frames it
// takes through its parent's live acquisition, and the keys it swallows
// (Enter, Escape, Alt+F4), so that it ends only as the dialog decides or with
// Cancel from its close box.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>
#include <QString>

#include <map>
#include <memory>
#include <string>

class CKyRegistryKey;

class ENGINE_API MultiFocusAcquireAutoDialog : public QDialog
{
    Q_OBJECT

public:
    ~MultiFocusAcquireAutoDialog() override;

    // Runs the dialog modally: IDOK (1) or IDCANCEL (2).
    int DoModal();
    // A control by its id; null for an id the dialog does not have.
    QWidget* GetDlgItem(int id) const;
    // Reads the stored values into the controls; once, when first shown.
    virtual int OnInitDialog() = 0;

protected:
    // The parent is the multi-focus dialog that takes the frames.
    MultiFocusAcquireAutoDialog(int templateId, QWidget* parent);

    void AddControl(int id, QWidget* control);
    // The text of "dlg<id>" or "dlg<id>.<part>".
    QString Text(const std::wstring& part = {}) const;
    // Null when the key cannot be opened (or, with create, be made).
    static std::unique_ptr<CKyRegistryKey> OpenKey(bool create);
    // One frame taken by the parent multi-focus dialog's live acquisition.
    void AcquireIntoParent();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_templateId;
    std::map<int, QWidget*> m_controls;
    bool m_initialised = false;
};
