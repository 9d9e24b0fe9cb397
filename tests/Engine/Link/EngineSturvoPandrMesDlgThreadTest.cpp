/*
 * Runs the MES query dialog over a real TCP link to a peer that the test controls. A query turns
 * the typed or scanned text into one <MSG> request, asking for the wafers of a lot in the first
 * stage and for a check of one wafer in the second; the reply fills the list or the wafer edit.
 * Replies arrive while the event loop runs, so the tests wait for a visible change, often the
 * search button, which is disabled while a query is open. Failures must show one message box and
 * leave the dialog ready for another query, with a broken link closed.
 */
#include "Engine/Link/EngineSturvoPandrMesConfigureDlg.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Engine/Link/MesTestSupport.h"
#include "tests/Engine/Link/TcpPeer.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Milliseconds, and only an upper limit: the waits end as soon as their condition holds. It must
// stay well above the dialog's own receive timeout, or the test with the silent server would give
// up first.
constexpr int kWait = 30000;

// The dialog against a YORN peer of the test's own.
class MesQueryTest : public MesTest::MesDialogTest
{
protected:
    // The settings are stored before the dialog opens, so its link goes to the peer's port; the
    // address keeps its default.
    void OpenAt(int stage, KyTest::TcpPeer& server)
    {
        MesLinkSettings settings;
        settings.serverPort = server.Port();
        settings.type = stage;
        Store(settings);
        Open();
    }

    // The peer answers each request with the reply of the table.
    static void Answer(KyTest::TcpPeer& server, std::map<std::string, std::string> replies)
    {
        // The responder is handed the request without its end tag, so the tag is put back before
        // the lookup. The table is captured by value because the responder outlives this call. A
        // request that is not in the table gets no reply, so a wrongly built one shows up as a
        // wait that runs out.
        server.SetResponder("</MSG>", [replies](const std::string& request) -> std::optional<std::string> {
            const auto found = replies.find(request + "</MSG>");
            if (found == replies.end())
                return std::nullopt;
            return found->second;
        });
    }

    std::vector<QString> Listed() const
    {
        std::vector<QString> items;
        for (int row = 0; row < list->count(); ++row)
            items.push_back(list->item(row)->text());
        return items;
    }
};

