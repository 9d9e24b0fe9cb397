/*
 * Lets the user edit a list of named, coloured groups in a table and writes the rows back over the
 * caller's vector only on save. The constructor builds the grid and buttons, restores the column
 * layout and copies each group into a row; from then on the grid is the working copy. Adding and
 * removing a row both end in EnableRemove, which keeps the remove button in step with the
 * selection and the row count. OnSave turns the rows back into groups, and saving and cancelling
 * both pass through done, which stores the layout.
 */
#include "Engine/Program/EngineProgramManualCountGroupManagementDlg.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Program/GroupColourBox.h"
#include "Platform/Registry/KyRegistry.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

namespace {

// A dialog unit of the 8-point dialog font in pixels.
constexpr double kUnitWidth = 1.5;
constexpr double kUnitHeight = 1.625;

// Left, top, width and height in dialog units. The add button ends at 292 + 74 = 366, which is 7
// units inside the dialog's width of 373.
struct Units
{
    int x;
    int y;
    int width;
    int height;
};

constexpr Units kDialogSize{0, 0, 373, 183};
constexpr Units kGridPlace{7, 7, 281, 169};
constexpr Units kAddButton{292, 7, 74, 25};
constexpr Units kRemoveButton{292, 33, 74, 25};
constexpr Units kSaveButton{292, 122, 74, 25};
constexpr Units kCancelButton{292, 151, 74, 25};

// Each value is rounded by itself, halves away from zero: the grid's x of 7 becomes 10.5 and then
// 11, its width of 281 becomes 421.5 and then 422.
QRect ToPixels(const Units& units)
{
    return QRect(static_cast<int>(std::lround(units.x * kUnitWidth)),
                 static_cast<int>(std::lround(units.y * kUnitHeight)),
                 static_cast<int>(std::lround(units.width * kUnitWidth)),
                 static_cast<int>(std::lround(units.height * kUnitHeight)));
}

// Rounded up so that the dialog is not smaller than its template: 373 * 1.5 = 559.5 gives 560, and
// 183 * 1.625 = 297.375 gives 298. PlaceControls measures growth against this same size.
QSize DialogPixels()
{
    return QSize(static_cast<int>(std::ceil(kDialogSize.width * kUnitWidth)),
                 static_cast<int>(std::ceil(kDialogSize.height * kUnitHeight)));
}

QString Text(int id)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceString(id));
}

// An empty control name asks for the dialog's title under "dlg8048"; the add button's text has the
// key "dlg8048.8070".
QString DialogText(const std::wstring& control)
{
    std::wstring key = L"dlg" + std::to_wstring(CEngineProgramManualCountGroupManagementDlg::IDD);
    if (!control.empty())
        key += L"." + control;
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

// Red sits in the lowest byte: red 255, green 128 and blue 0 give 0x0080FF. The draws are separate
// statements because C++ does not fix the order of calls within one such expression.
uint32_t RandomColour()
{
    std::mt19937& random = EngineApplicationManager()->GetRandomEngineMT19937();
    std::uniform_int_distribution<uint32_t> channel(0, 255);
    const uint32_t red = channel(random);
    const uint32_t green = channel(random);
    const uint32_t blue = channel(random);
    return red | (green << 8) | (blue << 16);
}

} // namespace

