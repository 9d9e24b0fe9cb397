/*
 * Lists, saves, opens and deletes named camera configurations, one file each in SettingsFolder.
 * OnInitDialog fills the list from the folder; afterwards OnSave and OnDelete change the list only
 * once the file operation has succeeded, so it keeps in step without another scan. OnSave and
 * OnOpen call SaveConfiguration and LoadConfiguration between StopGrab and StartGrab. After a
 * successful open, the pages given to SetRefreshedPages are told to read the camera again.
 */
#include "Optiren/VideoDeviceSettingsPage.h"

#include "Optiren/SourceErrorBox.h"
#include "Optiren/VideoDeviceBase.h"
#include "Platform/Folders/KyFolders.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <system_error>

namespace {

constexpr int kForbiddenNameMessage = 3030;
constexpr int kEmptyNameMessage = 3031;
constexpr int kNameTakenMessage = 3032;
constexpr int kSaveFailedMessage = 3033;
constexpr int kOpenFailedMessage = 3034;

} // namespace

CVideoDeviceSettingsPage::CVideoDeviceSettingsPage(int dialogId, CVideoDeviceBase* device, QWidget* parent) :
    CVideoDevicePropertyPage(dialogId, parent), m_pDevice(device)
{
}

void CVideoDeviceSettingsPage::SetRefreshedPages(std::vector<CVideoDevicePropertyPage*> pages)
{
    // Plain pointers, not owned here: they must stay valid as long as OnOpen can run, which skips
    // null entries.
    m_refreshedPages = std::move(pages);
}

QLineEdit* CVideoDeviceSettingsPage::NameEdit() const
{
    return ControlAs<QLineEdit>(kNameEdit);
}

QListWidget* CVideoDeviceSettingsPage::ConfigurationList() const
{
    return ControlAs<QListWidget>(kConfigurationList);
}

QPushButton* CVideoDeviceSettingsPage::SaveButton() const
{
    return ControlAs<QPushButton>(kSaveButton);
}

QPushButton* CVideoDeviceSettingsPage::OpenButton() const
{
    return ControlAs<QPushButton>(kOpenButton);
}

QPushButton* CVideoDeviceSettingsPage::DeleteButton() const
{
    return ControlAs<QPushButton>(kDeleteButton);
}

void CVideoDeviceSettingsPage::BuildControls()
{
    auto* name = AddControl(kNameEdit, new QLineEdit(this));
    auto* save = AddControl(kSaveButton, new QPushButton(Text(kSaveButton), this));
    auto* list = AddControl(kConfigurationList, new QListWidget(this));
    auto* open = AddControl(kOpenButton, new QPushButton(Text(kOpenButton), this));
    auto* remove = AddControl(kDeleteButton, new QPushButton(Text(kDeleteButton), this));
    for (QPushButton* button : {save, open, remove})
        button->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(Text(QStringLiteral("Name")), this), 0, 0);
    layout->addWidget(name, 1, 0);
    layout->addWidget(save, 1, 1);
    layout->addWidget(new QLabel(Text(QStringLiteral("List")), this), 2, 0);
    layout->addWidget(list, 3, 0, 3, 1);
    layout->addWidget(open, 3, 1);
    layout->addWidget(remove, 4, 1);
    // The list spans rows 3 to 5 while the buttons take rows 3 and 4; giving row 5 the spare
    // height keeps both buttons at the top.
    layout->setRowStretch(5, 1);

    connect(name, &QLineEdit::textChanged, this, &CVideoDeviceSettingsPage::UpdateButtons);
    connect(list, &QListWidget::itemSelectionChanged, this, &CVideoDeviceSettingsPage::UpdateButtons);
    connect(save, &QPushButton::clicked, this, &CVideoDeviceSettingsPage::OnSave);
    connect(open, &QPushButton::clicked, this, &CVideoDeviceSettingsPage::OnOpen);
    connect(remove, &QPushButton::clicked, this, &CVideoDeviceSettingsPage::OnDelete);
}

