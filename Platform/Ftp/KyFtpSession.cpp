/*
 * Keeps one libcurl easy handle per session and reuses it, so that the connection opened by LogOn
 * can serve the later uploads. LogOn checks its arguments, builds the origin, sets the options
 * that stay for the life of the handle and makes the first request; Upload then changes only the
 * URL and the transfer options. Upload needs a successful LogOn before it, since it works with the
 * handle and origin left there. Close brings back the logged-off state for LogOn, LogOff and the
 * destructor.
 */
#include "Platform/Ftp/KyFtpSession.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <system_error>

namespace KyFtp {

namespace {

void InitialiseCurlOnce()
{
    // Sessions may be built on several threads at once; call_once makes the later ones wait until
    // the global set-up has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasControlCharacter(std::string_view text)
{
    // Unsigned bytes keep UTF-8 text above 0x7F from counting as negative and so as below 0x20. A
    // CR or LF would end an FTP command early, and a zero byte would cut text passed as a C
    // string.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// Percent-escapes everything but the unreserved characters of a URL.
std::string Escape(std::string_view part)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Each byte is escaped by itself: a space gives "%20", and the UTF-8 bytes C3 A9 give
    // "%C3%A9". The unsigned type keeps c >> 4 a valid index into kHex.
    for (const unsigned char c : part) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0F];
        }
    }
    return escaped;
}

// "ftp://host:port" through curl's own URL parser, so that the host cannot
// bring a path, user or query of its own.
std::optional<std::string> Origin(std::string_view host, int port)
{
    if (host.empty() || HasControlCharacter(host) || port < 1 || port > 65535)
        return std::nullopt;
    std::string hostPart(host);
    // A bare IPv6 address needs brackets in a URL, or its colons would be confused with the one
    // before the port: "::1" becomes "[::1]".
    if (hostPart.find(':') != std::string::npos && hostPart.front() != '[')
        hostPart = "[" + hostPart + "]";
    CURLU* url = curl_url();
    if (!url)
        return std::nullopt;
    std::optional<std::string> origin;
    const std::string portText = std::to_string(port);
    if (curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_HOST, hostPart.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_PORT, portText.c_str(), 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
            std::string whole(text);
            curl_free(text);
            // The parser gives "ftp://host:port/".
            if (!whole.empty() && whole.back() == '/')
                whole.pop_back();
            if (whole.find_first_of("@?#", 6) == std::string::npos)
                origin = whole;
        }
    }
    curl_url_cleanup(url);
    return origin;
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* stream)
{
    FILE* file = static_cast<FILE*>(stream);
    const size_t read = std::fread(buffer, size, count, file);
    // Zero alone means end of file to libcurl, so a read error is told apart from it by aborting
    // the transfer.
    if (read == 0 && std::ferror(file))
        return CURL_READFUNC_ABORT;
    return read;
}

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

struct Session::Handle
{
    CURL* curl = nullptr;
    ~Handle()
    {
        // Closing the cached control connection sends QUIT.
        if (curl)
            curl_easy_cleanup(curl);
    }
};

Session::Session(const Timeouts& timeouts) : m_timeouts(timeouts)
{
    InitialiseCurlOnce();
}

Session::~Session()
{
    Close();
}

std::optional<std::string> Session::RemoteUrlPath(std::string_view remoteName)
{
    if (HasControlCharacter(remoteName))
        return std::nullopt;
    std::string path = "%2F";
    bool first = true;
    std::string_view last;
    size_t start = 0;
    // The loop runs once more when start equals the size, so "reports/" ends with an empty last
    // part and is refused, as are "" and "/". "/reports/a b.xlsx" gives "%2Freports/a%20b.xlsx".
    while (start <= remoteName.size()) {
        size_t end = remoteName.find('/', start);
        if (end == std::string_view::npos)
            end = remoteName.size();
        const std::string_view part = remoteName.substr(start, end - start);
        if (!part.empty()) {
            // The first part joins the escaped root, so the server is asked for
            // "/part" whatever folder the log-on started in.
            if (!first)
                path += '/';
            path += Escape(part);
            first = false;
        }
        last = part;
        start = end + 1;
    }
    if (first || last.empty())
        return std::nullopt;
    return path;
}

bool Session::LogOn(std::string_view host, int port, std::string_view user, std::string_view password)
{
    // The old log-on ends even when the new arguments are then refused.
    Close();
    const std::optional<std::string> origin = Origin(host, port);
    if (!origin || HasControlCharacter(user) || HasControlCharacter(password))
        return false;
    auto handle = std::make_unique<Handle>();
    handle->curl = curl_easy_init();
    if (!handle->curl)
        return false;
    CURL* curl = handle->curl;
    // libcurl wants terminated strings, which a string_view does not promise. It copies them, so
    // these locals may go when LogOn returns.
    const std::string userText(user);
    const std::string passwordText(password);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy from the environment: the log-on goes to the server named.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_USERNAME, userText.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, passwordText.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_timeouts.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeouts.replySeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_timeouts.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_timeouts.lowSpeedSeconds);
    // Passive mode, data to the address of the control connection only.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));

    const std::string rootUrl = *origin + "/";
    curl_easy_setopt(curl, CURLOPT_URL, rootUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // Perform works on m_handle, so the handle moves there before the request; curl still points
    // to the same easy handle.
    m_handle = std::move(handle);
    if (!Perform()) {
        // A refused log-on leaves nothing open that QUIT should end.
        m_handle.reset();
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    m_origin = *origin;
    m_loggedOn = true;
    return true;
}

bool Session::Upload(const std::filesystem::path& localFile, std::string_view remoteName)
{
    if (!m_loggedOn || !m_handle)
        return false;
    const std::optional<std::string> path = RemoteUrlPath(remoteName);
    if (!path)
        return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(localFile, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(localFile, error);
    if (error)
        return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(localFile.c_str(), "rb"));
    if (!file)
        return false;

    CURL* curl = m_handle->curl;
    const std::string url = m_origin + "/" + *path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadFromFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, file.get());
    // The announced size lets libcurl fail the transfer when the file ends early.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    const bool done = Perform();
    // The file closes on return while the handle lives on, so the handle must not keep its
    // pointer. A failed upload leaves the session logged on, and libcurl connects again on the
    // next request if the connection was lost.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    return done;
}

bool Session::LogOff()
{
    if (!m_loggedOn)
        return false;
    Close();
    return true;
}

bool Session::Perform()
{
    // The caller must have set m_handle; the call blocks until the request ends or times out.
    return curl_easy_perform(m_handle->curl) == CURLE_OK;
}

void Session::Close()
{
    // Destroying the handle ends the connection; on a session already closed these steps change
    // nothing.
    m_handle.reset();
    m_origin.clear();
    m_loggedOn = false;
}

} // namespace KyFtp
