/*
 * Lays out the icon beside the text with the OK button below, taking the strings from
 * VelkaroResource and closing through QDialog::accept.
 */
#include "Velkaro/VelkaroAboutDlg.h"

#include "Velkaro/VelkaroResource.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CVelkaroAboutDlg::CVelkaroAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(VelkaroResource::Text(L"dlg100"));
    const QIcon icon(VelkaroResource::PicturePath(VelkaroResource::kIconProgram));
    setWindowIcon(icon);

    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    auto* text = new QLabel(VelkaroResource::Text(L"dlg100.1001"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(VelkaroResource::Text(L"dlg100.1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Comes last because sizeHint is worked out from the finished layout; called earlier it would
    // fix the box at a size that ignores its contents.
    setFixedSize(sizeHint());
}
