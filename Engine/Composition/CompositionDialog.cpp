/*
 * Lays out a composition dialog from a table entry and runs its shared behaviour. The constructor
 * places the frame controls at the template's size; the tab window, views, button looks and
 * anchors wait for OnInitDialog, which setVisible calls before the first show. Controls are
 * registered by id in m_controls, and commands, enabling and looks find them there. m_views runs
 * parallel to the tabs, so the active tab's index picks the view the zoom commands act on. After
 * initialisation, each resize recomputes the anchored controls from their recorded template
 * geometry.
 */
#include "Engine/Composition/CompositionDialog.h"

#include "Engine/Composition/CompositionButton.h"
#include "Engine/Composition/CompositionView.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Ui/KyFileChooser.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The frame's places in pixels of the template's size.
constexpr int kMargin = 7;
// The button group spans 4 to 118 and the buttons 20 to 111, so they fit inside it; the lower area
// starts at 124.
constexpr int kMenuTop = 4;
constexpr int kMenuHeight = 114;
constexpr int kButtonTop = 20;
constexpr int kButtonLeft = 14;
constexpr int kButtonGap = 2;
constexpr int kLowerTop = 124;
constexpr int kGroupTitle = 18;
constexpr int kThumbnailColumn = 136;
constexpr int kViewFrameTop = 130;
constexpr int kTabWindowId = 1;

// Rounds to the nearest pixel, halves away from zero: 606 units at 1.5 give 909, and 611 units
// give 916.5, so 917.
int UnitsToPixels(int units, double unit)
{
    return static_cast<int>(std::lround(units * unit));
}

const QColor kButtonText(0, 0, 0);

// Hover colour and pictures belong to the command and are shared by the templates, while the
// tooltip comes from each template. Picture numbers and control ids are separate ranges that
// overlap: 8039 is the zoom-in button's hot picture here, but also the control id of the acquire
// button.
const CompositionDialog::ButtonLook kButtonLooks[] = {
    {CompositionDialog::IDC_BUTTON_ACQUIRE, QColor(37, 135, 190), 8030, 8031},
    {CompositionDialog::IDC_BUTTON_ACQUIRE_AUTO, QColor(37, 135, 190), 8155, 8156},
    {CompositionDialog::IDC_BUTTON_OPEN, QColor(37, 135, 190), 8028, 8029},
    {CompositionDialog::IDC_BUTTON_REMOVE, QColor(203, 30, 30), 8034, 8035},
    {CompositionDialog::IDC_BUTTON_LAYER_UP, QColor(35, 134, 79), 8046, 8047},
    {CompositionDialog::IDC_BUTTON_LAYER_DOWN, QColor(35, 134, 79), 8044, 8045},
    {CompositionDialog::IDC_BUTTON_ZOOM_IN, QColor(35, 134, 79), 8038, 8039},
    {CompositionDialog::IDC_BUTTON_ZOOM_OUT, QColor(35, 134, 79), 8040, 8041},
    {CompositionDialog::IDC_BUTTON_ZOOM_FIT, QColor(35, 134, 79), 8036, 8037},
    {CompositionDialog::IDC_BUTTON_COMBINE, QColor(185, 30, 203), 8032, 8033},
    {CompositionDialog::IDC_BUTTON_PROCESS, QColor(185, 30, 203), 8032, 8033},
    {CompositionDialog::IDC_BUTTON_TRANSFER, QColor(23, 136, 121), 8042, 8043},
};

// Control 0 stands for the dialog itself: template 8012 alone gives the key "dlg8012", its control
// 8040 gives "dlg8012.8040".
std::wstring DialogText(int templateId, int control = 0)
{
    std::wstring key = L"dlg" + std::to_wstring(templateId);
    if (control != 0)
        key += L"." + std::to_wstring(control);
    return EngineResourceManager()->GetResourceText(key);
}

QString Text(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

} // namespace

