#pragma once
// CVideoDevicePropertySheet: the property sheet of a camera family's setup, a
// dialog with one tab per page, captioned "Properties", with OK and Cancel
// only (no Help, no Apply: every change reaches the camera at once). It owns
// the pages added to it; the first page is on top unless another is chosen.

#include "Optiren/OptirenExport.h"

#include <QDialog>

class CVideoDevicePropertyPage;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class OPTIREN_API CVideoDevicePropertySheet : public QDialog
{
    Q_OBJECT

public:
    explicit CVideoDevicePropertySheet(QWidget* parent = nullptr);

    // Adds the page as the next tab, under its caption.
    void AddPage(CVideoDevicePropertyPage* page);
    int GetPageCount() const;
    CVideoDevicePropertyPage* GetPage(int index) const;
    CVideoDevicePropertyPage* GetActivePage() const;
    void SetActivePage(int index);

    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

private:
    QTabWidget* m_tabs;
    QDialogButtonBox* m_buttons;
};