CEngineProgramManualCountGroupManagementDlg::CEngineProgramManualCountGroupManagementDlg(
    std::vector<CEngineProgramBaseGroupNode>* groups, QWidget* parent)
    : QDialog(parent), m_groups(groups)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(DialogText({}));
    setModal(true);
    setSizeGripEnabled(true);

    m_gridPlace = new QWidget(this);
    m_gridPlace->setObjectName(QString::number(IDC_STATIC_GRID));
    m_gridPlace->hide();

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QString::number(kGridId));
    m_grid->setHorizontalHeaderLabels({Text(kNameTitleString), Text(kColorTitleString), Text(kDescriptionTitleString)});
    m_grid->setColumnWidth(kColumnName, kNameWidth);
    m_grid->setColumnWidth(kColumnColor, kColorWidth);
    m_grid->setColumnWidth(kColumnDescription, kDescriptionWidth);
    // Dragging a header changes only the visual order. Items keep their logical column, so the
    // kColumn constants stay valid afterwards.
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CEngineProgramManualCountGroupManagementDlg::EnableRemove);

    // The handler type also accepts reject, because a pointer to a base class member converts to
    // one of the derived class.
    const auto makeButton = [this](int id, void (CEngineProgramManualCountGroupManagementDlg::*handler)()) {
        auto* button = new QPushButton(DialogText(std::to_wstring(id)), this);
        button->setObjectName(QString::number(id));
        // Enter presses no button: only a click closes the dialog.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    m_add = makeButton(IDC_BUTTON_ADD, &CEngineProgramManualCountGroupManagementDlg::OnAdd);
    m_remove = makeButton(IDC_BUTTON_REMOVE, &CEngineProgramManualCountGroupManagementDlg::OnRemove);
    m_save = makeButton(IDOK, &CEngineProgramManualCountGroupManagementDlg::OnSave);
    m_cancel = makeButton(IDCANCEL, &CEngineProgramManualCountGroupManagementDlg::reject);
    m_remove->setEnabled(false);

    // Must follow the column widths, which are the fallback for an unusable stored layout. The
    // rows come after the buttons because AddRow reaches m_remove through EnableRemove.
    RestoreLayout();
    if (m_groups)
        for (const CEngineProgramBaseGroupNode& group : *m_groups)
            AddRow(group, true);

    setMinimumSize(DialogPixels());
    resize(DialogPixels());
    // Qt holds back the resize event of a hidden widget until it is shown, so the controls are
    // placed directly here.
    PlaceControls();
}

CEngineProgramManualCountGroupManagementDlg::~CEngineProgramManualCountGroupManagementDlg() = default;

std::wstring CEngineProgramManualCountGroupManagementDlg::RegistryKeyPath()
{
    const CEngineApplicationManager* application = EngineApplicationManager();
    return L"SOFTWARE\\" + application->GetCompanyName() + L"\\" + application->GetSolutionName();
}

// No range check is needed: cellWidget returns null outside the grid, and qobject_cast passes null
// through.
uint32_t CEngineProgramManualCountGroupManagementDlg::GetRowColor(int row) const
{
    const auto* box = qobject_cast<const GroupColourBox*>(m_grid->cellWidget(row, kColumnColor));
    return box ? box->GetColor() : 0;
}

// Appends a row and hands its items and colour box to the grid, which owns them from then on.
// Without withUid the name cell holds no user data, which is how OnSave recognises a new group.
void CEngineProgramManualCountGroupManagementDlg::AddRow(const CEngineProgramBaseGroupNode& group, bool withUid)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto* name = new QTableWidgetItem(QString::fromStdWString(group.GetName()));
    if (withUid)
        name->setData(Qt::UserRole, QString::fromStdWString(group.GetUID()));
    m_grid->setItem(row, kColumnName, name);
    // The colour lives in the cell's box; the item under it only keeps the
    // cell from being edited as text.
    auto* colour = new QTableWidgetItem();
    colour->setFlags(colour->flags() & ~Qt::ItemIsEditable);
    m_grid->setItem(row, kColumnColor, colour);
    m_grid->setCellWidget(row, kColumnColor, new GroupColourBox(group.GetColor()));
    m_grid->setItem(row, kColumnDescription, new QTableWidgetItem(QString::fromStdWString(group.GetDescription())));
    // A second row can make a selected first row removable without any change of selection, so the
    // signal alone would leave the button disabled.
    EnableRemove();
}

void CEngineProgramManualCountGroupManagementDlg::OnAdd()
{
    CEngineProgramBaseGroupNode group(EngineResourceManager()->GetResourceString(kNewGroupNameString), L"",
                                      RandomColour(), 0.0, 0.0);
    AddRow(group, false);
    m_grid->scrollToBottom();
}

void CEngineProgramManualCountGroupManagementDlg::OnRemove()
{
    // Single selection with whole rows gives at most one index here. The guard repeats
    // EnableRemove's condition, so the last row stays even if this is called without the button.
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
    if (selected.isEmpty() || m_grid->rowCount() <= 1)
        return;
    m_grid->removeRow(selected.first().row());
    EnableRemove();
}

