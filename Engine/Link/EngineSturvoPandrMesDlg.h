#pragma once
// CEngineSturvoPandrMesDlg: the modeless window through which an operator asks
// the customer's MES (YORN) server which wafers belong to a batch (first
// inspection) or whether a wafer may be inspected (second inspection), and
// then uploads the report workbook of one wafer to the customer's FTP server.
// The host creates it with new and opens it with CreateModaless; the window
// ignores close requests and lives until the host calls DestroyWindow, after
// which the object deletes itself.
//
// The TCP client's callbacks run on its I/O thread; they only post a queued
// call to this window, and the replies, the controls and the message boxes
// are handled on the UI thread. A reply that has not completed 10 s after its
// query closes the link. The upload blocks the UI thread behind a progress
// window, within the FTP client's time-outs.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Link/EngineAsioTcpClient.h"
#include "Engine/Link/EngineFTPClient.h"
#include "Engine/Link/MesLinkSettings.h"

#include <QDateTime>
#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QTimer;

class ENGINE_API CEngineSturvoPandrMesDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8160;
    static constexpr int kConfigureCommand = 16;
    static constexpr std::chrono::seconds kReplyTime{10};

    // String ids.
    static constexpr int kStringConfigure = 8256;
    static constexpr int kStringServerUnreachable = 8257;
    static constexpr int kStringSendFailed = 8258;
    static constexpr int kStringReceiveFailed = 8259;
    static constexpr int kStringWrongAddress = 8260;
    static constexpr int kStringNoReport = 8261;
    static constexpr int kStringUploadFailed = 8262;
    static constexpr int kStringLogOnFailed = 8263;
    static constexpr int kStringUploading = 8264;
    static constexpr int kIcon = 8162;

    // Fills a path with the full name of the workbook it wrote; leaves it
    // empty when it wrote none.
    using GenerateReportCallBack = std::function<void(std::wstring& path)>;

    explicit CEngineSturvoPandrMesDlg(QWidget* parent = nullptr);
    ~CEngineSturvoPandrMesDlg() override;

    // Shows the window, modeless, over the parent; 1.
    int CreateModaless(QWidget* parent);
    // Closes the link and the window; the object is deleted once control
    // returns to the event loop.
    void DestroyWindow();

    void SetGenerateReportCallBack(GenerateReportCallBack callback);
    // The local time the remote report names are made of; the clock by default.
    void SetLocalTimeCallBack(std::function<QDateTime()> callback);

    // The stored settings, read again after the settings dialog.
    void ReadProp();

protected:
    virtual void OnInitDialog();
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override {}
    void accept() override {}

    // The command of the window's menu; kConfigureCommand runs the settings.
    virtual void OnSysCommand(uint32_t command);
    void OnBnClickedButtonSearch();
    void OnBnClickedButtonSend();
    void OnLbnSelchangeListWafer();
    void OnDestroy();
    // On the UI thread, for the callbacks of the I/O thread: every complete
    // reply, and a link error with whether the link was still up when it came.
    void OnYornServerReadCallBack();
    void OnYornServerErrorCallBack(int code, bool wasConnected);

private:
    void ShowMessage(int stringId);
    void ApplyStage();
    void HandleReply(const std::string& bytes);
    void HandleWaferList(std::wstring text);
    void HandleCheckResult(std::wstring text);
    void OnReplyTimeout();
    // The report's remote name for the current edits, or none when a part of
    // it is not a plain name.
    std::optional<std::wstring> RemoteReportName() const;
    std::optional<std::wstring> AskPassword();
    void ShowProgress();
    void CloseProgress();

    MesLinkSettings m_settings;
    std::unique_ptr<CEngineAsioTcpClient> m_tcp;
    CEngineFTPClient m_ftp;
    std::vector<std::wstring> m_wafers;
    GenerateReportCallBack m_generateReport;
    std::function<QDateTime()> m_localTime;
    QProgressDialog* m_progress = nullptr;
    QTimer* m_replyTimer = nullptr;
    // Set while a call to OnYornServerReadCallBack is queued, so a flood of
    // reads queues one call at a time.
    std::atomic<bool> m_readQueued{false};
    bool m_initialised = false;
    bool m_destroyed = false;

    QLabel* m_barcodeLabel = nullptr;
    QLineEdit* m_barcodeEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QGroupBox* m_waferGroup = nullptr;
    QListWidget* m_waferList = nullptr;
    QLineEdit* m_waferEdit = nullptr;
    QLineEdit* m_sequenceEdit = nullptr;
    QPushButton* m_uploadButton = nullptr;
};
