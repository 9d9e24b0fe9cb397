/*
 * Lets the operator edit the slide-show list in a small dialog. The constructor builds the widgets
 * and fills the list from the settings, and OnSave writes the list back as a whole; in between,
 * changes live in the list widget alone, so cancelling needs no undo.
 */
#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulatorSetup.h"

#include "Optiren/DeviceSource/Emulator/CustomEditListBox.h"
#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"
#include "Optiren/OptirenResource.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

// 259 x 200 dialog units in pixels of the default dialog font.
constexpr int kDialogWidth = 389;
// A vertical dialog unit is an eighth of the font height, so 200 units at 13 pixels are 200 * 13 /
// 8 = 325.
constexpr int kDialogHeight = 325;

} // namespace

CVideoDeviceEmulatorSetup::CVideoDeviceEmulatorSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CVideoDeviceEmulatorSetup"));
    setWindowTitle(OptirenResource::Text(L"dlg3003"));

    // The text keys spell out the dialog and control ids of the header, here 3003 and 3017, and
    // must change together with them.
    m_imageList = new CCustomEditListBox(this);
    m_imageList->setObjectName(QStringLiteral("ImageList"));
    m_imageList->SetCaption(OptirenResource::Text(L"dlg3003.3017"));
    m_saveButton = new QPushButton(OptirenResource::Text(L"dlg3003.1"), this);
    m_saveButton->setObjectName(QStringLiteral("SaveButton"));
    m_saveButton->setDefault(true);
    m_cancelButton = new QPushButton(OptirenResource::Text(L"dlg3003.2"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    // The list grows with the dialog; the buttons keep to the lower right corner.
    auto* layout = new QGridLayout(this);
    // The list spans all three columns. Column 0 of the button row is empty and takes the spare
    // width.
    layout->addWidget(m_imageList, 0, 0, 1, 3);
    layout->addWidget(m_saveButton, 1, 1);
    layout->addWidget(m_cancelButton, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);
    resize(kDialogWidth, kDialogHeight);

    connect(m_saveButton, &QPushButton::clicked, this, &CVideoDeviceEmulatorSetup::OnSave);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    LoadImageList();
}

// Empty entries are left out, so the next save numbers the remaining ones without gaps.
void CVideoDeviceEmulatorSetup::LoadImageList()
{
    const auto images = VideoEmulatorSettings::ReadImageList();
    if (!images)
        return;
    for (const std::wstring& image : *images) {
        if (!image.empty())
            m_imageList->AddItem(QString::fromStdWString(image));
    }
}

// Entries are stored in their shown order; an empty list is stored as a list of no images.
void CVideoDeviceEmulatorSetup::OnSave()
{
    std::vector<std::wstring> images;
    for (const QString& item : m_imageList->GetItems())
        images.push_back(item.toStdWString());
    // Settings errors are not reported; the dialog closes either way.
    VideoEmulatorSettings::WriteImageList(images);
    accept();
}
