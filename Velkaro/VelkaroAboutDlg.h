#pragma once
// CVelkaroAboutDlg: the About box: the program icon, its name and version,
// and an OK button.

#include <QDialog>

class CVelkaroAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CVelkaroAboutDlg(QWidget* parent = nullptr);
};
