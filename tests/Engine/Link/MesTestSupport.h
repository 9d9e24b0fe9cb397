#pragma once
// Shared pieces of the MES link tests: the engine's names, the stored link
// settings and their file, and each test's own session bus (none by default,
// so that no test reaches the user's keyring).

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Link/EngineSturvoPandrMesDlg.h"
#include "Engine/Link/MesLinkSettings.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Platform/Secret/SecretServiceSession.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace MesTest {

inline void UseEngineNames()
{
    EngineApplicationManager()->SetSolutionName(L"Tolm", L"Corvane");
}

inline std::unique_ptr<CKyRegistryKey> Key(bool create = false)
{
    return CKyRegistryKey::Open(MesLinkSettings::RegistryKeyPath(), create);
}

// The settings file the registry key lives in.
inline std::filesystem::path SettingsFile()
{
    return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()) /
           "Corvane" / "Tolm.conf";
}

inline std::string SettingsFileText()
{
    return std::filesystem::exists(SettingsFile()) ? KyTest::ReadFile(SettingsFile()) : std::string();
}

inline std::wstring StoredText(const wchar_t* name)
{
    const std::unique_ptr<CKyRegistryKey> key = Key();
    if (!key)
        return L"<no key>";
    return key->ReadString(name).value_or(L"<missing>");
}

// secret-tool's view of the password item of an FTP address, port and user.
inline KyTest::SecretServiceSession::ToolResult LookUpPassword(const std::string& server, int port,
                                                               const std::string& user)
{
    return KyTest::SecretServiceSession::SecretTool({"lookup", "xdg:schema", MesLinkSettings::kSecretSchema, "server",
                                                     QString::fromStdString(server), "port", QString::number(port),
                                                     "user", QString::fromStdString(user)});
}

inline std::wstring Text(int id)
{
    return EngineResourceManager()->GetResourceString(id);
}

// The texts of the message boxes shown so far.
inline std::vector<std::wstring> BoxTexts()
{
    std::vector<std::wstring> texts;
    for (const KyUi::MessageBoxRequest& box : KyTest::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

// The link dialog over stored settings, with its controls; destroyed as a
// host destroys it.
class MesDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UseEngineNames();
        KyTest::UseMissingSessionBus();
        KyTest::ClearMessageBoxes();
    }

    void TearDown() override { Close(); }

    static void Store(const MesLinkSettings& settings) { ASSERT_TRUE(settings.Write()); }

    void Open()
    {
        dialog = new CEngineSturvoPandrMesDlg();
        dialog->CreateModaless(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        label = dialog->findChild<QLabel*>("8098");
        barcode = dialog->findChild<QLineEdit*>("8099");
        search = dialog->findChild<QPushButton*>("8079");
        group = dialog->findChild<QGroupBox*>("8100");
        list = dialog->findChild<QListWidget*>("8101");
        wafer = dialog->findChild<QLineEdit*>("8102");
        sequence = dialog->findChild<QLineEdit*>("8093");
        upload = dialog->findChild<QPushButton*>("8103");
        ASSERT_TRUE(label && barcode && search && group && list && wafer && sequence && upload);
    }

    // As the host ends the window: the object deletes itself.
    void Close()
    {
        if (!dialog)
            return;
        dialog->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }

    // Types the scanned text and presses Enter in the batch edit.
    void Query(const QString& scanned)
    {
        barcode->setText(scanned);
        barcode->setFocus();
        QTest::keyClick(barcode, Qt::Key_Return);
    }

    QPointer<CEngineSturvoPandrMesDlg> dialog;
    QLabel* label = nullptr;
    QLineEdit* barcode = nullptr;
    QPushButton* search = nullptr;
    QGroupBox* group = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* wafer = nullptr;
    QLineEdit* sequence = nullptr;
    QPushButton* upload = nullptr;
};

} // namespace MesTest
