/*
 * Runs two operator actions in one window: a barcode query over TCP and the upload of a generated
 * report over FTP. OnBnClickedButtonSearch sends the query; the client's read callback queues
 * OnYornServerReadCallBack, which passes complete replies to HandleReply to fill the wafer list
 * and edit. A reply, an error on a live link and the time-out each enable the search button again.
 * OnBnClickedButtonSend works from the same edits in one blocking pass. m_settings, read on the
 * first show and after the settings dialog, supplies the stage and both servers; the TCP callbacks
 * are installed on that first show.
 */
#include "Engine/Link/EngineSturvoPandrMesDlg.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Link/EngineSturvoPandrMesConfigureDlg.h"
#include "Engine/Link/MesLinkProtocol.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

// Builds a resource key: DialogKey() gives "dlg8160", used for the title, and DialogKey(L"8079")
// gives "dlg8160.8079", the search button's text.
std::wstring DialogKey(const std::wstring& rest = {})
{
    const std::wstring key = L"dlg" + std::to_wstring(CEngineSturvoPandrMesDlg::IDD);
    return rest.empty() ? key : key + L"." + rest;
}

QString Text(const std::wstring& key)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    // Enter belongs to the query, whichever control has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, int id, const std::wstring& cue)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setPlaceholderText(Text(DialogKey(cue)));
    return edit;
}

} // namespace

CEngineSturvoPandrMesDlg::CEngineSturvoPandrMesDlg(QWidget* parent)
    : QDialog(parent), m_tcp(std::make_unique<CEngineAsioTcpClient>()),
      m_localTime([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QString::number(IDD));
    setWindowTitle(Text(DialogKey()));
    setModal(false);
    // No close or maximise command: only the host ends the window.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));

    m_barcodeLabel = new QLabel(this);
    m_barcodeLabel->setObjectName(QStringLiteral("8098"));
    m_barcodeEdit = MakeEdit(this, 8099, L"8099.cue");
    m_searchButton = MakeButton(this, 8079, Text(DialogKey(L"8079")));
    m_waferGroup = new QGroupBox(Text(DialogKey(L"8100")), this);
    m_waferGroup->setObjectName(QStringLiteral("8100"));
    m_waferList = new QListWidget(m_waferGroup);
    m_waferList->setObjectName(QStringLiteral("8101"));
    auto* groupLayout = new QVBoxLayout(m_waferGroup);
    groupLayout->addWidget(m_waferList);
    m_waferEdit = MakeEdit(this, 8102, L"8102.cue");
    m_sequenceEdit = MakeEdit(this, 8093, L"8093.cue");
    m_uploadButton = MakeButton(this, 8103, Text(DialogKey(L"8103")));

    // The batch edit and the list stretch; the buttons keep their size.
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_barcodeLabel, 0, 0);
    layout->addWidget(m_barcodeEdit, 0, 1, 1, 2);
    layout->addWidget(m_searchButton, 0, 3);
    layout->addWidget(m_waferGroup, 1, 0, 1, 4);
    layout->addWidget(m_waferEdit, 2, 0, 1, 4);
    layout->addWidget(m_sequenceEdit, 3, 0, 1, 2);
    layout->addWidget(m_uploadButton, 3, 2, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    connect(m_searchButton, &QPushButton::clicked, this, &CEngineSturvoPandrMesDlg::OnBnClickedButtonSearch);
    connect(m_uploadButton, &QPushButton::clicked, this, &CEngineSturvoPandrMesDlg::OnBnClickedButtonSend);
    connect(m_waferList, &QListWidget::currentRowChanged, this, &CEngineSturvoPandrMesDlg::OnLbnSelchangeListWafer);

    // One timer serves all queries. It fires once, 10,000 ms after its latest start, unless
    // HandleReply or a link error stops it first.
    m_replyTimer = new QTimer(this);
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kReplyTime));
    connect(m_replyTimer, &QTimer::timeout, this, &CEngineSturvoPandrMesDlg::OnReplyTimeout);

    const QImage icon = EngineResourceManager()->GetResourcePicture(kIcon);
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

