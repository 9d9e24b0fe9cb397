#pragma once
// MesLinkSettings: the settings of the MES link, kept under the engine's
// registry key "SturvoPandrMes": the MES (YORN) server, the FTP server that
// receives the reports, and the inspection stage. The settings dialog writes
// them and the link dialog reads them each time they change.
//
// The FTP password never goes to the settings file: it is kept in the Secret
// Service's default collection under the FTP address, port and user (so it is
// never handed to another server), and "FTP PWD" holds only a marker saying
// that there is no password, that it is stored, or that it must be asked for
// at each upload (no usable Secret Service). Any other value of "FTP PWD" was
// written in clear text by an earlier version: it is used as the password and
// moved to the Secret Service the next time the settings are written.

#include "Engine/Foundation/EngineExport.h"

#include <optional>
#include <string>

class ENGINE_API MesLinkSettings
{
public:
    static constexpr const wchar_t* kSubKey = L"SturvoPandrMes";
    // An unset link reaches nothing.
    static constexpr const wchar_t* kDefaultAddress = L"127.0.0.1";
    static constexpr int kDefaultServerPort = 10000;
    static constexpr int kDefaultFtpPort = 21;
    static constexpr const wchar_t* kDefaultFtpUser = L"anonymous";
    static constexpr const wchar_t* kDefaultFtpFolder = L"/";
    static constexpr int kLeastPort = 1;
    static constexpr int kGreatestPort = 65535;

    // Inspection stages ("Type").
    static constexpr int kFirstInspection = 0;  // bare wafer: batch queries
    static constexpr int kSecondInspection = 1; // after sawing: wafer checks

    // Markers of "FTP PWD".
    static constexpr const wchar_t* kNoPasswordMarker = L"";
    static constexpr const wchar_t* kStoredPasswordMarker = L"<secret-service>";
    static constexpr const wchar_t* kAskPasswordMarker = L"<ask>";

    // Schema of the password's item in the Secret Service.
    static constexpr const char* kSecretSchema = "org.corvane.Engine.MesFtpPassword";

    enum class Password
    {
        None,      // log on with an empty password
        Stored,    // in the Secret Service
        Ask,       // asked for at each upload
        ClearText, // written by an earlier version; moved on the next write
    };

    std::wstring serverAddress = kDefaultAddress;
    int serverPort = kDefaultServerPort;
    std::wstring ftpAddress = kDefaultAddress;
    int ftpPort = kDefaultFtpPort;
    std::wstring ftpUser = kDefaultFtpUser;
    std::wstring ftpPasswordValue; // the value of "FTP PWD" as stored
    std::wstring ftpFolder = kDefaultFtpFolder;
    int type = kFirstInspection;

    // "SOFTWARE\<company>\<solution>\SturvoPandrMes" of the application manager.
    static std::wstring RegistryKeyPath();

    // Every value present replaces its field; ports outside 1 to 65535 and
    // stages other than 0 and 1 read as the defaults. False when the key is
    // missing (the fields stay as they were).
    bool Read();
    // Writes all eight values, creating the key; false when it cannot.
    bool Write() const;

    // The dotted IPv4 form the link accepts: four decimal parts 0 to 255
    // without leading zeros, the first not 0 ("10.0.0.1", not "010.0.0.1",
    // which a resolver reads as octal).
    static bool IsIPv4Address(const std::wstring& address);
    static bool IsPort(long long port) { return port >= kLeastPort && port <= kGreatestPort; }

    Password PasswordKind() const;

    // The password to log on to the FTP server with: empty for none, the
    // clear text of an earlier version, or the one in the Secret Service; no
    // value when it must be asked for (also when the Secret Service holds
    // none for this address, port and user, or cannot be used).
    std::optional<std::wstring> LogOnPassword() const;

    // Puts a new password where it belongs and sets the marker: an empty one
    // is none; any other goes to the Secret Service under this address, port
    // and user. A password kept for the previous address, port or user (or
    // no longer wanted) is removed from the service. False when the Secret
    // Service cannot be used: then nothing is kept and the marker says ask.
    bool KeepPassword(const std::wstring& password, const MesLinkSettings& previous);
};