TEST_F(MesQueryTest, BatchReplyFillsTheListAndSelectsTheFirstWafer)
{
    KyTest::TcpPeer server;
    // The line breaks around the tags and the blanks around W02 are there on purpose: the list
    // must hold "W02" without them.
    Answer(server, {{"<MSG><CMD>WAFERLIST</CMD><LOTNO>L1</LOTNO></MSG>",
                     "<MSG>\r\n<CMD>WAFERLIST_REP</CMD><WAFERLIST>W01, W02 ,W03</WAFERLIST>\r\n</MSG>"}});
    OpenAt(MesLinkSettings::kFirstInspection, server);
    EXPECT_EQ(label->text(), "Lot No.");
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(group->isEnabled());

    Query("L1");
    // Until the reply is in, the button waits.
    EXPECT_FALSE(search->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, kWait);
    EXPECT_EQ(Listed(), (std::vector<QString>{"W01", "W02", "W03"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(wafer->text(), "W01");
    EXPECT_TRUE(search->isEnabled());
    EXPECT_TRUE(KyTest::MessageBoxes().empty());

    list->setCurrentRow(2);
    EXPECT_EQ(wafer->text(), "W03");
    // Having no current row must not wipe the wafer number already taken over.
    list->setCurrentRow(-1);
    EXPECT_EQ(wafer->text(), "W03");

    // A blank list empties and disables the list box; the link stays for the next query.
    Answer(server, {{"<MSG><CMD>WAFERLIST</CMD><LOTNO>L2</LOTNO></MSG>",
                     "<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST> </WAFERLIST></MSG>"}});
    Query("L2");
    QTRY_VERIFY_WITH_TIMEOUT(!list->isEnabled(), kWait);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(server.WaitForReceivedText("<LOTNO>L2</LOTNO></MSG>"));
    // The exact match shows that nothing was sent besides the two requests, not even a line break
    // between them.
    EXPECT_EQ(server.Received(), "<MSG><CMD>WAFERLIST</CMD><LOTNO>L1</LOTNO></MSG>"
                                 "<MSG><CMD>WAFERLIST</CMD><LOTNO>L2</LOTNO></MSG>");
}

TEST_F(MesQueryTest, ReplySplitOverTwoPacketsIsHandledOnceWhenComplete)
{
    KyTest::TcpPeer server;
    OpenAt(MesLinkSettings::kFirstInspection, server);
    // Set up before the query so that no insertion is missed. Two items give two signals; handling
    // the reply a second time would give more, even if the list looked right in the end.
    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    Query("L1");
    // This peer has no responder: the test sends the reply by hand, which needs the link that the
    // request has just proved.
    ASSERT_TRUE(server.WaitForReceivedText("</MSG>"));

    // Cut right after a comma, where a reader that does not wait for </MSG> would already find the
    // item A.
    ASSERT_TRUE(server.Send("<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST>A,"));
    QTest::qWait(200);
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(search->isEnabled());

    ASSERT_TRUE(server.Send("B</WAFERLIST></MSG>"));
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, kWait);
    // Gives a second handling of the same reply time to show before the signals are counted.
    QTest::qWait(100);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(Listed(), (std::vector<QString>{"A", "B"}));
}

TEST_F(MesQueryTest, WaferCheckResultsFillOrEmptyTheWaferEdit)
{
    KyTest::TcpPeer server;
    OpenAt(MesLinkSettings::kSecondInspection, server);
    EXPECT_EQ(label->text(), "Wafer No.");
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(group->isEnabled());
    // The result must begin with OK once leading blanks are dropped; text after it does not
    // matter. NOK contains OK but does not begin with it, so it is refused like NG and an empty
    // result.
    const struct
    {
        std::string result;
        bool accepted;
    } cases[] = {{"OK", true}, {" OK", true}, {"OK, go", true}, {"NG", false}, {"NOK", false}, {"", false}};
    int round = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.result);
        // A new number each round, W7-0 to W7-5, so a leftover from an earlier round cannot match
        // this one.
        const std::string scanned = "W7-" + std::to_string(round++);
        Answer(server, {{"<MSG><CMD>CHECKWAFER</CMD><WAFERNO>" + scanned + "</WAFERNO></MSG>",
                         "<MSG><CMD>CHECKWAFER_REP</CMD><RESULT>" + entry.result + "</RESULT></MSG>"}});
        // Neither the scanned number nor empty, so both outcomes have to change the edit.
        wafer->setText("before");
        Query(QString::fromStdString(scanned));
        // The button comes back when the reply has been handled, which marks the end of the round
        // for accepted and refused wafers alike.
        QTRY_VERIFY_WITH_TIMEOUT(search->isEnabled(), kWait);
        if (entry.accepted) {
            EXPECT_EQ(wafer->text().toStdString(), scanned);
        } else {
            EXPECT_EQ(wafer->text(), "");
            EXPECT_EQ(QApplication::focusWidget(), wafer);
        }
    }
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// Unescaped, the scanned text would close LOTNO early and add a command of its own. In the reply
// each item is decoded exactly once: "&amp;lt;" becomes "&lt;" and must not go on to become "<".
TEST_F(MesQueryTest, ScannedTextIsEscapedAndReplyFieldsAreDecoded)
{
    KyTest::TcpPeer server;
    Answer(server,
           {{"<MSG><CMD>WAFERLIST</CMD><LOTNO>&lt;/LOTNO&gt;&lt;CMD&gt;X&lt;/CMD&gt; &amp;&apos;&quot;</LOTNO></MSG>",
             "<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST>A&amp;B, &lt;C&gt;,&amp;lt;</WAFERLIST></MSG>"}});
    OpenAt(MesLinkSettings::kFirstInspection, server);

    Query("</LOTNO><CMD>X</CMD> &'\"");

    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, kWait);
    EXPECT_EQ(Listed(), (std::vector<QString>{"A&B", "<C>", "&lt;"}));
    EXPECT_EQ(wafer->text(), "A&B");
}