CEngineSturvoPandrMesDlg::~CEngineSturvoPandrMesDlg()
{
    // The client joins its I/O thread before any part of the window goes.
    m_tcp.reset();
    CloseProgress();
}

int CEngineSturvoPandrMesDlg::CreateModaless(QWidget* parent)
{
    // The flags are passed along because setParent without them resets the window flags, which
    // would embed the dialog in its parent. Changing the parent also hides the window, so show has
    // to follow.
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags() | Qt::Dialog);
    show();
    return 1;
}

void CEngineSturvoPandrMesDlg::DestroyWindow()
{
    // A second call does nothing, so the link is closed and the deletion requested once.
    // deleteLater lets a handler of this window that is still running finish first.
    if (m_destroyed)
        return;
    m_destroyed = true;
    OnDestroy();
    hide();
    deleteLater();
}

void CEngineSturvoPandrMesDlg::SetGenerateReportCallBack(GenerateReportCallBack callback)
{
    m_generateReport = std::move(callback);
}

void CEngineSturvoPandrMesDlg::SetLocalTimeCallBack(std::function<QDateTime()> callback)
{
    // An empty callback brings the system clock back, so m_localTime can be called without a check
    // in RemoteReportName.
    m_localTime = callback ? std::move(callback) : [] { return QDateTime::currentDateTime(); };
}

void CEngineSturvoPandrMesDlg::showEvent(QShowEvent* event)
{
    // The set-up runs once, on the first show and not in the constructor, where a virtual call
    // would not reach an override. Hiding and showing the window again keeps its state and
    // callbacks.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CEngineSturvoPandrMesDlg::OnInitDialog()
{
    ReadProp();
    ApplyStage();
    m_waferGroup->setEnabled(m_settings.type != MesLinkSettings::kSecondInspection);

    // The callbacks come on the I/O thread: they only queue a call here.
    QPointer<CEngineSturvoPandrMesDlg> guard(this);
    m_tcp->setReadEndCallback([this, guard] {
        // exchange returns the earlier value. When it was already true, the call still waiting in
        // the queue will also take the bytes of this read, so no second one is posted.
        if (m_readQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard)
                    guard->OnYornServerReadCallBack();
            },
            Qt::QueuedConnection);
    });
    // The client itself, not the member, which is already empty while the
    // client's destructor waits for a callback still running.
    CEngineAsioTcpClient* client = m_tcp.get();
    m_tcp->setErrorCallback([this, guard, client](int code) {
        // The link's state is taken at the moment of the error. By the time the queued call runs
        // on the UI thread, the link may have been closed or opened anew.
        const bool wasConnected = client->IsConnect() == 1;
        QMetaObject::invokeMethod(
            this,
            [guard, code, wasConnected] {
                if (guard)
                    guard->OnYornServerErrorCallBack(code, wasConnected);
            },
            Qt::QueuedConnection);
    });
}

void CEngineSturvoPandrMesDlg::ReadProp()
{
    // Reading into a fresh object keeps values of an earlier read from lingering in m_settings.
    MesLinkSettings settings;
    settings.Read();
    m_settings = settings;
}

void CEngineSturvoPandrMesDlg::ApplyStage()
{
    // The stage decides what the barcode edit stands for, a batch or a single wafer, and so its
    // label. A single wafer needs no list to choose from.
    const bool second = m_settings.type == MesLinkSettings::kSecondInspection;
    m_barcodeLabel->setText(Text(DialogKey(second ? L"8098.1" : L"8098.0")));
    m_waferList->setEnabled(!second);
}

