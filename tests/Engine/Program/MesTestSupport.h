#pragma once
// Shared pieces of the MES link tests: the engine's names, the stored link
// settings and their file, and each test's own session bus (none by default,
// so that no test reaches the user's keyring).

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Program/MesLinkSettings.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Platform/Secret/SecretServiceSession.h"
#include "tests/Support/TestSupport.h"

#include <QStandardPaths>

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

} // namespace MesTest