const CompositionTemplate& CompositionDialog::Template(int id)
{
    // Built on the first call and never changed afterwards, because each dialog keeps a reference
    // to its entry. A control id has meaning only together with its template: 8045 is the button
    // group in the multi-focus template but the layer-up button in the tiling one.
    static const std::vector<CompositionTemplate> templates = {
        {kMultiFocusTemplate, 606, 360, 8045, 8046, 8042, 8047,
         {{IDC_BUTTON_ACQUIRE, 8107}, {IDC_BUTTON_ACQUIRE_AUTO, 8251}, {IDC_BUTTON_OPEN, 8108},
          {IDC_BUTTON_REMOVE, 8109}, {IDC_BUTTON_ZOOM_IN, 8110}, {IDC_BUTTON_ZOOM_OUT, 8111},
          {IDC_BUTTON_ZOOM_FIT, 8112}, {IDC_BUTTON_COMBINE, 8113}, {IDC_BUTTON_TRANSFER, 8114}},
         {{L"ImageWindow", 1, 8105}, {L"OutputWindow", 2, 8106}},
         0},
        {kTilingTemplate, 611, 360, 8054, 8053, 8051, 8052,
         {{IDC_BUTTON_ACQUIRE, 8107}, {IDC_BUTTON_OPEN, 8108}, {IDC_BUTTON_REMOVE, 8109},
          {IDC_BUTTON_LAYER_UP, 8121}, {IDC_BUTTON_LAYER_DOWN, 8122}, {IDC_BUTTON_ZOOM_IN, 8110},
          {IDC_BUTTON_ZOOM_OUT, 8111}, {IDC_BUTTON_ZOOM_FIT, 8112}, {IDC_BUTTON_COMBINE, 8123},
          {IDC_BUTTON_TRANSFER, 8125}},
         {{L"ImageWindow", 1, 8118}, {L"OutputWindow", 2, 8119}},
         0},
        {kReflectedLightTemplate, 606, 360, 8059, 8056, 8058, 8057,
         {{IDC_BUTTON_ACQUIRE, 8107}, {IDC_BUTTON_OPEN, 8108}, {IDC_BUTTON_REMOVE, 8109},
          {IDC_BUTTON_ZOOM_IN, 8110}, {IDC_BUTTON_ZOOM_OUT, 8111}, {IDC_BUTTON_ZOOM_FIT, 8112},
          {IDC_BUTTON_PROCESS, 8124}, {IDC_BUTTON_TRANSFER, 8126}},
         {{L"ImageWindow", 1, 8127}, {L"OutputWindow", 2, 8128}},
         0},
        {kFluorescenceTemplate, 611, 360, 8060, 8061, 8062, 8068,
         {{IDC_BUTTON_ACQUIRE, 8107}, {IDC_BUTTON_OPEN, 8108}, {IDC_BUTTON_REMOVE, 8109},
          {IDC_BUTTON_LAYER_UP, 8121}, {IDC_BUTTON_LAYER_DOWN, 8122}, {IDC_BUTTON_ZOOM_IN, 8110},
          {IDC_BUTTON_ZOOM_OUT, 8111}, {IDC_BUTTON_ZOOM_FIT, 8112}, {IDC_BUTTON_TRANSFER, 8125}},
         {{L"OutputWindow", 1, 8106}},
         220},
    };
    for (const CompositionTemplate& entry : templates) {
        if (entry.id == id)
            return entry;
    }
    // Thrown while the constructor initialises m_template, so an unknown id yields no dialog at
    // all.
    throw std::invalid_argument("no composition dialog template of this id");
}

// The pointer leads into the static table, so it stays valid and must not be deleted; an id
// without a look gives null.
const CompositionDialog::ButtonLook* CompositionDialog::FindButtonLook(int id)
{
    for (const ButtonLook& look : kButtonLooks) {
        if (look.id == id)
            return &look;
    }
    return nullptr;
}

QStringList CompositionDialog::PictureFileFilters()
{
    // The all-formats entry lists every pattern of the others.
    QStringList all;
    for (const KyUi::PictureFormat& format : KyUi::PictureFormats())
        all << QString::fromLatin1(format.patterns);
    QStringList filters = KyUi::PictureFormatFilters();
    // Patterns are joined by blanks inside one pair of brackets, the form Qt splits them from:
    // "*.A *.B" and "*.C" would give "(*.A *.B *.C)". Being first, this entry is the one the file
    // dialog starts with.
    filters.prepend(QStringLiteral("All support format (%1)").arg(all.join(QLatin1Char(' '))));
    return filters;
}