TEST_F(MesQueryTest, EnterQueriesWhileEscapeAndCloseRequestsAreIgnored)
{
    KyTest::TcpPeer server;
    OpenAt(MesLinkSettings::kFirstInspection, server);

    // Empty: the focus goes to the edit and nothing is sent.
    sequence->setFocus();
    QTest::keyClick(sequence, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), barcode);
    // The peer has seen no connection at all, so opening the dialog does not connect either; the
    // link is made by the first query that has text.
    EXPECT_FALSE(server.WaitForConnections(1, std::chrono::milliseconds(200)));

    // Qt closes a dialog on Escape by default, so each of these ways out has to be blocked by the
    // dialog itself.
    QTest::keyClick(barcode, Qt::Key_Escape);
    QTest::keyClick(dialog, Qt::Key_F4, Qt::AltModifier);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());

    // Enter in another edit runs the query too.
    barcode->setText("L9");
    wafer->setFocus();
    // Key_Enter is the key of the number pad; Key_Return was pressed above, and both must start
    // the query.
    QTest::keyClick(wafer, Qt::Key_Enter);
    EXPECT_TRUE(server.WaitForReceivedText("<LOTNO>L9</LOTNO>"));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MesQueryTest, SilentServerGivesAReceiveErrorAfterTenSecondsAndClosesTheLink)
{
    KyTest::TcpPeer server;
    OpenAt(MesLinkSettings::kFirstInspection, server);
    Query("L1");
    // The request has arrived and no responder is set, so from here on only the dialog's timeout
    // can end the query.
    ASSERT_TRUE(server.WaitForReceivedText("</MSG>"));
    EXPECT_FALSE(search->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!KyTest::MessageBoxes().empty(), kWait);
    EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8259)});
    EXPECT_TRUE(search->isEnabled());
    // With the link closed, a late reply to L1 cannot be taken for the answer to L2.
    EXPECT_TRUE(server.WaitForClientsGone());
    // Leaves time for a second box, which a timeout and a closed link reported separately would
    // produce.
    QTest::qWait(200);
    EXPECT_EQ(KyTest::MessageBoxes().size(), 1u);

    // The next query connects again.
    Query("L2");
    // Counts connections since the peer started, so the closed first one is included.
    EXPECT_TRUE(server.WaitForConnections(2));
    EXPECT_TRUE(server.WaitForReceivedText("<LOTNO>L2</LOTNO>"));
}

// Replies that break the link: each shows the receive error once, closes the
// link and lets the operator query again.
TEST_F(MesQueryTest, BrokenRepliesShowTheReceiveErrorOnceAndCloseTheLink)
{
    enum class Break
    {
        Flood,
        NotUtf8,
        ClosedMidReply,
    };
    for (const Break kind : {Break::Flood, Break::NotUtf8, Break::ClosedMidReply}) {
        SCOPED_TRACE(static_cast<int>(kind));
        KyTest::ClearMessageBoxes();
        KyTest::TcpPeer server;
        OpenAt(MesLinkSettings::kFirstInspection, server);
        Query("L1");
        ASSERT_TRUE(server.WaitForReceivedText("</MSG>"));
        switch (kind) {
        // An opening tag followed by 2 << 20 = 2,097,152 bytes and no end tag: the client has to
        // give up at some size instead of collecting without end.
        case Break::Flood:
            // The client closes the link part way, so the write may fail.
            server.Send("<MSG>" + std::string(2 << 20, 'x'));
            break;
        // The bytes FF and FE never occur in UTF-8. The message is otherwise complete, so only its
        // text can be the reason for the error.
        case Break::NotUtf8:
            ASSERT_TRUE(server.Send("<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST>\xFF\xFE</WAFERLIST></MSG>"));
            break;
        case Break::ClosedMidReply:
            ASSERT_TRUE(server.Send("<MSG><CMD>WAFERLIST_REP</CMD><WAFER"));
            // Closed in the middle of a tag, so the client holds a part that can never be
            // completed.
            server.CloseLast();
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!KyTest::MessageBoxes().empty(), kWait);
        EXPECT_TRUE(server.WaitForClientsGone());
        QTest::qWait(200);
        EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8259)});
        EXPECT_TRUE(search->isEnabled());
        EXPECT_EQ(list->count(), 0);
        // The next round stores the port of a new peer, which takes a newly opened dialog to pick
        // up.
        Close();
    }
}