void CVideoDeviceSettingsPage::OnInitDialog()
{
    ScopedWaitCursor wait;
    const std::wstring folder = SettingsFolder();
    if (folder.empty())
        return;
    std::error_code error;
    std::filesystem::directory_iterator entries;
    try {
        // A missing folder sets error instead of throwing, and the list stays empty; the try is
        // for ToPath, which can throw on conversion.
        entries = std::filesystem::directory_iterator(KyFolders::ToPath(folder), error);
    } catch (const std::exception&) {
        return;
    }
    const std::wstring_view extension = kExtension;
    // In the order the file system gives them.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // An error left by this query does not end the scan, as increment overwrites it before the
        // loop condition is tested again.
        if (entries->is_directory(error))
            continue;
        std::wstring file;
        try {
            file = KyFolders::FromPath(entries->path().filename());
        } catch (const std::exception&) {
            continue;
        }
        // The strict size test passes over a file named by the extension alone, which would give
        // an empty entry.
        if (file.size() > extension.size() && file.ends_with(extension))
            ConfigurationList()->addItem(QString::fromStdWString(file.substr(0, file.size() - extension.size())));
    }
}

std::wstring CVideoDeviceSettingsPage::FileOf(const QString& name)
{
    return KyFolders::Join(SettingsFolder(), name.toStdWString() + kExtension);
}

void CVideoDeviceSettingsPage::OnSave()
{
    // The refusals below return before StopGrab, so a rejected name does not interrupt the camera.
    const QString name = NameEdit()->text();
    if (name.toStdWString().find_first_of(kForbiddenCharacters) != std::wstring::npos) {
        ShowMessage(kForbiddenNameMessage);
        return;
    }
    if (name.isEmpty()) {
        ShowMessage(kEmptyNameMessage);
        return;
    }
    // Exactly: a name in other letter case is another file here.
    if (!ConfigurationList()->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        ShowMessage(kNameTakenMessage);
        return;
    }
    m_pDevice->StopGrab();
    // The folder test comes first because FileOf would otherwise join the name to an empty folder.
    const bool saved = !SettingsFolder().empty() && SaveConfiguration(FileOf(name));
    if (saved)
        ConfigurationList()->addItem(name);
    else
        ShowMessage(kSaveFailedMessage);
    m_pDevice->StartGrab();
}

void CVideoDeviceSettingsPage::OnOpen()
{
    QListWidgetItem* selected = ConfigurationList()->currentItem();
    // An item can be deselected and still be the current one, so both tests are needed.
    if (!selected || !selected->isSelected())
        return;
    m_pDevice->StopGrab();
    if (!SettingsFolder().empty() && LoadConfiguration(FileOf(selected->text()))) {
        for (CVideoDevicePropertyPage* page : m_refreshedPages) {
            // A page not yet shown reads the camera in its own OnInitDialog, so only built pages
            // need the message.
            if (page && page->IsCreated())
                KyUi::SendMessage(page, kRefreshMessage, 0, 0);
        }
    } else {
        ShowMessage(kOpenFailedMessage);
    }
    m_pDevice->StartGrab();
}

void CVideoDeviceSettingsPage::OnDelete()
{
    QListWidgetItem* selected = ConfigurationList()->currentItem();
    if (!selected || !selected->isSelected() || SettingsFolder().empty())
        return;
    std::error_code error;
    try {
        // False without an error means the file was not there; the entry then stays listed, as
        // after a real failure.
        if (!std::filesystem::remove(KyFolders::ToPath(FileOf(selected->text())), error) || error)
            return;
    } catch (const std::exception&) {
        return;
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete ConfigurationList()->takeItem(ConfigurationList()->row(selected));
}

void CVideoDeviceSettingsPage::UpdateButtons()
{
    // Any text enables Save; forbidden characters and taken names are checked in OnSave.
    SaveButton()->setEnabled(!NameEdit()->text().isEmpty());
    const bool selected = !ConfigurationList()->selectedItems().isEmpty();
    OpenButton()->setEnabled(selected);
    DeleteButton()->setEnabled(selected);
}

void CVideoDeviceSettingsPage::ShowMessage(int id)
{
    ShowSourceMessage(m_pDevice ? m_pDevice->GetManager() : nullptr, id);
}