CompositionDialog::CompositionDialog(int templateId, int liveAcquisition, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      m_template(Template(templateId)), m_liveAcquisition(liveAcquisition)
{
    setObjectName(QStringLiteral("dlg%1").arg(templateId));
    setWindowTitle(Text(DialogText(templateId)));
    resize(TemplateSize());
    // The template's size is the smallest allowed, as the anchors only spread growth beyond it.
    setMinimumSize(TemplateSize());
    CreateFrameControls();
}

CompositionDialog::~CompositionDialog() = default;

QSize CompositionDialog::TemplateSize() const
{
    return QSize(UnitsToPixels(m_template.widthUnits, kUnitWidth), UnitsToPixels(m_template.heightUnits, kUnitHeight));
}

QString CompositionDialog::ControlText(int control) const
{
    return Text(DialogText(m_template.id, control));
}

// Without an extra column the width is 0. With the fluorescence template the left is 7 + 136 + 7 =
// 150, the width 220 and the height 585 - 124 - 7 = 454.
QRect CompositionDialog::ExtraColumnRect() const
{
    const QSize size = TemplateSize();
    const int left = kMargin + kThumbnailColumn + kMargin;
    return QRect(left, kLowerTop, m_template.extraColumn, size.height() - kLowerTop - kMargin);
}

void CompositionDialog::CreateFrameControls()
{
    const QSize size = TemplateSize();
    const int id = m_template.id;

    m_menuGroup = new QGroupBox(Text(DialogText(id, m_template.menuGroup)), this);
    m_menuGroup->setGeometry(kMargin, kMenuTop, size.width() - 2 * kMargin, kMenuHeight);
    AddControl(m_template.menuGroup, m_menuGroup);

    // A button is 81 by 91 pixels, so with the gap the places in the row are 83 apart: 14, 97, 180
    // and so on.
    const int buttonWidth = UnitsToPixels(kButtonWidthUnits, kUnitWidth);
    const int buttonHeight = UnitsToPixels(kButtonHeightUnits, kUnitHeight);
    int x = kButtonLeft;
    for (const CompositionButtonUse& use : m_template.buttons) {
        auto* button = new CompositionButton(this);
        button->setText(Text(DialogText(id, use.id)));
        // Send sits at the right end of the row.
        const int left = use.id == IDC_BUTTON_TRANSFER ? size.width() - kButtonLeft - buttonWidth : x;
        button->setGeometry(left, kButtonTop, buttonWidth, buttonHeight);
        AddControl(use.id, button);
        // The right-hand button takes no place in the running row, so its position in the
        // template's list does not shift the others.
        if (use.id != IDC_BUTTON_TRANSFER)
            x += buttonWidth + kButtonGap;
    }
    // Send waits for a result.
    EnableControl(IDC_BUTTON_TRANSFER, false);

    const int lowerHeight = size.height() - kLowerTop - kMargin;
    m_thumbnailGroup = new QGroupBox(Text(DialogText(id, m_template.thumbnailGroup)), this);
    m_thumbnailGroup->setGeometry(kMargin, kLowerTop, kThumbnailColumn, lowerHeight);
    AddControl(m_template.thumbnailGroup, m_thumbnailGroup);
    m_thumbnails = new CEngineCustomInterfaceThumbnail(this);
    m_thumbnails->setGeometry(2 * kMargin, kLowerTop + kGroupTitle, kThumbnailColumn - 2 * kMargin,
                              lowerHeight - kGroupTitle - kMargin);
    AddControl(m_template.thumbnailList, m_thumbnails);

    // The views start at 150, or at 150 + 220 + 7 = 377 when the 220-pixel column lies between.
    const int viewLeft = kMargin + kThumbnailColumn + kMargin + (m_template.extraColumn > 0 ? m_template.extraColumn + kMargin : 0);
    m_viewFrame = new QWidget(this);
    m_viewFrame->setGeometry(viewLeft, kViewFrameTop, size.width() - kMargin - viewLeft,
                             size.height() - kViewFrameTop - kMargin);
    // The frame is never shown; it only holds the rectangle that OnInitDialog gives to the tab
    // window.
    m_viewFrame->hide();
    AddControl(m_template.viewFrame, m_viewFrame);
    // The buttons and the list are siblings of the group boxes, not their children, so the boxes
    // must lie beneath them to leave them visible and clickable.
    m_menuGroup->lower();
    m_thumbnailGroup->lower();
}

// Also names the widget after its id. Registering an id again replaces the earlier entry, and the
// map does not own the widgets.
void CompositionDialog::AddControl(int id, QWidget* control)
{
    control->setObjectName(QString::number(id));
    m_controls[id] = control;
}

QWidget* CompositionDialog::GetDlgItem(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CompositionDialog::EnableControl(int id, bool enable)
{
    if (QWidget* control = GetDlgItem(id))
        control->setEnabled(enable);
}

void CompositionDialog::OnClicked(int id, std::function<void()> handler)
{
    // An id that is missing or does not belong to a button is passed over, so a shared command can
    // be connected in a template that lacks it. Calling this twice for one button makes both
    // handlers run.
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        connect(button, &QAbstractButton::clicked, this, [handler = std::move(handler)] { handler(); });
}

void CompositionDialog::setVisible(bool visible)
{
    // The set-up cannot run in the base constructor, since virtual calls made there would not
    // reach the derived class's CreateViews and InitDialogControls.
    if (visible && !m_initialised)
        OnInitDialog();
    QDialog::setVisible(visible);
}

int CompositionDialog::OnInitDialog()
{
    if (m_initialised)
        return 1;
    // Set before the work starts, so that a nested call during the set-up does not build
    // everything twice.
    m_initialised = true;

    m_tabs = new CEngineCustomInterfaceDlgTabWnd(this);
    m_tabs->Create(m_viewFrame->geometry(), this, kTabWindowId, CEngineCustomInterfaceDlgTabWnd::LOCATION_TOP, 0);
    m_tabs->SetVisualManagerStyle(1);
    // Needs m_tabs, which AddView uses as parent and as tab holder.
    CreateViews();
    m_tabs->RecalcLayout();
    m_tabs->repaint();

    InitDialogControls();
    m_thumbnails->Initialize();
    ApplyButtonLooks();
    if (!m_liveAcquisition) {
        EnableControl(IDC_BUTTON_ACQUIRE, false);
        EnableControl(IDC_BUTTON_ACQUIRE_AUTO, false);
    }
    // The handlers call virtual methods, so a derived dialog changes a zoom command by overriding
    // it, without connecting again.
    OnClicked(IDC_BUTTON_ZOOM_IN, [this] { OnBnClickedButtonZoomIn(); });
    OnClicked(IDC_BUTTON_ZOOM_OUT, [this] { OnBnClickedButtonZoomOut(); });
    OnClicked(IDC_BUTTON_ZOOM_FIT, [this] { OnBnClickedButtonZoomFit(); });

    // Each call gives the shares for move x, move y, stretch x and stretch y. The geometry
    // recorded here must still be the template's, which holds because resizes before this point
    // find no anchors to apply.
    Anchor(m_menuGroup, 0, 0, 1, 0);
    Anchor(GetDlgItem(IDC_BUTTON_TRANSFER), 1, 0, 0, 0);
    Anchor(m_thumbnailGroup, 0, 0, 0, 1);
    Anchor(m_thumbnails, 0, 0, 0, 1);
    Anchor(m_tabs, 0, 0, 1, 1);
    // Catches up with a dialog that was enlarged before it was first shown, and covers anchors
    // added in InitDialogControls.
    ApplyAnchors();
    return 1;
}

void CompositionDialog::AddView(CompositionView* view, const CompositionTab& tab)
{
    // The tab window becomes the Qt parent and so deletes the view; m_views keeps plain pointers.
    view->setParent(m_tabs);
    view->setWindowTitle(QString::fromWCharArray(tab.windowText));
    view->setObjectName(QString::fromWCharArray(tab.windowText));
    view->setProperty("controlId", tab.id);
    view->OnInitialUpdate();
    m_tabs->AddTab(view, EngineResourceManager()->GetResourceString(tab.caption));
    // One entry per added tab, in the same order: GetActiveView uses the tab's index directly on
    // this vector.
    m_views.push_back(view);
}

CompositionView* CompositionDialog::GetActiveView() const
{
    if (m_tabs == nullptr)
        return nullptr;
    const int active = m_tabs->GetActiveTab();
    // A negative index, or one past the registered views, gives null, and the zoom commands then
    // do nothing.
    return active >= 0 && static_cast<size_t>(active) < m_views.size() ? m_views[static_cast<size_t>(active)] : nullptr;
}

void CompositionDialog::ApplyButtonLooks()
{
    for (const CompositionButtonUse& use : m_template.buttons) {
        auto* button = qobject_cast<CompositionButton*>(GetDlgItem(use.id));
        const ButtonLook* look = FindButtonLook(use.id);
        if (button == nullptr || look == nullptr)
            continue;
        button->SetTextColours(kButtonText, look->hover);
        // The tooltip is taken from the template because one command can be worded differently:
        // the combine button uses string 8113 for multi-focus and 8123 for tiling.
        button->setToolTip(Text(EngineResourceManager()->GetResourceString(use.tooltip)));
        button->SetPictures(EngineResourceManager()->GetResourcePicture(look->normalPicture),
                            EngineResourceManager()->GetResourcePicture(look->hotPicture));
    }
}

void CompositionDialog::Anchor(QWidget* control, double moveX, double moveY, double stretchX, double stretchY)
{
    if (control == nullptr)
        return;
    // The plain pointer is used again at each resize, so an anchored control must live as long as
    // the dialog.
    m_anchors.push_back({control, control->geometry(), moveX, moveY, stretchX, stretchY});
}

void CompositionDialog::ApplyAnchors()
{
    const QSize base = TemplateSize();
    const int dx = std::max(0, width() - base.width());
    const int dy = std::max(0, height() - base.height());
    for (const AnchorEntry& anchor : m_anchors) {
        // Starting from the recorded rectangle, not the current one, keeps rounding from adding up
        // over many resizes. When a 909-pixel-wide dialog grows to 1009, dx is 100: the right-hand
        // button, with move share 1, goes from 814 to 914, and the tab window, with stretch share
        // 1, widens from 752 to 852.
        QRect place = anchor.base;
        place.translate(static_cast<int>(std::lround(dx * anchor.moveX)), static_cast<int>(std::lround(dy * anchor.moveY)));
        place.setSize(place.size() + QSize(static_cast<int>(std::lround(dx * anchor.stretchX)),
                                           static_cast<int>(std::lround(dy * anchor.stretchY))));
        anchor.control->setGeometry(place);
    }
}

void CompositionDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ApplyAnchors();
}

void CompositionDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes a composition dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog would press its default button here; accepting the event also keeps it from
        // going on to a parent. Other keys, Escape among them, keep QDialog's handling.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CompositionDialog::accept()
{
    OnOK();
}

void CompositionDialog::reject()
{
    // Escape and the window's close button arrive here as well, so a derived OnCancel sees them
    // too.
    OnCancel();
}

void CompositionDialog::OnOK()
{
    // Calls the base class by name, since a plain accept() would come back to this method without
    // end.
    QDialog::accept();
}

void CompositionDialog::OnCancel()
{
    QDialog::reject();
}

void CompositionDialog::OnBnClickedButtonZoomIn()
{
    if (CompositionView* view = GetActiveView())
        view->ZoomIn();
}

void CompositionDialog::OnBnClickedButtonZoomOut()
{
    if (CompositionView* view = GetActiveView())
        view->ZoomOut();
}

void CompositionDialog::OnBnClickedButtonZoomFit()
{
    if (CompositionView* view = GetActiveView())
        view->ToggleFit();
}

std::unique_ptr<CKyImage> CompositionDialog::CaptureFrame(int flag, CKyPoint3D* point)
{
    // Calling an empty std::function would throw.
    if (!m_captureCallBack)
        return nullptr;
    auto picture = std::make_unique<CKyImage>(0);
    m_captureCallBack(flag, picture.get(), point);
    // The callback returns nothing, so the picture's validity is the only sign that it succeeded.
    if (!picture->IsValid())
        return nullptr;
    return picture;
}

std::vector<std::wstring> CompositionDialog::AskPictureFiles()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(PictureFileFilters());
    // The patterns are written in capitals and match names of any case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    return KyUi::RunFileChooserFiles(dialog);
}