TEST_F(MesQueryTest, UnreachableOrMalformedServerAddressIsReported)
{
    std::string closedPort;
    {
        // The peer picks a free port and gives it up at the end of the block, so nothing listens
        // there when the dialog connects.
        KyTest::TcpPeer gone;
        closedPort = gone.PortText();
    }
    MesLinkSettings settings;
    settings.serverPort = std::stoi(closedPort);
    Store(settings);
    Open();
    Query("L1");
    // Looked at without a wait, so the failed connection has to be reported by the time Query
    // returns.
    EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8257)});
    EXPECT_TRUE(search->isEnabled());
    Close();

    KyTest::ClearMessageBoxes();
    // Written straight to the key because the settings dialog would refuse it. The query must
    // check the address itself and show the address message, not the one for a failed connection.
    MesTest::Key()->WriteString(L"IP", L"010.0.0.1");
    Open();
    Query("L1");
    EXPECT_EQ(MesTest::BoxTexts(), std::vector<std::wstring>{MesTest::Text(8260)});
}

TEST_F(MesQueryTest, ConfigureOnTheContextMenuSwitchesTheStage)
{
    KyTest::TcpPeer server;
    Answer(server, {{"<MSG><CMD>WAFERLIST</CMD><LOTNO>L1</LOTNO></MSG>",
                     "<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST>W1,W2</WAFERLIST></MSG>"}});
    OpenAt(MesLinkSettings::kFirstInspection, server);
    Query("L1");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, kWait);

    // The menu's command, then the settings dialog: second stage, Apply.
    bool configured = false;
    // The menu runs an event loop of its own, so code after sendEvent is not reached while it is
    // open. The timer fires inside that loop, looks for the menu every 5 ms and makes the choice
    // from there.
    QTimer menuDriver;
    QObject::connect(&menuDriver, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions()[0]->text(), "Configure");
            // Chosen as an operator chooses it, so the menu returns it.
            menu->setActiveAction(menu->actions()[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    menuDriver.start(5);
    // Armed before the event is sent for the same reason: the settings dialog opens while
    // sendEvent is still running.
    const auto settingsDriver = DialogTest::WhenDialogOpens([&](QDialog& opened) {
        auto* settings = qobject_cast<CEngineSturvoPandrMesConfigureDlg*>(&opened);
        ASSERT_TRUE(settings);
        settings->findChild<QRadioButton*>("8112")->setChecked(true);
        QTest::mouseClick(settings->findChild<QPushButton*>("1"), Qt::LeftButton);
        configured = true;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(dialog, &event);
    // The flag is set only inside the settings dialog, so this fails if the menu's command never
    // led there.
    QTRY_VERIFY_WITH_TIMEOUT(configured, kWait);
    menuDriver.stop();

    EXPECT_EQ(label->text(), "Wafer No.");
    // The wafers W1 and W2 belong to the first stage and must not remain after the switch.
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isEnabled());
    // Unlike in a dialog opened in the second stage, where the group is disabled from the start,
    // it stays enabled after a switch at run time.
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ(MesTest::Key()->ReadInt(L"Type"), 1u);

    // Queries now check wafers.
    Query("W5");
    // The new stage takes effect at the next query, without the dialog being reopened.
    EXPECT_TRUE(server.WaitForReceivedText("<MSG><CMD>CHECKWAFER</CMD><WAFERNO>W5</WAFERNO></MSG>"));
}

// One request brings 2000 complete replies, W0 to W1999, in a single block. The dialog goes away
// while they may still be coming in, so a reply handled after that would touch a destroyed object.
// Ending without a crash or a hang is the main check, next to the closed link.
TEST_F(MesQueryTest, DestroyedWhileARepliesFloodIn)
{
    KyTest::TcpPeer server;
    server.SetResponder("</MSG>", [](const std::string&) -> std::optional<std::string> {
        std::string replies;
        for (int i = 0; i < 2000; ++i)
            replies += "<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST>W" + std::to_string(i) + "</WAFERLIST></MSG>";
        return replies;
    });
    OpenAt(MesLinkSettings::kFirstInspection, server);
    Query("L1");
    ASSERT_TRUE(server.WaitForReceivedText("</MSG>"));
    // Runs the event loop just long enough for handling to begin; a longer wait could let all the
    // replies through before the close.
    QTest::qWait(5);
    Close();
    EXPECT_TRUE(server.WaitForClientsGone());
}

} // namespace
