/*
 * Checks the settings dialog of the MES link from the stored key to the edits and back. A test
 * prepares the key, calls Open, changes edits through Set, clicks Apply and then looks at the key,
 * the recorded message boxes and the secret service. Values are checked before anything is
 * written, and a refusal keeps the dialog open. The password takes a path of its own: it goes to
 * the secret service, while the settings file gets only a marker.
 */
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Link/EngineSturvoPandrMesConfigureDlg.h"
#include "tests/Engine/Link/MesTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MesConfigureTest : public testing::Test
{
protected:
    // Tests start without a reachable secret service; those that need one start a
    // SecretServiceSession themselves. The record of message boxes is emptied because the tests
    // count its entries.
    void SetUp() override
    {
        MesTest::UseEngineNames();
        KyTest::UseMissingSessionBus();
        KyTest::ClearMessageBoxes();
    }

    // Can be called again to reopen the dialog: the new one replaces the old, and the widget
    // pointers are looked up afresh. Pointers from an earlier Open dangle once their dialog is
    // gone. An ASSERT that fails in here leaves only this function, not the calling test.
    void Open()
    {
        dialog = std::make_unique<CEngineSturvoPandrMesConfigureDlg>();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // The edits carry their numbers as object names: 8104 and 8105 are the server's address
        // and port, 8106 and 8107 those of the FTP server, 8108 the user, 8109 the password and
        // 8110 the folder.
        for (const int id : {8104, 8105, 8106, 8107, 8108, 8109, 8110}) {
            edits[id] = dialog->findChild<QLineEdit*>(QString::number(id));
            ASSERT_TRUE(edits[id]) << id;
        }
        first = dialog->findChild<QRadioButton*>("8111");
        second = dialog->findChild<QRadioButton*>("8112");
        apply = dialog->findChild<QPushButton*>("1");
        ASSERT_TRUE(first && second && apply);
    }

    void Set(int id, const QString& text) { edits[id]->setText(text); }
    // A const map has no operator[]; at() throws for an unknown number instead of adding a null
    // edit.
    QString Shown(int id) const { return edits.at(id)->text(); }

    void Apply() { QTest::mouseClick(apply, Qt::LeftButton); }
    // Needs both signs, since a refused Apply must neither set the result nor hide the dialog.
    bool Accepted() const { return dialog->result() == QDialog::Accepted && !dialog->isVisible(); }

    static void Store(const MesLinkSettings& settings) { ASSERT_TRUE(settings.Write()); }

    static std::wstring Text(int id) { return EngineResourceManager()->GetResourceString(id); }
    static std::wstring DialogText(const wchar_t* key) { return EngineResourceManager()->GetResourceText(key); }

    std::unique_ptr<CEngineSturvoPandrMesConfigureDlg> dialog;
    std::map<int, QLineEdit*> edits;
    QRadioButton* first = nullptr;
    QRadioButton* second = nullptr;
    QPushButton* apply = nullptr;
};

TEST_F(MesConfigureTest, MissingKeyShowsTheDefaultsAndApplyCreatesIt)
{
    // Key() without an argument does not create the key, so this makes sure that the defaults
    // below come from the code and not from stored values.
    ASSERT_FALSE(MesTest::Key());
    Open();
    EXPECT_EQ(Shown(8104), "127.0.0.1");
    EXPECT_EQ(Shown(8105), "10000");
    EXPECT_EQ(Shown(8106), "127.0.0.1");
    EXPECT_EQ(Shown(8107), "21");
    EXPECT_EQ(Shown(8108), "anonymous");
    EXPECT_EQ(Shown(8109), "");
    EXPECT_EQ(Shown(8110), "/");
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_EQ(edits[8109]->echoMode(), QLineEdit::Password);

    Apply();

    EXPECT_TRUE(Accepted());
    // An empty password needs no secret service, so no box appears although none is reachable
    // here, and "FTP PWD" is written as plain empty text.
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    const auto key = MesTest::Key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString(L"IP"), L"127.0.0.1");
    EXPECT_EQ(key->ReadInt(L"PORT"), 10000u);
    EXPECT_EQ(key->ReadString(L"FTP IP"), L"127.0.0.1");
    EXPECT_EQ(key->ReadInt(L"FTP PORT"), 21u);
    EXPECT_EQ(key->ReadString(L"FTP ID"), L"anonymous");
    EXPECT_EQ(key->ReadString(L"FTP PWD"), L"");
    EXPECT_EQ(key->ReadString(L"FTP DIR"), L"/");
    // 0 stands for the first radio button and 1 for the second.
    EXPECT_EQ(key->ReadInt(L"Type"), 0u);
}