void CEngineSturvoPandrMesDlg::ShowMessage(int stringId)
{
    KyUi::ShowMessageBox(this, EngineResourceManager()->GetResourceString(stringId), windowTitle().toStdWString(),
                         KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
}

void CEngineSturvoPandrMesDlg::keyPressEvent(QKeyEvent* event)
{
    // Both Enter keys start the query. Escape and Alt+F4 end here, before QDialog can treat them
    // as a wish to close; closeEvent and the empty reject cover the other ways.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnBnClickedButtonSearch();
        return;
    case Qt::Key_Escape:
        return;
    case Qt::Key_F4:
        if (event->modifiers() & Qt::AltModifier)
            return;
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void CEngineSturvoPandrMesDlg::closeEvent(QCloseEvent* event)
{
    // Only the host ends the window.
    event->ignore();
}

void CEngineSturvoPandrMesDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The settings command, which Qt cannot add to the title bar's menu.
    const QString configure = QString::fromStdWString(EngineResourceManager()->GetResourceString(kStringConfigure));
    // Without a text for the command there is no menu. A menu dismissed without a choice returns
    // null, which does not match the action.
    if (configure.isEmpty())
        return;
    QMenu menu(this);
    QAction* action = menu.addAction(configure);
    if (menu.exec(event->globalPos()) == action)
        OnSysCommand(kConfigureCommand);
}

void CEngineSturvoPandrMesDlg::OnSysCommand(uint32_t command)
{
    // The low four bits are ignored, as for Windows system commands: 0x13 masks to 0x10, which is
    // kConfigureCommand, while 0x20 stays 0x20 and is left alone.
    if ((command & 0xFFF0u) != kConfigureCommand)
        return;
    CEngineSturvoPandrMesConfigureDlg settings(this);
    if (settings.DoModal() != KyUi::IDOK)
        return;
    // After OK the stage may be another one, so the wafers found under the earlier settings are
    // dropped before the label and the list are set again.
    ReadProp();
    m_waferList->clear();
    m_wafers.clear();
    ApplyStage();
}

void CEngineSturvoPandrMesDlg::OnBnClickedButtonSearch()
{
    const std::wstring scanned = m_barcodeEdit->text().toStdWString();
    if (scanned.empty()) {
        m_barcodeEdit->setFocus();
        return;
    }
    // The link is opened by the first query and kept for later ones. The address is checked only
    // when a new link is needed.
    if (!m_tcp->IsConnect()) {
        if (!MesLinkSettings::IsIPv4Address(m_settings.serverAddress)) {
            ShowMessage(kStringWrongAddress);
            return;
        }
        const std::string address = KyText::ToUtf8(m_settings.serverAddress);
        const std::string port = std::to_string(m_settings.serverPort);
        if (m_tcp->Connect(address.c_str(), port.c_str()) != 1) {
            ShowMessage(kStringServerUnreachable);
            return;
        }
    }
    const std::wstring query = m_settings.type == MesLinkSettings::kSecondInspection
                                   ? MesLinkProtocol::CheckQuery(scanned)
                                   : MesLinkProtocol::BatchQuery(scanned);
    // The button stays disabled while a reply is awaited. A failed Send enables it right here,
    // since the timer that would otherwise do so has not been started.
    m_searchButton->setEnabled(false);
    if (m_tcp->Send(query.c_str()) != 1) {
        ShowMessage(kStringSendFailed);
        m_searchButton->setEnabled(true);
        return;
    }
    // Starting a running QTimer restarts it, so this query gets the full reply time.
    m_replyTimer->start();
}

void CEngineSturvoPandrMesDlg::OnYornServerReadCallBack()
{
    // The flag is cleared before the bytes are taken. A read that arrives during the loop then
    // queues another call; cleared after the loop, it could leave a reply waiting until the next
    // read.
    m_readQueued = false;
    // One call may find several replies, since reads that came while it was queued posted nothing.
    // The loop ends when no complete reply is left.
    while (std::optional<std::string> reply = m_tcp->takeStringUntil(MesLinkProtocol::kReplyEnd)) {
        HandleReply(*reply);
        // HandleReply closes the link when a reply is not valid UTF-8; what is left of that stream
        // is then not handled.
        if (!m_tcp->IsConnect())
            break;
    }
}

void CEngineSturvoPandrMesDlg::HandleReply(const std::string& bytes)
{
    m_replyTimer->stop();
    std::wstring text;
    try {
        text = KyText::FromUtf8(bytes);
    } catch (const KyText::ConversionError&) {
        // Not text: the link is out of step with the server.
        ShowMessage(kStringReceiveFailed);
        m_tcp->Disconnect();
        m_searchButton->setEnabled(true);
        return;
    }
    const MesLinkProtocol::Reply reply = MesLinkProtocol::ParseReply(std::move(text));
    // m_wafers is emptied before the list, so a row change signalled while the list is being
    // cleared finds no entry and leaves the wafer edit alone.
    m_wafers.clear();
    if (reply.kind == MesLinkProtocol::Reply::Kind::WaferList) {
        m_waferList->clear();
        // A batch without wafers leaves the wafer edit as it was and the list disabled.
        if (reply.wafers.empty()) {
            m_waferList->setEnabled(false);
        } else {
            m_wafers = reply.wafers;
            {
                // With the list's signals blocked, filling it and selecting row 0 do not run
                // OnLbnSelchangeListWafer; the first wafer is put into the edit once, below.
                const QSignalBlocker quiet(m_waferList);
                for (const std::wstring& wafer : m_wafers)
                    m_waferList->addItem(QString::fromStdWString(wafer));
                m_waferList->setCurrentRow(0);
            }
            m_waferEdit->setText(QString::fromStdWString(m_wafers.front()));
            m_waferList->setEnabled(true);
        }
    } else if (reply.kind == MesLinkProtocol::Reply::Kind::CheckWafer) {
        // In this check the scanned code is the wafer itself, so acceptance copies it. A refusal
        // empties the edit, and OnBnClickedButtonSend will not upload until it is filled again.
        if (reply.accepted) {
            m_waferEdit->setText(m_barcodeEdit->text());
        } else {
            m_waferEdit->clear();
            m_waferEdit->setFocus();
        }
    }
    m_searchButton->setEnabled(true);
}

void CEngineSturvoPandrMesDlg::OnLbnSelchangeListWafer()
{
    const int row = m_waferList->currentRow();
    // Qt reports row -1 when nothing is selected. That, or a row without an entry in m_wafers,
    // leaves the edit unchanged.
    if (row < 0 || static_cast<size_t>(row) >= m_wafers.size())
        return;
    m_waferEdit->setText(QString::fromStdWString(m_wafers[static_cast<size_t>(row)]));
}

void CEngineSturvoPandrMesDlg::OnYornServerErrorCallBack(int code, bool wasConnected)
{
    // Errors that follow a closed link (ours or the server's) show nothing.
    if (wasConnected) {
        // Other codes show no message, but like these two they stop the timer and enable the
        // button.
        if (code == CEngineAsioTcpClient::kWriteFailed)
            ShowMessage(kStringSendFailed);
        else if (code == CEngineAsioTcpClient::kReadFailed)
            ShowMessage(kStringReceiveFailed);
        m_replyTimer->stop();
        m_searchButton->setEnabled(true);
    }
    if (m_tcp->IsConnect())
        m_tcp->Disconnect();
}

void CEngineSturvoPandrMesDlg::OnReplyTimeout()
{
    // A link that has already gone needs no message here. Otherwise it is closed, so the next
    // query opens a new one.
    if (!m_tcp->IsConnect()) {
        m_searchButton->setEnabled(true);
        return;
    }
    m_tcp->Disconnect();
    ShowMessage(kStringReceiveFailed);
    m_searchButton->setEnabled(true);
}

std::optional<std::wstring> CEngineSturvoPandrMesDlg::RemoteReportName() const
{
    // The name is built from the edits and the clock at each call, so two calls in one upload can
    // give different names.
    return MesLinkProtocol::ReportName(m_settings.type, m_settings.ftpFolder, m_barcodeEdit->text().toStdWString(),
                                       m_waferEdit->text().toStdWString(), m_sequenceEdit->text().toStdWString(),
                                       m_localTime());
}

std::optional<std::wstring> CEngineSturvoPandrMesDlg::AskPassword()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("password"));
    ask.setWindowTitle(Text(DialogKey(L"password")));
    ask.setLabelText(Text(DialogKey(L"password.label")) + QStringLiteral("\n") +
                     QString::fromStdWString(m_settings.ftpUser + L"@" + m_settings.ftpAddress + L":" +
                                             std::to_wstring(m_settings.ftpPort)));
    ask.setInputMode(QInputDialog::TextInput);
    ask.setTextEchoMode(QLineEdit::Password);
    // Cancelling gives no value, which the caller can tell from an empty password that was
    // confirmed. The label names the user and server the password is for.
    if (ask.exec() != QDialog::Accepted)
        return std::nullopt;
    std::wstring password = ask.textValue().toStdWString();
    ask.setTextValue(QString());
    return password;
}

