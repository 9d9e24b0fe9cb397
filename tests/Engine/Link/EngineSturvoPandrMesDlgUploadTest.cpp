/*
 * Runs the link dialog's report upload end to end against a local FTP server and checks what each
 * outcome leaves behind. A test stores link settings and opens the dialog over them, fills in
 * batch, wafer and sequence, and clicks upload; the fixture's callback then supplies a workbook on
 * disk. Results are read from the server's folder and command log, the message boxes and the local
 * report. A successful upload removes the local report, while a refused or failed one leaves it.
 * The dialog must be closed before another is opened, because opening overwrites the pointer to
 * it.
 */
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Engine/Link/MesTestSupport.h"
#include "tests/Platform/Ftp/FtpTestServer.h"

#include <QInputDialog>
#include <QProgressDialog>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QDateTime kExampleTime(QDate(2024, 3, 5), QTime(14, 7, 9));
// The bytes include CR LF, an embedded NUL and 0xFF, so a transfer that converts line ends, stops
// at NUL or assumes text fails the comparison.
constexpr char kReportText[] = "PK\x03\x04report\r\n\0\xFF";
// The explicit length keeps what follows the NUL: the array has 15 elements, and dropping the
// terminator leaves 14 bytes.
const std::string kReportBytes(kReportText, sizeof kReportText - 1);

// The link dialog against pyftpdlib, its clock at the example time, and a
// report producer that writes a workbook and notes what it saw.
class MesUploadTest : public MesTest::MesDialogTest
{
protected:
    void SetUp() override
    {
        MesTest::MesDialogTest::SetUp();
        root = KyTest::MakeTemporaryFolder("ftproot");
        std::filesystem::create_directories(root / "uploads");
        server = std::make_unique<KyTest::FtpTestServer>(
            root, std::vector<KyTest::FtpTestServer::User>{{"bob", "Zq9 s3cret"}}, true);
        // A fatal failure here keeps the test body from running, so no test asks a server that did
        // not start for its port.
        ASSERT_TRUE(server->Started());
        report = KyTest::TemporaryHome() / "Documents" / "report.xlsx";
    }

    MesLinkSettings Settings(int stage, const std::wstring& user = L"anonymous")
    {
        MesLinkSettings settings;
        settings.ftpPort = server->Port();
        settings.ftpUser = user;
        settings.ftpFolder = L"uploads";
        settings.type = stage;
        return settings;
    }

    // Settings are stored before the dialog is created, and the callbacks are set after it, since
    // they belong to the new dialog object.
    void OpenWith(const MesLinkSettings& settings)
    {
        Store(settings);
        Open();
        dialog->SetLocalTimeCallBack([] { return kExampleTime; });
        dialog->SetGenerateReportCallBack([this](std::wstring& path) {
            // Counted before the produceReport check, so a request that yields no report counts
            // too.
            ++reportsAsked;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible())
                    progressText = progress->labelText().toStdWString();
            }
            // Returning here leaves path as the dialog passed it, which stands for a host that
            // produced nothing.
            if (!produceReport)
                return;
            KyTest::WriteFile(report, kReportBytes);
            path = report.wstring();
        });
    }

    void Fill(const QString& batch, const QString& waferNumber, const QString& sequenceText)
    {
        barcode->setText(batch);
        wafer->setText(waferNumber);
        sequence->setText(sequenceText);
    }

    // The tests check results as soon as the click returns, so the whole upload has to finish
    // inside it.
    void Upload() { QTest::mouseClick(upload, Qt::LeftButton); }

    bool ProgressShown() const
    {
        const auto widgets = QApplication::topLevelWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
            return qobject_cast<QProgressDialog*>(widget) && widget->isVisible();
        });
    }

    size_t Count(const std::string& command) const
    {
        const std::vector<std::string> lines = server->Commands();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            // Compares from just after the first space of a logged line. Without a space, npos + 1
            // wraps to 0 and the line is compared from its start. Only the beginning has to match,
            // so arguments after the command do not matter.
            return line.compare(line.find(' ') + 1, command.size(), command) == 0;
        }));
    }

    std::filesystem::path root;
    std::unique_ptr<KyTest::FtpTestServer> server;
    std::filesystem::path report;
    bool produceReport = true;
    int reportsAsked = 0;
    std::wstring progressText;
};

