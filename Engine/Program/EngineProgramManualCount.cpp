/*
 * Supplies the default group, stores the groups and marker shape through the shared archive
 * helper, and lets the operator edit the groups in a dialog.
 */
#include "Engine/Program/EngineProgramManualCount.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Program/EngineProgramManualCountGroupManagementDlg.h"

#include <QApplication>

CEngineProgramManualCount::CEngineProgramManualCount() = default;

CEngineProgramManualCount::~CEngineProgramManualCount() = default;

void CEngineProgramManualCount::DefaultProperty()
{
    const CEngineResourceManager& resources = *EngineResourceManager();
    // Assigning the list replaces every existing group, so pointers or references into the old
    // elements no longer hold.
    m_groups = {CEngineProgramBaseGroupNode(resources.GetResourceString(kDefaultGroupNameString),
                                            resources.GetResourceString(kDefaultGroupDescriptionString),
                                            kDefaultGroupColor, 0.0, 0.0)};
}

int CEngineProgramManualCount::WriteProperty(const wchar_t* name) const
{
    return EngineProgramArchive::Write(name, kDefaultName, *this);
}

int CEngineProgramManualCount::ReadProperty(const wchar_t* name)
{
    // At least one group always exists: a list without one is no list the
    // program wrote.
    return EngineProgramArchive::Read(name, kDefaultName, *this, [](const CEngineProgramManualCount& read) {
        return !read.m_groups.empty();
    });
}

int CEngineProgramManualCount::GroupManagement()
{
    // Widgets need a QApplication; the cast also fails for a plain QCoreApplication, so neither
    // case reaches the dialog.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return kCancelled;
    // The dialog gets the address of the program's own list, not a copy.
    CEngineProgramManualCountGroupManagementDlg dialog(&m_groups, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? kSaved : kCancelled;
}
