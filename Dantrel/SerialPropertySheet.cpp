/*
 * Runs a modal dialog over pages that belong to someone else. One index ties a page to its list
 * row, icon and description, and m_active holds the index shown. Every change of page goes through
 * ActivatePage, which asks the old page to let go and the new one to accept before it moves
 * m_active. OK, Apply, Cancel and Default then pass on to the pages that have a window. Pages and
 * their descriptions are added first, then DoModal is called.
 */
#include "Dantrel/SerialPropertySheet.h"

#include "Dantrel/DantrelPropertyPage.h"
#include "Dantrel/DantrelResource.h"
#include "Platform/Ui/KyMessageBox.h"
#include "Platform/Ui/ModuleResources.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Insets of the header's drawing, in pixels.
constexpr int kHeaderInsetY = 10;
constexpr int kHeaderInsetRight = 2;
constexpr int kHeaderCorner = 5;
constexpr int kIconLeft = 5;
constexpr int kTextGap = 15;
constexpr int kTextRight = 12;
constexpr int kPageListWidth = 150;

} // namespace

// The header over the active page.
class SerialPropertySheetHeader : public QWidget
{
public:
    // The header is a child of the sheet and is deleted with it, so the reference holds for the
    // header's whole life.
    explicit SerialPropertySheetHeader(CSerialPropertySheet& sheet) : QWidget(&sheet), m_sheet(sheet) {}

protected:
    void paintEvent(QPaintEvent*) override { m_sheet.PaintHeader(*this); }

private:
    CSerialPropertySheet& m_sheet;
};

CSerialPropertySheet::CSerialPropertySheet(const QString& title, int iconWidth, int iconHeight)
    : QDialog(nullptr), m_iconSize(iconWidth, iconHeight)
{
    setObjectName(QStringLiteral("CSerialPropertySheet"));
    setWindowTitle(title);

    const QPixmap strip(DantrelResource::Resources().Picture(QString::fromLatin1(kIconPicture)));
    // The strip holds the icons side by side: 96 pixels at an icon width of 32 give three, and a
    // narrower rest at the end is dropped. A width of 0 must not reach the loop, since x would
    // never advance.
    if (iconWidth > 0 && iconHeight > 0) {
        for (int x = 0; x + iconWidth <= strip.width(); x += iconWidth)
            m_icons.push_back(strip.copy(x, 0, iconWidth, iconHeight));
    }

    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("PageList"));
    m_pageList->setFixedWidth(kPageListWidth);
    m_header = new SerialPropertySheetHeader(*this);
    m_header->setObjectName(QStringLiteral("PageHeader"));
    // The header takes no room until ApplySheetLook gives it a height.
    m_header->setFixedHeight(0);
    m_stack = new QStackedWidget(this);

    m_defaultButton = new QPushButton(DantrelResource::Text(L"1009"), this);
    m_defaultButton->setObjectName(QStringLiteral("DefaultButton"));
    // Keeps Enter from pressing this button by way of the dialog's automatic default.
    m_defaultButton->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QDialogButtonBox::Ok);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_applyButton = buttons->addButton(QDialogButtonBox::Apply);
    m_applyButton->setEnabled(false);
    m_defaultButton->setFixedSize(m_okButton->sizeHint());

    // The Default button sits level with OK, as far from the left edge as Apply
    // is from the right edge.
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_defaultButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttons);

    auto* layout = new QGridLayout(this);
    // The list spans both rows on the left, the header lies over the stack on the right, and the
    // buttons run below both columns.
    layout->addWidget(m_pageList, 0, 0, 2, 1);
    layout->addWidget(m_header, 0, 1);
    layout->addWidget(m_stack, 1, 1);
    layout->addLayout(buttonRow, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    // Row -1 means that no row is current. When the page refuses to change, the highlight is put
    // back, and the signal from that ends at the comparison with m_active.
    connect(m_pageList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_active && !ActivatePage(row))
            m_pageList->setCurrentRow(m_active);
    });
    connect(m_okButton, &QPushButton::clicked, this, &CSerialPropertySheet::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CSerialPropertySheet::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &CSerialPropertySheet::OnApply);
    connect(m_defaultButton, &QPushButton::clicked, this, &CSerialPropertySheet::OnDefault);
}

CSerialPropertySheet::~CSerialPropertySheet()
{
    // The pages must leave the stack before Qt deletes the sheet's children, or they would be
    // deleted along with it. Their handlers are cleared because they capture this sheet. A page
    // that its owner has already deleted shows up as a null QPointer.
    for (const QPointer<DantrelPropertyPage>& page : m_pages) {
        if (!page)
            continue;
        page->SetModifiedHandler({});
        m_stack->removeWidget(page);
        page->setParent(nullptr);
    }
}

void CSerialPropertySheet::AddPage(DantrelPropertyPage* page)
{
    if (!page)
        return;
    // The page enters the vector, the stack and the list in the same order, which is what lets one
    // index serve all three.
    m_pages.push_back(page);
    m_stack->addWidget(page);
    m_pageList->addItem(page->GetTitle());
    page->SetModifiedHandler([this] { UpdateApplyButton(); });
}