void CEngineProgramManualCountGroupManagementDlg::EnableRemove()
{
    m_remove->setEnabled(m_grid->selectionModel()->hasSelection() && m_grid->rowCount() > 1);
}

void CEngineProgramManualCountGroupManagementDlg::OnSave()
{
    if (m_groups) {
        // The new list is built apart and moved in at the end, so the caller's vector keeps its
        // old content until every row has been read.
        std::vector<CEngineProgramBaseGroupNode> groups;
        for (int row = 0; row < m_grid->rowCount(); ++row) {
            const QTableWidgetItem* name = m_grid->item(row, kColumnName);
            const QTableWidgetItem* description = m_grid->item(row, kColumnDescription);
            CEngineProgramBaseGroupNode group(name ? name->text().toStdWString() : std::wstring(),
                                              description ? description->text().toStdWString() : std::wstring(),
                                              GetRowColor(row), 0.0, 0.0);
            // An invalid variant marks a row added in this dialog; its group keeps the UID state
            // its constructor gave it. Other rows get their old UID back, so a renamed group keeps
            // its identity.
            const QVariant uid = name ? name->data(Qt::UserRole) : QVariant();
            if (uid.isValid())
                group.SetUID(uid.toString().toStdWString());
            groups.push_back(group);
        }
        *m_groups = std::move(groups);
    }
    accept();
}

// QDialog's accept and reject both call this virtual method, so changed column widths are kept
// after a cancel too.
void CEngineProgramManualCountGroupManagementDlg::done(int result)
{
    SaveLayout();
    QDialog::done(result);
}

// QDialog would answer Escape with reject. Accepting the event here also stops it from travelling
// on to the parent widget.
void CEngineProgramManualCountGroupManagementDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CEngineProgramManualCountGroupManagementDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceControls();
}

void CEngineProgramManualCountGroupManagementDlg::PlaceControls()
{
    // Growth is measured from the template size and held at 0 or more. At 660 x 348 it is 100 and
    // 50: the grid becomes 522 x 325, the add button moves 100 right, and the save button moves
    // 100 right and 50 down.
    const QSize grown = size() - DialogPixels();
    const int right = std::max(0, grown.width());
    const int down = std::max(0, grown.height());
    const QRect place = ToPixels(kGridPlace).adjusted(0, 0, right, down);
    m_gridPlace->setGeometry(place);
    m_grid->setGeometry(place);
    m_add->setGeometry(ToPixels(kAddButton).translated(right, 0));
    m_remove->setGeometry(ToPixels(kRemoveButton).translated(right, 0));
    m_save->setGeometry(ToPixels(kSaveButton).translated(right, down));
    m_cancel->setGeometry(ToPixels(kCancelButton).translated(right, down));
}

void CEngineProgramManualCountGroupManagementDlg::RestoreLayout()
{
    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(RegistryKeyPath(), false);
    if (!key)
        return;
    const std::optional<std::vector<uint8_t>> stored = key->ReadBinary(kGridStateName);
    if (!stored || stored->empty())
        return;
    QHeaderView* header = m_grid->horizontalHeader();
    // Taken before the stored bytes are tried, because restoreState may already have altered the
    // header by the time a check fails.
    const QByteArray defaults = header->saveState();
    const QByteArray state(reinterpret_cast<const char*>(stored->data()), static_cast<qsizetype>(stored->size()));
    // A layout this grid wrote reads back as it was written; one cut short,
    // of another grid (which the header takes in part) or hiding a column is
    // not, and leaves the grid as it was made.
    bool valid = header->restoreState(state) && header->saveState() == state;
    // A layout with a hidden or zero-width column can pass the round trip above, yet the user
    // would have no plain way to get that column back.
    for (int column = 0; valid && column < header->count(); ++column)
        valid = !header->isSectionHidden(column) && header->sectionSize(column) > 0;
    if (!valid)
        header->restoreState(defaults);
}

// A key that cannot be opened only loses the layout; closing goes on as usual.
void CEngineProgramManualCountGroupManagementDlg::SaveLayout() const
{
    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(RegistryKeyPath(), true);
    if (!key)
        return;
    const QByteArray state = m_grid->horizontalHeader()->saveState();
    key->WriteBinary(kGridStateName, std::vector<uint8_t>(state.begin(), state.end()));
}