std::unique_ptr<CKyImage> CompositionDialog::LoadPicture(const std::wstring& path)
{
    auto picture = std::make_unique<CKyImage>(0);
    if (!picture->Load(path, 0) || !picture->IsValid())
        return nullptr;
    return picture;
}

void CompositionDialog::ShowMessage(int stringId)
{
    KyUi::ShowMessageBox(QApplication::activeWindow(), EngineResourceManager()->GetResourceString(stringId),
                         QCoreApplication::applicationName().toStdWString(), KyUi::MB_OK);
}

void CompositionDialog::ShowThumbnails(const std::vector<CKyImage*>& pictures)
{
    // Blocks the list's signals until the end of the scope and then restores the earlier state.
    // Whatever follows the selection must therefore be updated by the caller.
    const QSignalBlocker blocker(m_thumbnails);
    // One empty caption is passed for each picture, so both lists have the same length.
    m_thumbnails->RebuildImage(pictures, std::vector<std::wstring>(pictures.size()));
}

void CompositionDialog::SelectThumbnail(int index)
{
    const QSignalBlocker blocker(m_thumbnails);
    m_thumbnails->setCurrentRow(index);
}

void CompositionDialog::RemoveThumbnail(int index)
{
    const QSignalBlocker blocker(m_thumbnails);
    m_thumbnails->RemoveImage(index);
}