TEST(MesLinkSettings, AddressesMustBeDottedIPv4WithoutLeadingZeros)
{
    const struct
    {
        const wchar_t* address;
        bool accepted;
    } cases[] = {
        {L"10.0.0.1", true},     {L"192.168.1.255", true}, {L"1.0.0.0", true},     {L"255.255.255.255", true},
        {L"127.0.0.1", true},    {L"199.249.100.9", true}, {L"0.1.2.3", false},    {L"256.1.1.1", false},
        {L"1.2.3", false},       {L"1x2x3x4", false},      {L"010.0.0.1", false},  {L"10.0.0.01", false},
        {L"10.00.0.1", false},   {L"1.2.3.4.5", false},    {L" 10.0.0.1", false},  {L"10.0.0.1 ", false},
        {L"", false},            {L"10.0.0.256", false},   {L"localhost", false},  {L"::1", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(MesLinkSettings::IsIPv4Address(entry.address), entry.accepted) << std::wstring(entry.address);
}

TEST_F(MesConfigureTest, RefusedValuesKeepTheDialogOpenAndWriteNothing)
{
    // A port must lie in 1 to 65535, so 0 and 65536 are the nearest values outside, and an empty
    // port counts as out of range too. Addresses give a different message.
    const struct
    {
        int id;
        QString text;
        std::wstring message;
    } cases[] = {
        {8105, "0", DialogText(L"dlg8161.range")},     {8105, "65536", DialogText(L"dlg8161.range")},
        {8107, "70000", DialogText(L"dlg8161.range")}, {8107, "", DialogText(L"dlg8161.range")},
        {8104, "010.0.0.1", Text(8260)},               {8104, "1.2.3", Text(8260)},
        {8106, "0.1.2.3", Text(8260)},                 {8106, "256.1.1.1", Text(8260)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.id) + " " + entry.text.toStdString());
        KyTest::ClearMessageBoxes();
        Open();
        Set(entry.id, entry.text);
        Apply();
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
        EXPECT_EQ(KyTest::MessageBoxes()[0].text, entry.message);
        // The focus moves to the refused edit, so the operator can correct it at once.
        EXPECT_EQ(QApplication::focusWidget(), edits[entry.id]);
        // The key still does not exist, so no value was written before the bad one was found. That
        // also lets the next round start from the defaults again.
        EXPECT_FALSE(MesTest::Key());
        dialog.reset();
    }
}

TEST_F(MesConfigureTest, StoredValuesAreShownAndOutOfRangeNumbersReadAsDefaults)
{
    {
        // The argument creates the key. The handle goes out of scope before the dialog opens and
        // reads the values.
        const auto key = MesTest::Key(true);
        ASSERT_TRUE(key);
        key->WriteString(L"IP", L"10.1.2.3");
        // 70000 is above 65535, the FTP port 0 below 1, and the type 7 is neither 0 nor 1; they
        // are shown as 10000, 21 and the first stage. The valid values beside them are kept, so
        // one bad number does not reset the rest.
        key->WriteInt(L"PORT", 70000);
        key->WriteString(L"FTP IP", L"10.1.2.4");
        key->WriteInt(L"FTP PORT", 0);
        key->WriteString(L"FTP ID", L"bob");
        // Shown later just as stored, without a slash being added.
        key->WriteString(L"FTP DIR", L"reports");
        key->WriteInt(L"Type", 7);
    }
    Open();
    EXPECT_EQ(Shown(8104), "10.1.2.3");
    EXPECT_EQ(Shown(8105), "10000");
    EXPECT_EQ(Shown(8106), "10.1.2.4");
    EXPECT_EQ(Shown(8107), "21");
    EXPECT_EQ(Shown(8108), "bob");
    EXPECT_EQ(Shown(8110), "reports");
    EXPECT_TRUE(first->isChecked());

    // The second stage as stored.
    dialog.reset();
    MesTest::Key()->WriteInt(L"Type", 1);
    Open();
    EXPECT_TRUE(second->isChecked());
}

TEST_F(MesConfigureTest, StageChangeRewritesEveryValueAndMovesAnOldClearTextPassword)
{
    // Must be running before the dialog opens and stay alive until the lookup at the end, as Apply
    // hands the password to it.
    KyTest::SecretServiceSession session;
    ASSERT_TRUE(session.Started());
    MesLinkSettings old;
    old.serverAddress = L"10.0.0.5";
    old.serverPort = 10001;
    old.ftpAddress = L"10.0.0.6";
    old.ftpPort = 2121;
    old.ftpUser = L"bob";
    old.ftpFolder = L"/reports/";
    Store(old);
    // As an earlier version wrote it.
    ASSERT_TRUE(MesTest::Key()->WriteString(L"FTP PWD", L"Zq9 old-clear"));
    // Proves that the clear text really is in the file; otherwise finding it gone after Apply
    // would show nothing.
    ASSERT_NE(MesTest::SettingsFileText().find("Zq9 old-clear"), std::string::npos);

    Open();
    // The clear text is in the masked edit, as the password to keep.
    EXPECT_EQ(Shown(8109), "Zq9 old-clear");
    // The only change made in the dialog; the other values must come back unchanged from the
    // rewrite.
    second->setChecked(true);
    Apply();

    EXPECT_TRUE(Accepted());
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(MesTest::StoredText(L"FTP PWD"), MesLinkSettings::kStoredPasswordMarker);
    // Searching for the first three characters also catches a password that was cut off at its
    // blank.
    EXPECT_EQ(MesTest::SettingsFileText().find("Zq9"), std::string::npos);
    const auto key = MesTest::Key();
    EXPECT_EQ(key->ReadString(L"IP"), L"10.0.0.5");
    EXPECT_EQ(key->ReadInt(L"PORT"), 10001u);
    EXPECT_EQ(key->ReadString(L"FTP IP"), L"10.0.0.6");
    EXPECT_EQ(key->ReadInt(L"FTP PORT"), 2121u);
    EXPECT_EQ(key->ReadString(L"FTP ID"), L"bob");
    EXPECT_EQ(key->ReadString(L"FTP DIR"), L"/reports/");
    EXPECT_EQ(key->ReadInt(L"Type"), 1u);
    // A password is filed under FTP address, port and user together. Exit code 0 means that an
    // item was found.
    const auto found = MesTest::LookUpPassword("10.0.0.6", 2121, "bob");
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.output, "Zq9 old-clear");
}