TEST_F(MesUploadTest, ReportsGoToTheRemoteNameOfTheirStageAndTheLocalFileGoes)
{
    // The first inspection puts C_ and the batch in front, the second leaves both out. The clock's
    // 5 March 2024, 14:07:09 becomes 20240305_140709, and the sequence 3 ends the name.
    const struct
    {
        int stage;
        const char* remote;
    } cases[] = {
        {MesLinkSettings::kFirstInspection, "uploads/C_L1_L_W1_20240305_140709_3.xlsx"},
        {MesLinkSettings::kSecondInspection, "uploads/L_W1_20240305_140709_3.xlsx"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.remote);
        KyTest::ClearMessageBoxes();
        OpenWith(Settings(entry.stage));
        Fill("L1", "W1", "3");
        Upload();

        EXPECT_TRUE(KyTest::MessageBoxes().empty());
        EXPECT_EQ(KyTest::ReadFile(root / entry.remote), kReportBytes);
        EXPECT_FALSE(std::filesystem::exists(report));
        // The progress window was up while the report was made, and is gone.
        EXPECT_EQ(progressText, MesTest::Text(8264));
        EXPECT_FALSE(ProgressShown());
        Close();
    }
    // One QUIT for each of the two rounds: every upload ends its own FTP session.
    EXPECT_EQ(Count("QUIT"), 2u);
}

TEST_F(MesUploadTest, FailedUploadKeepsTheLocalReport)
{
    MesLinkSettings settings = Settings(MesLinkSettings::kFirstInspection);
    settings.ftpFolder = L"/missing/";
    OpenWith(settings);
    Fill("L1", "W1", "3");
    Upload();

    EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8262)});
    EXPECT_EQ(KyTest::ReadFile(report), kReportBytes);
    // The upload must not create the remote folder it was told to use.
    EXPECT_FALSE(std::filesystem::exists(root / "missing"));
    EXPECT_FALSE(ProgressShown());
}

// Separators, double dots and control characters are refused in whichever field they occur. Double
// dots count even inside a name, as in x..y.
TEST_F(MesUploadTest, NamePartsThatAreNotPlainNamesAreRefusedBeforeTheReport)
{
    const struct
    {
        QString batch;
        QString wafer;
        QString sequence;
    } cases[] = {
        {"L1", "../W1", "3"}, {"L1", "a/b", "3"},    {"L1", "a\\b", "3"},
        {"L1", "W1", "3\t"},  {"x..y", "W1", "3"},   {"L1", "W1", "..\n"},
    };
    OpenWith(Settings(MesLinkSettings::kFirstInspection));
    for (const auto& entry : cases) {
        SCOPED_TRACE((entry.batch + " " + entry.wafer + " " + entry.sequence).toStdString());
        KyTest::ClearMessageBoxes();
        Fill(entry.batch, entry.wafer, entry.sequence);
        Upload();
        EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8262)});
    }
    // One dialog serves all the cases, so these totals show that no case got as far as the report
    // callback or a connection.
    EXPECT_EQ(reportsAsked, 0);
    EXPECT_EQ(Count("CONNECT"), 0u);
}

TEST_F(MesUploadTest, MissingInputsStopTheUploadEarly)
{
    MesLinkSettings settings = Settings(MesLinkSettings::kFirstInspection);
    OpenWith(settings);
    // Each empty edit takes the focus, in order.
    for (const auto& [batch, waferNumber, sequenceText, focus] :
         {std::tuple{"", "W1", "3", barcode}, std::tuple{"L1", "", "3", wafer}, std::tuple{"L1", "W1", "", sequence}}) {
        Fill(batch, waferNumber, sequenceText);
        Upload();
        // An empty field only moves the focus; no message box appears for it.
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
    EXPECT_TRUE(KyTest::MessageBoxes().empty());

    // No report from the host.
    produceReport = false;
    Fill("L1", "W1", "3");
    Upload();
    EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8261)});
    EXPECT_FALSE(ProgressShown());
    EXPECT_EQ(Count("CONNECT"), 0u);
    Close();

    // A malformed FTP address.
    KyTest::ClearMessageBoxes();
    produceReport = true;
    settings.ftpAddress = L"127.0.0.01";
    OpenWith(settings);
    Fill("L1", "W1", "3");
    Upload();
    EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8260)});
    // The single request dates from the round without a report, so the malformed address was
    // rejected before the callback was called again.
    EXPECT_EQ(reportsAsked, 1);
}

