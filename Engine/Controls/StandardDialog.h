#pragma once
// CStandardDialog: the companion of a translucent dialog, holding the ordinary
// controls that cannot take part in its composition. Shown by its translucent
// parent, it becomes a child covering the whole parent that draws no
// background, so only its controls are seen over the composed picture; mouse
// presses outside its controls pass on to the parent. Closing it with OK,
// Cancel or EndDialog closes the parent window first.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>
#include <QRegion>

#include <cstdint>

class ENGINE_API CStandardDialog : public QDialog
{
    Q_OBJECT

public:
    // The key colour (0x00BBGGRR) is accepted for the kit's interface; nothing
    // needs keying out, since the companion paints no background at all.
    CStandardDialog(uint32_t nIDTemplate, uint32_t keyColour, QWidget* pParent = nullptr);
    ~CStandardDialog() override;

    uint32_t GetTemplateId() const { return m_nIDTemplate; }

    // Shows the dialog modeless: over its parent as a child of the parent's
    // size, or as a window of its own when it has no parent.
    void ShowDialog();

    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    // Every way of ending the dialog closes the parent window first.
    void done(int result) override;

    // The area of the visible controls, which alone take the mouse.
    QRegion GetControlRegion() const;
    void UpdateControlMask();

protected:
    // Runs once, before the dialog is first shown; 1 by default.
    virtual int OnInitDialog();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    uint32_t m_nIDTemplate;
    bool m_initialised = false;
};