void CEngineSturvoPandrMesDlg::ShowProgress()
{
    if (m_progress)
        return;
    m_progress = new QProgressDialog(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setWindowTitle(Text(DialogKey(L"progress")));
    m_progress->setLabelText(QString::fromStdWString(EngineResourceManager()->GetResourceString(kStringUploading)));
    // The window has no cancel button, since the blocking upload could not react to one. The range
    // 0 to 0 shows a busy bar without a percentage, and the duration of 0 shows it without delay.
    m_progress->setCancelButton(nullptr);
    m_progress->setRange(0, 0);
    m_progress->setMinimumDuration(0);
    m_progress->show();
    // The upload blocks this thread: the window is painted before it starts.
    m_progress->repaint();
    // Pending paint events are handled, but clicks and keys are held back, so no second upload can
    // start from inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CEngineSturvoPandrMesDlg::CloseProgress()
{
    // It may be called at any time: the pointer is null when no progress window is open, so the
    // upload's exits, OnDestroy and the destructor need not check first.
    if (!m_progress)
        return;
    m_progress->close();
    delete m_progress;
    m_progress = nullptr;
}

void CEngineSturvoPandrMesDlg::OnBnClickedButtonSend()
{
    if (!MesLinkSettings::IsIPv4Address(m_settings.ftpAddress)) {
        ShowMessage(kStringWrongAddress);
        return;
    }
    // The first empty edit takes the focus and ends the attempt without a message, so all three
    // are filled before a name is built.
    for (QLineEdit* edit : {m_barcodeEdit, m_waferEdit, m_sequenceEdit}) {
        if (edit->text().isEmpty()) {
            edit->setFocus();
            return;
        }
    }
    // The name is checked before any report is made.
    if (!RemoteReportName()) {
        ShowMessage(kStringUploadFailed);
        return;
    }
    // From here on each way out must call CloseProgress, as the progress window stays up until
    // then.
    ShowProgress();

    std::wstring report;
    if (m_generateReport)
        m_generateReport(report);
    // The path is also empty when no callback has been set, so both cases give the same message.
    if (report.empty()) {
        ShowMessage(kStringNoReport);
        CloseProgress();
        return;
    }

    std::optional<std::wstring> password = m_settings.LogOnPassword();
    if (!password)
        password = AskPassword();
    // Without a password, that is after a cancelled prompt, no connection is tried and the attempt
    // ends like a refused log-on.
    const int loggedOn = password ? m_ftp.Connect(m_settings.ftpAddress.c_str(), m_settings.ftpPort,
                                                  m_settings.ftpUser.c_str(), password->c_str())
                                  : 0;
    // The characters are overwritten as soon as Connect has returned, before any message box can
    // keep this function waiting.
    if (password)
        password->assign(password->size(), L'\0');
    if (loggedOn != 1) {
        ShowMessage(kStringLogOnFailed);
        CloseProgress();
        return;
    }

    // The edits are read again: the report's producer may have changed them.
    const std::optional<std::wstring> remote = RemoteReportName();
    // The local report is deleted only after a successful upload; after a failure it stays on
    // disk. The error_code overload keeps a failed deletion from throwing, and that failure is
    // ignored.
    if (remote && m_ftp.UploadFile(report.c_str(), remote->c_str()) == 1) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(report), ignored);
    } else {
        ShowMessage(kStringUploadFailed);
    }
    // The log-on ends whether or not the upload worked, so each upload starts with its own.
    m_ftp.Disconnect();
    CloseProgress();
}

void CEngineSturvoPandrMesDlg::OnDestroy()
{
    // DestroyWindow comes here while the client still exists; the destructor releases the client
    // itself later.
    if (m_tcp->IsConnect())
        m_tcp->Disconnect();
    CloseProgress();
}
