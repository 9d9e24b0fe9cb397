#pragma once
// CSerialPropertySheet: the modal setup sheet of an instrument: a list of its
// pages, a header over each page (the page's icon from picture 1025: a gear
// for the model's page, a plug for a serial page, the page index choosing;
// then the page's one-line description), and the buttons Default, OK, Cancel
// and Apply. Default sends WM_USER+1 to every page that has a window, which
// makes it restore the model's defaults.
//
// The sheet runs on the GUI thread with its manager's language library
// current; the pages it shows are its owner's and stay so.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/DantrelPropertyPage.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <cstdint>

class QListWidget;
class QPushButton;
class QStackedWidget;

class DANTREL_API CSerialPropertySheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDefaultButtonId = 1013;
    // What the Default button sends to the pages (both parameters 0).
    static constexpr uint32_t kRestoreDefaultsMessage = DantrelPropertyPage::kRestoreDefaultsMessage;
    // The picture of the page icons.
    static constexpr const char* kIconPicture = "1025.png";

    // No parent; page 0 first; icons of that size from picture 1025.
    CSerialPropertySheet(const QString& title, int iconWidth, int iconHeight);
    // Hands the pages back to their owner.
    ~CSerialPropertySheet() override;

    void AddPage(DantrelPropertyPage* page);
    // The header text of the page added last.
    void AddPageDescription(const QString& text);
    // The managers' presentation: page headers 7/2 of the text height high.
    void ApplySheetLook();
    void SetActivePage(int index);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    DantrelPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    // Empty for a page without a description.
    QString GetPageDescription(int index) const;
    // Null for a page index beyond the icons.
    QPixmap GetPageIcon(int index) const;
    int GetHeaderHeight() const { return m_headerHeight; }

    // Shows the sheet modally: 1 (IDOK) after OK, else 2 (IDCANCEL).
    int DoModal();

    QPushButton* DefaultButton() const { return m_defaultButton; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QPushButton* ApplyButton() const { return m_applyButton; }
    QListWidget* PageList() const { return m_pageList; }
    QWidget* PageHeader() const { return m_header; }

public slots:
    void reject() override;

private:
    friend class SerialPropertySheetHeader;

    // Leaves the active page for another one; false when the active page refuses.
    bool ActivatePage(int index);
    void OnOK();
    void OnApply();
    void OnDefault();
    void UpdateApplyButton();
    // Pages that have a window, in page order.
    QVector<DantrelPropertyPage*> CreatedPages() const;
    void PaintHeader(QWidget& header);

    QVector<QPointer<DantrelPropertyPage>> m_pages;
    QStringList m_descriptions;
    QVector<QPixmap> m_icons;
    QSize m_iconSize;
    int m_active = 0;
    int m_headerHeight = 0;

    QListWidget* m_pageList = nullptr;
    QWidget* m_header = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;
};