TEST_F(MesUploadTest, RefusedLogOnKeepsTheReport)
{
    OpenWith(Settings(MesLinkSettings::kFirstInspection, L"bob"));
    // As an earlier version stored it: in clear text, and here wrong.
    MesTest::Key()->WriteString(L"FTP PWD", L"wrong");
    // The value was written after the dialog had opened, so the dialog has to read the settings
    // again to use it.
    dialog->ReadProp();
    Fill("L1", "W1", "3");
    Upload();

    EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8263)});
    // The report is made before the log-on, so it exists by the time the server refuses the
    // password.
    EXPECT_EQ(KyTest::ReadFile(report), kReportBytes);
    EXPECT_EQ(Count("STOR"), 0u);
}

TEST_F(MesUploadTest, PasswordComesFromTheSecretServiceAndNeverFromTheSettingsFile)
{
    // SetUp selected a missing session bus; this session has to be running before KeepPassword can
    // hand the password to the service.
    KyTest::SecretServiceSession session;
    ASSERT_TRUE(session.Started());
    MesLinkSettings settings = Settings(MesLinkSettings::kFirstInspection, L"bob");
    ASSERT_TRUE(settings.KeepPassword(L"Zq9 s3cret", MesLinkSettings()));
    OpenWith(settings);
    EXPECT_EQ(MesTest::StoredText(L"FTP PWD"), MesLinkSettings::kStoredPasswordMarker);
    EXPECT_EQ(MesTest::SettingsFileText().find("Zq9"), std::string::npos);
    EXPECT_EQ(MesTest::LookUpPassword("127.0.0.1", server->Port(), "bob").output, "Zq9 s3cret");

    Fill("L1", "W1", "3");
    Upload();

    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(KyTest::ReadFile(root / "uploads/C_L1_L_W1_20240305_140709_3.xlsx"), kReportBytes);
}

// Without a usable Secret Service (no session bus, no display) the password is
// asked for in a masked input at each upload; Cancel there is a failed log-on.
TEST_F(MesUploadTest, WithoutSecretServiceThePasswordIsAskedForAtEachUpload)
{
    // The stored marker must also lead to the question when the service it refers to cannot be
    // reached.
    for (const wchar_t* marker : {MesLinkSettings::kAskPasswordMarker, MesLinkSettings::kStoredPasswordMarker}) {
        SCOPED_TRACE(std::wstring(marker));
        KyTest::ClearMessageBoxes();
        MesLinkSettings settings = Settings(MesLinkSettings::kFirstInspection, L"bob");
        settings.ftpPasswordValue = marker;
        OpenWith(settings);

        int asked = 0;
        bool masked = false;
        bool answer = false;
        // The handler captures the locals by reference, so changing answer between the two uploads
        // switches it from Cancel to typing the password.
        const auto driver = DialogTest::WhenDialogOpens([&](QDialog& opened) {
            auto* input = qobject_cast<QInputDialog*>(&opened);
            ASSERT_TRUE(input);
            ++asked;
            masked = input->textEchoMode() == QLineEdit::Password;
            if (answer) {
                input->setTextValue("Zq9 s3cret");
                input->accept();
            } else {
                input->reject();
            }
        });

        // The clock is fixed, so the sequence text alone keeps the two uploads' remote names
        // apart.
        Fill("L1", "W1", "cancelled");
        Upload();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(masked);
        EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8263)});
        EXPECT_TRUE(std::filesystem::exists(report));

        KyTest::ClearMessageBoxes();
        answer = true;
        Fill("L1", "W1", "typed");
        Upload();
        // The second question comes from the same open dialog.
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(KyTest::MessageBoxes().empty());
        EXPECT_EQ(KyTest::ReadFile(root / "uploads/C_L1_L_W1_20240305_140709_typed.xlsx"), kReportBytes);
        EXPECT_FALSE(std::filesystem::exists(root / "uploads/C_L1_L_W1_20240305_140709_cancelled.xlsx"));
        Close();
    }
    // Checked after both rounds, in which the password was typed and accepted: it must not have
    // reached the settings file.
    EXPECT_EQ(MesTest::SettingsFileText().find("Zq9"), std::string::npos);
}

} // namespace