void CSerialPropertySheet::AddPageDescription(const QString& text)
{
    // The descriptions follow the pages: one for the page added last.
    while (m_descriptions.size() + 1 < m_pages.size())
        m_descriptions.push_back(QString());
    // With three pages and no descriptions so far, two empty texts go in first and this one lands
    // at index 2, beside the third page.
    m_descriptions.push_back(text);
}

void CSerialPropertySheet::ApplySheetLook()
{
    // Multiplying before the integer division keeps the half: a text height of 16 gives 56, and 15
    // gives 52.
    m_headerHeight = 7 * fontMetrics().height() / 2;
    m_header->setFixedHeight(m_headerHeight);
}

DantrelPropertyPage* CSerialPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

QString CSerialPropertySheet::GetPageDescription(int index) const
{
    return index >= 0 && index < m_descriptions.size() ? m_descriptions[index] : QString();
}

QPixmap CSerialPropertySheet::GetPageIcon(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons[index] : QPixmap();
}

void CSerialPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    // Before the sheet is visible the index is only noted, and DoModal activates that page.
    if (isVisible())
        ActivatePage(index);
    else
        m_active = index;
}

bool CSerialPropertySheet::ActivatePage(int index)
{
    DantrelPropertyPage* target = GetPage(index);
    if (!target)
        return false;
    DantrelPropertyPage* current = GetPage(m_active);
    // The old page is asked before anything changes, so a refusal leaves the sheet as it was.
    if (current && current != target && current->HasWindow() && !current->OnKillActive())
        return false;
    // The page needs its window before OnSetActive. If it refuses there, m_active and the stack
    // still point to the old page.
    target->Create();
    if (!target->OnSetActive())
        return false;
    m_active = index;
    m_stack->setCurrentWidget(target);
    {
        // The row only follows the page here, so its change signal is held back.
        const QSignalBlocker block(m_pageList);
        m_pageList->setCurrentRow(index);
    }
    m_header->update();
    return true;
}

int CSerialPropertySheet::DoModal()
{
    if (m_pages.isEmpty())
        return KyUi::IDCANCEL;
    const int first = m_active;
    // With no active index, ActivatePage finds no current page to ask and goes straight to the
    // first one. If that page refuses, the dialog is never shown and the result is IDCANCEL.
    m_active = -1;
    if (!ActivatePage(first))
        return KyUi::IDCANCEL;
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

QVector<DantrelPropertyPage*> CSerialPropertySheet::CreatedPages() const
{
    QVector<DantrelPropertyPage*> pages;
    for (const QPointer<DantrelPropertyPage>& page : m_pages) {
        if (page && page->HasWindow())
            pages.push_back(page);
    }
    return pages;
}

void CSerialPropertySheet::OnOK()
{
    // The active page can veto: the sheet then stays open and no page has been applied.
    if (DantrelPropertyPage* current = GetPage(m_active); current && !current->OnKillActive())
        return;
    for (DantrelPropertyPage* page : CreatedPages())
        page->OnApply();
    accept();
}

void CSerialPropertySheet::OnApply()
{
    if (DantrelPropertyPage* current = GetPage(m_active); current && !current->OnKillActive())
        return;
    for (DantrelPropertyPage* page : CreatedPages())
        page->OnApply();
    UpdateApplyButton();
}

void CSerialPropertySheet::reject()
{
    // QDialog also calls reject for Escape and for closing the window, so the pages hear of the
    // cancel in those cases too.
    for (DantrelPropertyPage* page : CreatedPages())
        page->OnCancel();
    QDialog::reject();
}

void CSerialPropertySheet::OnDefault()
{
    // Pages never shown have no window and get nothing.
    for (DantrelPropertyPage* page : CreatedPages())
        KyUi::SendMessage(page, kRestoreDefaultsMessage, 0, 0);
}

void CSerialPropertySheet::UpdateApplyButton()
{
    bool modified = false;
    for (const QPointer<DantrelPropertyPage>& page : m_pages)
        modified = modified || (page && page->IsModified());
    m_applyButton->setEnabled(modified);
}

void CSerialPropertySheet::PaintHeader(QWidget& header)
{
    const QRect area = header.rect();
    // A header no taller than the icon draws nothing, which covers the height of 0 before
    // ApplySheetLook.
    if (area.height() <= m_iconSize.height())
        return;
    QPainter painter(&header);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect frame = area.adjusted(0, kHeaderInsetY, -kHeaderInsetRight, -kHeaderInsetY);
    painter.fillRect(frame.adjusted(1, 1, -1, -1), palette().color(QPalette::Base));
    QPainterPath border;
    // The half pixel puts the one-pixel line on pixel centres, so antialiasing does not smear it
    // over two rows.
    border.addRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), kHeaderCorner, kHeaderCorner);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(border);

    const QPixmap icon = GetPageIcon(m_active);
    if (!icon.isNull())
        painter.drawPixmap(area.left() + kIconLeft, area.top() + (area.height() - icon.height()) / 2, icon);

    // The icon's width is reserved even when the page has no icon, so the descriptions of all
    // pages start at the same place: at x 47 for icons 32 wide.
    const QRect textArea(QPoint(area.left() + m_iconSize.width() + kTextGap, area.top() + kHeaderInsetY),
                         QPoint(area.right() - kTextRight, area.bottom() - kHeaderInsetY));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GetPageDescription(m_active));
}
