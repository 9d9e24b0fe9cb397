/*
 * Turns wide-character calls into UTF-8 calls on a KyFtp session, and the outcomes into 1 or 0.
 * Connect and UploadFile convert their arguments before taking the lock. Each call then holds the
 * shared lock for the whole session operation, so copies used on several threads take turns on the
 * one connection.
 */
#include "Engine/Link/EngineFTPClient.h"

#include "Platform/Ftp/KyFtpSession.h"
#include "Platform/Text/KyText.h"

#include <mutex>
#include <optional>
#include <string>

struct CEngineFTPClient::Shared
{
    std::mutex lock;
    KyFtp::Session session;
};

namespace {

std::optional<std::string> Utf8(const wchar_t* text)
{
    if (!text)
        return std::nullopt;
    try {
        return KyText::ToUtf8(text);
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

CEngineFTPClient::CEngineFTPClient() : m_client(std::make_shared<Shared>())
{
}

CEngineFTPClient::~CEngineFTPClient() = default;

int CEngineFTPClient::Connect(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password)
{
    const std::optional<std::string> hostText = Utf8(host);
    const std::optional<std::string> userText = Utf8(user);
    const std::optional<std::string> passwordText = Utf8(password ? password : L"");
    std::lock_guard lock(m_client->lock);
    // A missing or unconvertible argument still ends an open log-on, so a later upload cannot go
    // to the earlier server. A null password counts as an empty one; a null host or user is
    // refused.
    if (!hostText || !userText || !passwordText) {
        m_client->session.LogOff();
        return 0;
    }
    return m_client->session.LogOn(*hostText, port, *userText, *passwordText) ? 1 : 0;
}

int CEngineFTPClient::UploadFile(const wchar_t* localFile, const wchar_t* remoteFile)
{
    const std::optional<std::string> local = Utf8(localFile);
    const std::optional<std::string> remote = Utf8(remoteFile);
    if (!local || !remote)
        return 0;
    std::lock_guard lock(m_client->lock);
    return m_client->session.Upload(*local, *remote) ? 1 : 0;
}

int CEngineFTPClient::Disconnect()
{
    std::lock_guard lock(m_client->lock);
    return m_client->session.LogOff() ? 1 : 0;
}
