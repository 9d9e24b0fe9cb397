#pragma once
// CEngineFTPClient: the engine's FTP client: log on to a server, upload files
// in binary type over the same control connection, log off. Copies share one
// connection (the last copy to go logs off); every call blocks its thread
// until the server answers or a time-out of 10 s (connection, each reply, a
// transfer slower than 1 KiB/s) has passed. Plain FTP, passive mode.
// Failures come back as 0; the reason is never shown here.

#include "Engine/Foundation/EngineExport.h"

#include <memory>

class ENGINE_API CEngineFTPClient
{
public:
    CEngineFTPClient();
    CEngineFTPClient(const CEngineFTPClient&) = default;
    CEngineFTPClient& operator=(const CEngineFTPClient&) = default;
    virtual ~CEngineFTPClient();

    // Logs on (a log-on still open is ended first); 1 when the server accepted
    // it, 0 when it refused, did not answer in time, or an argument is refused
    // (no host, port outside 1 to 65535, control characters).
    int Connect(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password);

    // Stores the local file under the remote name, an absolute path on the
    // server whose folders must exist; 1 on success, 0 without a log-on, for
    // a local file that cannot be read, a remote name with control characters
    // or without a file part, or a failed transfer.
    int UploadFile(const wchar_t* localFile, const wchar_t* remoteFile);

    // Sends QUIT and ends the log-on; 0 when no log-on was open, else 1.
    int Disconnect();

private:
    struct Shared;
    std::shared_ptr<Shared> m_client;
};