// Since the item is filed under server and user, changing the user must store it under the new
// name and remove the old one, or a stale password would stay behind. The port is not touched, so
// lookups use the default 21.
TEST_F(MesConfigureTest, StoredPasswordFollowsItsServerAndUser)
{
    KyTest::SecretServiceSession session;
    ASSERT_TRUE(session.Started());
    Open();
    Set(8106, "10.0.0.6");
    Set(8108, "bob");
    Set(8109, "Zq9 first");
    Apply();
    ASSERT_TRUE(Accepted());
    ASSERT_EQ(MesTest::LookUpPassword("10.0.0.6", 21, "bob").output, "Zq9 first");

    // Reopened, the edit holds the stored password; another user takes it along.
    Open();
    EXPECT_EQ(Shown(8109), "Zq9 first");
    Set(8108, "carol");
    Apply();
    ASSERT_TRUE(Accepted());
    EXPECT_EQ(MesTest::LookUpPassword("10.0.0.6", 21, "carol").output, "Zq9 first");
    EXPECT_NE(MesTest::LookUpPassword("10.0.0.6", 21, "bob").exitCode, 0);

    // An emptied edit means no password: the item goes.
    Open();
    Set(8109, "");
    Apply();
    EXPECT_EQ(MesTest::StoredText(L"FTP PWD"), L"");
    EXPECT_NE(MesTest::LookUpPassword("10.0.0.6", 21, "carol").exitCode, 0);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(MesTest::SettingsFileText().find("Zq9"), std::string::npos);
}

// Keeps the unreachable bus from SetUp. Apply still accepts the other settings, but the password
// must not fall back to the settings file; a marker records that it has to be asked for.
TEST_F(MesConfigureTest, WithoutSecretServiceNothingIsStoredAndApplySaysSoOnce)
{
    Open();
    Set(8109, "Zq9 unkept");
    Apply();

    EXPECT_TRUE(Accepted());
    ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
    EXPECT_EQ(KyTest::MessageBoxes()[0].text, DialogText(L"dlg8161.secret"));
    EXPECT_EQ(MesTest::StoredText(L"FTP PWD"), MesLinkSettings::kAskPasswordMarker);
    EXPECT_EQ(MesTest::SettingsFileText().find("Zq9"), std::string::npos);

    // The password is unknown: an untouched empty edit keeps asking, silently.
    KyTest::ClearMessageBoxes();
    Open();
    // The edit is empty because the password is unknown, not because it was cleared. Leaving it so
    // keeps the ask marker, whereas emptying an edit that held a stored password writes empty
    // text.
    EXPECT_EQ(Shown(8109), "");
    Apply();
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(MesTest::StoredText(L"FTP PWD"), MesLinkSettings::kAskPasswordMarker);
}

} // namespace
