#pragma once
// CVideoDeviceEmulatorSetup: the emulator's setup dialog. It edits the
// slide-show list; "save" stores it in the emulator's settings and closes,
// "cancel" closes without storing.

#include "Optiren/OptirenExport.h"

#include <QDialog>

class CCustomEditListBox;
class QPushButton;

class OPTIREN_API CVideoDeviceEmulatorSetup : public QDialog
{
    Q_OBJECT

public:
    // Dialog and control ids of the dialog's texts in the language library.
    static constexpr int kDialogId = 3003;
    static constexpr int kImageListId = 3017;

    explicit CVideoDeviceEmulatorSetup(QWidget* parent = nullptr);

    CCustomEditListBox* ImageList() const { return m_imageList; }
    QPushButton* SaveButton() const { return m_saveButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

public slots:
    void OnSave();

private:
    void LoadImageList();

    CCustomEditListBox* m_imageList = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
