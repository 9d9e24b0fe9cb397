#pragma once
// KyFtp::Session: one FTP log-on on libcurl, in place of the FTP client kit.
// LogOn opens the control connection and logs on with a request without body
// on the root folder; the connection stays open, and Upload stores files over
// it in binary type and passive mode; LogOff sends QUIT. Plain FTP only: no
// TLS, no other protocol, no proxy, no redirection.
//
// Remote names are absolute paths ("/reports/a.xlsx"; a name without a
// leading "/" is taken from the root too). Folders are never created. Every
// wait is bounded by the time-outs below; a session is used by one thread at
// a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace KyFtp {

struct Timeouts
{
    long connectSeconds = 10; // TCP connection of the control and data links
    long replySeconds = 10;   // each reply of the server, the greeting among them
    long lowSpeedBytesPerSecond = 1024;
    long lowSpeedSeconds = 10; // a transfer slower than the above for this long fails
};

class Session
{
public:
    explicit Session(const Timeouts& timeouts = {});
    ~Session(); // logs off when logged on
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Logs on to host:port (a host name or an IPv4 or IPv6 address, port 1 to
    // 65535); a log-on still open is ended first. False when an argument is
    // refused (control characters, bad port), the server cannot be reached,
    // does not answer in time or refuses the log-on.
    bool LogOn(std::string_view host, int port, std::string_view user, std::string_view password);

    // Sends the local file, read as bytes, to the remote path of the log-on.
    // False without a log-on, for a refused remote name, a local file that
    // cannot be read, or a failed or stalled transfer.
    bool Upload(const std::filesystem::path& localFile, std::string_view remoteName);

    // Sends QUIT and closes the connection; false when no log-on was open.
    bool LogOff();

    bool IsLoggedOn() const { return m_loggedOn; }

    // The URL path (after the authority) that names a remote file absolutely:
    // "%2F" first, then each part of the name escaped, joined by "/". Empty
    // parts ("//") are skipped. No value for a name with a control character
    // or without a file part.
    static std::optional<std::string> RemoteUrlPath(std::string_view remoteName);

private:
    struct Handle;
    bool Perform();
    void Close();

    Timeouts m_timeouts;
    std::unique_ptr<Handle> m_handle;
    std::string m_origin; // "ftp://host:port"
    bool m_loggedOn = false;
};

} // namespace KyFtp
