/*
 * Moves the link's settings between the registry key and the fields, and hands the FTP password to
 * the Secret Service. The text in ftpPasswordValue steers this: PasswordKind classifies it,
 * LogOnPassword turns it into a password or a request to ask, and KeepPassword stores a new
 * password and sets the marker. KeepPassword changes only the field, so Write must follow for the
 * marker to last. Address, port and user must be final before KeepPassword runs, because they
 * identify the stored item.
 */
#include "Engine/Link/MesLinkSettings.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Secret/KySecretStore.h"
#include "Platform/Text/KyText.h"

#include <memory>
#include <regex>

namespace {

// Read and Write share these names; changing one would leave values saved under the old name
// unread.
constexpr const wchar_t* kValueServerAddress = L"IP";
constexpr const wchar_t* kValueServerPort = L"PORT";
constexpr const wchar_t* kValueFtpAddress = L"FTP IP";
constexpr const wchar_t* kValueFtpPort = L"FTP PORT";
constexpr const wchar_t* kValueFtpUser = L"FTP ID";
constexpr const wchar_t* kValueFtpPassword = L"FTP PWD";
constexpr const wchar_t* kValueFtpFolder = L"FTP DIR";
constexpr const wchar_t* kValueType = L"Type";

// The item's attributes; none for texts that have no UTF-8 form.
std::optional<KySecret::Attributes> PasswordAttributes(const MesLinkSettings& settings)
{
    // Storing, looking up and clearing all build their attributes here, since an item is found
    // again only under the same three texts.
    try {
        return KySecret::Attributes{{"server", KyText::ToUtf8(settings.ftpAddress)},
                                    {"port", std::to_string(settings.ftpPort)},
                                    {"user", KyText::ToUtf8(settings.ftpUser)}};
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

// Compares the fields that PasswordAttributes uses; a field added there must be added here too, or
// KeepPassword would mistake two items for one.
bool SamePasswordItem(const MesLinkSettings& a, const MesLinkSettings& b)
{
    return a.ftpAddress == b.ftpAddress && a.ftpPort == b.ftpPort && a.ftpUser == b.ftpUser;
}

void ReadPort(const CKyRegistryKey& key, const wchar_t* name, int& port)
{
    // The range is tested before the cast to int, so a value such as 4294967295 is refused and
    // does not turn into a negative port. A refused or missing value leaves the port as it was.
    if (const std::optional<uint32_t> value = key.ReadInt(name); value && MesLinkSettings::IsPort(*value))
        port = static_cast<int>(*value);
}

void ReadText(const CKyRegistryKey& key, const wchar_t* name, std::wstring& text)
{
    if (std::optional<std::wstring> value = key.ReadString(name))
        text = std::move(*value);
}

} // namespace

std::wstring MesLinkSettings::RegistryKeyPath()
{
    CEngineApplicationManager* application = EngineApplicationManager();
    return L"SOFTWARE\\" + application->GetCompanyName() + L"\\" + application->GetSolutionName() + L"\\" + kSubKey;
}

bool MesLinkSettings::Read()
{
    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(RegistryKeyPath(), false);
    if (!key)
        return false;
    // Each value is read on its own, so a key that holds only some of them leaves the other fields
    // untouched.
    ReadText(*key, kValueServerAddress, serverAddress);
    ReadPort(*key, kValueServerPort, serverPort);
    ReadText(*key, kValueFtpAddress, ftpAddress);
    ReadPort(*key, kValueFtpPort, ftpPort);
    ReadText(*key, kValueFtpUser, ftpUser);
    ReadText(*key, kValueFtpPassword, ftpPasswordValue);
    ReadText(*key, kValueFtpFolder, ftpFolder);
    if (const std::optional<uint32_t> value = key->ReadInt(kValueType);
        value && (*value == kFirstInspection || *value == kSecondInspection))
        type = static_cast<int>(*value);
    return true;
}

// A clear-text password is written as the ask marker while the field itself keeps the text, so a
// caller that wants the password kept runs KeepPassword first.
bool MesLinkSettings::Write() const
{
    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(RegistryKeyPath(), true);
    if (!key)
        return false;
    // A clear-text password never goes back to the file.
    const std::wstring passwordValue =
        PasswordKind() == Password::ClearText ? std::wstring(kAskPasswordMarker) : ftpPasswordValue;
    // Each call below stands before "&& written", so one failed value does not stop the rest from
    // being written. With the operands swapped, the first failure would skip all later values.
    bool written = key->WriteString(kValueServerAddress, serverAddress);
    written = key->WriteInt(kValueServerPort, static_cast<uint32_t>(serverPort)) && written;
    written = key->WriteString(kValueFtpAddress, ftpAddress) && written;
    written = key->WriteInt(kValueFtpPort, static_cast<uint32_t>(ftpPort)) && written;
    written = key->WriteString(kValueFtpUser, ftpUser) && written;
    written = key->WriteString(kValueFtpPassword, passwordValue) && written;
    written = key->WriteString(kValueFtpFolder, ftpFolder) && written;
    written = key->WriteInt(kValueType, static_cast<uint32_t>(type)) && written;
    return written;
}

bool MesLinkSettings::IsIPv4Address(const std::wstring& address)
{
    // First part 1 to 255, the others 0 to 255; no leading zeros.
    static const std::wregex pattern(LR"(^(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9][0-9]|[1-9]))"
                                     LR"((\.(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9][0-9]|[0-9])){3}$)");
    return std::regex_match(address, pattern);
}

MesLinkSettings::Password MesLinkSettings::PasswordKind() const
{
    if (ftpPasswordValue == kNoPasswordMarker)
        return Password::None;
    if (ftpPasswordValue == kStoredPasswordMarker)
        return Password::Stored;
    if (ftpPasswordValue == kAskPasswordMarker)
        return Password::Ask;
    return Password::ClearText;
}

std::optional<std::wstring> MesLinkSettings::LogOnPassword() const
{
    switch (PasswordKind()) {
    case Password::None:
        // An empty text is a real answer here, unlike no value, which means ask; callers must test
        // for the value and not for emptiness.
        return std::wstring();
    case Password::ClearText:
        return ftpPasswordValue;
    case Password::Ask:
        return std::nullopt;
    case Password::Stored:
        break;
    }
    const std::optional<KySecret::Attributes> attributes = PasswordAttributes(*this);
    if (!attributes)
        return std::nullopt;
    try {
        KySecret::LookupResult found = KySecret::Lookup(kSecretSchema, *attributes);
        // A missing item and a service that cannot be used end alike: the password has to be asked
        // for.
        if (found.status != KySecret::Status::Done)
            return std::nullopt;
        std::wstring password = KyText::FromUtf8(found.secret);
        found.secret.assign(found.secret.size(), '\0');
        return password;
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

bool MesLinkSettings::KeepPassword(const std::wstring& password, const MesLinkSettings& previous)
{
    // Stays true for an empty password, which needs no service and so cannot fail.
    bool usable = true;
    if (!password.empty()) {
        const std::optional<KySecret::Attributes> attributes = PasswordAttributes(*this);
        std::string secret;
        // A failed conversion only clears the flag instead of returning, so the marker is still
        // set and the previous item is still dealt with below.
        try {
            secret = KyText::ToUtf8(password);
        } catch (const KyText::ConversionError&) {
            usable = false;
        }
        if (usable && attributes) {
            const std::string label = "MES FTP password of " + attributes->at("user") + " on " +
                                      attributes->at("server") + ":" + attributes->at("port");
            usable = KySecret::Store(kSecretSchema, *attributes, label, secret) == KySecret::Status::Done;
        } else {
            usable = false;
        }
        secret.assign(secret.size(), '\0');
        // The marker follows the result of the store, so it says stored only after the service has
        // taken the password.
        ftpPasswordValue = usable ? kStoredPasswordMarker : kAskPasswordMarker;
    } else {
        ftpPasswordValue = kNoPasswordMarker;
    }
    const bool previousStored = previous.PasswordKind() == Password::Stored;
    // When both settings name the same item, the store above has already put the new password
    // there, and clearing it would lose that password. Moving from port 21 to 2121 makes two
    // items, so the one for port 21 is cleared. It is also cleared when the new password is empty
    // or could not be stored.
    const bool replaced = SamePasswordItem(*this, previous) && ftpPasswordValue == kStoredPasswordMarker;
    if (previousStored && !replaced) {
        if (const std::optional<KySecret::Attributes> attributes = PasswordAttributes(previous))
            KySecret::Clear(kSecretSchema, *attributes);
    }
    return usable;
}
