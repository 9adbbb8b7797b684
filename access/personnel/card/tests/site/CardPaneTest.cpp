// The card site as the operator uses it, offscreen, over a fresh database: cards read at a
// simulated controller, a range, the desktop issuer's keys, and the row commands. Renders
// build/test-output/card-pane.png.
#include "access/personnel/card/CardDialogs.h"
#include "access/personnel/card/CardNumber.h"
#include "access/personnel/card/CardPane.h"
#include "access/personnel/frame/PageSizeSetting.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/TreeClickWalk.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/PropertiesManager.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using card_walks::RowCommand;

class CardPaneTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiProfile(&profile); }
    void TearDown() override
    {
        fixture.Close();
        GetVersionControl()->m_nCardFormat = 0;
        SetUiProfile(nullptr);
    }

    void Open()
    {
        fixture.Open(13);
        site = fixture.site.get();
        pane = fixture.pane;
    }
    bool Idle() { return fixture.Idle(); }
    // A stored card; owner 0 for a free one.
    void Store(qint64 card, int owner, int state = 0)
    {
        if (owner > 0)
            ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code) VALUES (?, ?, '')"),
                       {owner, QStringLiteral("Owner %1").arg(owner)});
        ExecSystem(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState, AddTime, AddNum) "
                                  "VALUES (?, 0, ?, ?, '2026-12-01 08:00:00', 1)"),
                   {card, owner > 0 ? QVariant(owner) : QVariant(), state});
    }
    QStringList ReportLines() const
    {
        const CReportLog& log = site->ReportPane()->Log();
        QStringList lines;
        for (int i = 0; i < log.LineCount(); ++i)
            lines << log.Line(i);
        return lines;
    }
    // Whether a line shows the text (its part before the first argument).
    bool Reported(unsigned id) const
    {
        QString text = LangText(1, card_rules::kCardSection, id);
        text = text.left(text.indexOf(QLatin1Char('%')));
        return ReportLines().join(u'\n').contains(text);
    }
    QStringList Row(int index) const
    {
        QStringList texts;
        QTreeWidgetItem* item = pane->Root()->child(index);
        for (int c = 0; item && c < 4; ++c)
            texts << item->text(c);
        return texts;
    }
    static QString State(unsigned id) { return LangText(1, card_rules::kCardSection, id); }
    // Clicks on the rows' last column (the time of entry), as the operator selects them.
    void Select(const QStringList& names)
    {
        QList<QTreeWidgetItem*> rows;
        for (const QString& name : names)
            rows << fixture.Item(name);
        SelectByClicks(pane->Tree(), rows, kLastColumn);
        ASSERT_EQ(pane->SelectedCount(), names.size());
    }
    // The commands of the context menu and whether each is enabled, as the menu shows them.
    std::map<unsigned, bool> MenuCommands()
    {
        std::map<unsigned, bool> commands;
        std::unique_ptr<QMenu> menu(pane->CreatePopupMenu());
        if (!menu)
            return commands;
        pane->OnInitMenuPopup(menu.get());
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                commands[action->data().toUInt()] = action->isEnabled();
        return commands;
    }
    static constexpr int kLastColumn = 3;
    static void Release(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        const QString text = key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key)) : QString();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, repeat);
        QCoreApplication::sendEvent(to, &press);
        QCoreApplication::sendEvent(to, &release);
    }
    static void TypeKeys(QWidget* to, const char* digits)
    {
        for (const char* d = digits; *d; ++d)
            Release(to, *d == '\n' ? Qt::Key_Return : Qt::Key_0 + (*d - '0'));
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    RecordSiteFixture<CAcDockCardPane, NoPage> fixture;
    CAcSite* site = nullptr;
    CAcDockCardPane* pane = nullptr;
};

TEST_F(CardPaneTest, TheListAsksForARowsTopicAndTheRestOfThePaneForThePanes)
{
    Store(5, 0);
    Open();
    HelpTopicHost& host = fixture.ShowInHelpHost();
    CMultiTree& list = pane->Tree();
    const QPoint row = list.visualItemRect(pane->Root()->child(0)).center();
    const QPoint belowRows(20, list.viewport()->height() - 5);
    // Stop: disabled while nothing runs, so its click does nothing.
    QWidget* stop = dynamic_cast<CExPaneToolBar&>(pane->Bar()).GetCtrlByID(RecordPaneBase::kCmdPagedStop);
    ExpectHelpTopics(host.topics, {
        {"left on a card", list.viewport(), row, Qt::LeftButton, {1162}},
        {"right on a card", list.viewport(), row, Qt::RightButton, {1162}},
        {"middle on a card", list.viewport(), row, Qt::MiddleButton, {}},
        {"left below the cards", list.viewport(), belowRows, Qt::LeftButton, {1161}},
        {"right on the list's header", list.header()->viewport(), QPoint(10, 5), Qt::RightButton, {1161}},
        {"left on the tool bar's Stop", stop, QPoint(5, 5), Qt::LeftButton, {1161}},
        {"right on the caption", pane, QPoint(40, 8), Qt::RightButton, {1161}},
    });
}

TEST_F(CardPaneTest, CardsReadAtAControllerComeOnTopWithTheirOwner)
{
    // On a serial line, open from the start, the end of reading reaches the controller.
    access_test::SimulatedController device(access_test::Link::Serial);
    ASSERT_GE(CAcServer().CtrlAdd(device.record), 0);
    Store(5, 0);
    Open();
    ASSERT_EQ(pane->RecordCount(), 1u);
    EXPECT_TRUE(Reported(20) && Reported(21)) << "the list's start and end lines";

    pane->StartReadCards(device.record.CtrlID);
    ASSERT_TRUE(commtest::WaitUntil([&] { return Reported(45); }));
    ASSERT_TRUE(device.sim.PresentCard(device.endpoint, 1, 4321));
    ASSERT_TRUE(commtest::WaitUntil([&] { return pane->RecordCount() == 2; }));
    const QStringList top = Row(0);
    EXPECT_EQ(top.value(0), QStringLiteral("4321"));
    EXPECT_TRUE(top.value(1).startsWith(QStringLiteral("4321__"))) << top.value(1).toStdString();
    EXPECT_EQ(top.value(2), State(12)) << pane->RecordOf(pane->Root()->child(0))->EmployeeID;
    EXPECT_EQ(pane->RecordOf(pane->Root()->child(0))->CardNumber, 4321);

    // The entered column ends with the batch the card was stored with.
    ASSERT_TRUE(device.sim.PresentCard(device.endpoint, 1, 4322));
    ASSERT_TRUE(commtest::WaitUntil([&] { return pane->RecordCount() == 3; }));
    const QString batch =
        SystemColumn(QStringLiteral("SELECT printf('%08X', AddNum) FROM Card WHERE CardLow = 4322")).value(0);
    ASSERT_NE(batch, QStringLiteral("00000000"));
    EXPECT_TRUE(Row(0).value(3).endsWith(u' ' + batch)) << Row(0).value(3).toStdString();

    ASSERT_TRUE(device.sim.PresentCard(device.endpoint, 1, 0));
    ASSERT_TRUE(commtest::WaitUntil([&] { return Reported(44); })) << "0 is not a card";
    EXPECT_EQ(pane->RecordCount(), 3u);

    commtest::BoxAnswer ok(0);
    pane->OnStop();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Reported(47));
    EXPECT_FALSE(device.State().cardReading);
}

// A card shown at the reader while reading's Stop question is up waits in the controller's line:
// Cancel lets the reading take it, OK ends the reading without it.
TEST_F(CardPaneTest, ACardShownWhileReadingsStopQuestionIsUpWaitsForTheAnswer)
{
    access_test::SimulatedController device(access_test::Link::Serial);
    ASSERT_GE(CAcServer().CtrlAdd(device.record), 0);
    Open();
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        const size_t before = pane->RecordCount();
        pane->StartReadCards(device.record.CtrlID);
        ASSERT_TRUE(commtest::WaitUntil([&] { return device.State().cardReading; }));
        const uint64_t card = button == 2 ? 4321 : 4322;
        const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
            pane->Worker(), button, [&] { return int(pane->RecordCount()); },
            [&] { EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand())); }, commtest::kHeldLooks,
            [&] { EXPECT_TRUE(device.sim.PresentCard(device.endpoint, 1, card)); });
        EXPECT_TRUE(seen.held) << "the reading ran on under the question";
        EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "a card was stored while the question was up";
        if (button == 2) {
            ASSERT_TRUE(commtest::WaitUntil([&] { return pane->RecordCount() == before + 1; }));
            EXPECT_EQ(Row(0).value(0), QStringLiteral("4321"));
            commtest::BoxAnswer ok(0);
            EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand()));
        }
        ASSERT_TRUE(Idle());
        EXPECT_FALSE(device.State().cardReading);
    }
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT CardLow FROM Card")), QStringList{QStringLiteral("4321")});
}

TEST_F(CardPaneTest, ARangeAddsItsCardsAndAReversedOneNothing)
{
    Open();
    pane->StartRange({5, 3});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(pane->RecordCount(), 0u);
    EXPECT_TRUE(Reported(39));

    g_user.m_nUserID = 1; // the log keeps operator actions while someone is logged in
    pane->StartRange({10, 12});
    ASSERT_TRUE(Idle());
    g_user.m_nUserID = 0;
    ASSERT_EQ(pane->RecordCount(), 3u);
    EXPECT_EQ(Row(0).value(0), QStringLiteral("12")) << "each new card on top";
    EXPECT_EQ(Row(2).value(0), QStringLiteral("10"));
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")),
              QStringList{QStringLiteral("3")});
    const QStringList logged = SystemColumn(QStringLiteral("SELECT LogContent FROM Log ORDER BY rowid"));
    ASSERT_EQ(logged.size(), 3) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged[0], Fmt(LangText(0, 3, 40), QStringLiteral("10"), pane->RecordOf(pane->Root()->child(2))->EmployeeName));

    pane->StartRange({11, 13});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(pane->RecordCount(), 4u) << "only 13 is new";
    EXPECT_TRUE(Reported(41));
    EXPECT_TRUE(ReportLines().join(u'\n').contains(LangText(0, 2, 6)));
}

// Under the facility format the row and the log entry of a card the issuer typed or a range
// counted name the number as it was entered; a card read at a controller shows its card's text.
TEST_F(CardPaneTest, AnIssuedOrRangedCardsRowAndLogEntryNameItsNumberAsEntered)
{
    GetVersionControl()->m_nCardFormat = 1;
    Open();
    g_user.m_nUserID = 1; // the log keeps operator actions while someone is logged in
    QLineEdit other;
    pane->StartIssuing();
    ASSERT_TRUE(pane->Issuing());
    TypeKeys(&other, "1234567890\n");
    ASSERT_TRUE(commtest::WaitUntil([&] { return pane->RecordCount() == 1; }));
    pane->SetStop(1);
    ASSERT_TRUE(Idle());
    pane->StartRange({704321, 704322});
    ASSERT_TRUE(Idle());
    g_user.m_nUserID = 0;

    ASSERT_EQ(pane->RecordCount(), 3u);
    struct Added {
        int row;
        const char* shown;
        qint64 card;
    };
    const Added added[] = {{0, "704322", 7 * 65536 + 4322}, {1, "704321", 7 * 65536 + 4321}, {2, "1234567890", 1234567890}};
    for (const Added& a : added) {
        EXPECT_EQ(Row(a.row).value(0), QLatin1String(a.shown)) << "not " << card_number::FormatCardNumber(quint64(a.card), 1).toStdString();
        EXPECT_EQ(pane->RecordOf(pane->Root()->child(a.row))->CardNumber, a.card) << a.shown;
    }
    const QStringList logged = SystemColumn(QStringLiteral("SELECT LogContent FROM Log ORDER BY rowid"));
    ASSERT_EQ(logged.size(), 3) << logged.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        const Added& a = added[2 - i];
        EXPECT_EQ(logged[i], Fmt(LangText(0, 3, 40), QLatin1String(a.shown), Row(a.row).value(1)));
    }

    // A row command changes the owner and the state; the number stays as the row showed it.
    Select({QStringLiteral("704321")});
    pane->StartRowCommand(RowCommand::ReportLost);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Row(1), (QStringList{QStringLiteral("704321"), QString(), State(14), Row(1).value(3)}));
}

// The list shows its rows whole: a click or a right click on any cell selects the row, and the
// row commands of the menu follow the selection.
TEST_F(CardPaneTest, AClickOnAnyCellSelectsItsRowAndTheMenuFollows)
{
    for (qint64 card : {41, 42, 43})
        Store(card, 0);
    Open();
    const QStringList names = fixture.Names();
    ASSERT_EQ(names, (QStringList{"41", "42", "43"}));
    CMultiTree& list = pane->Tree();
    const std::vector<unsigned> rowCommands = {CAcDockCardPane::kCmdDeleteCard, CAcDockCardPane::kCmdReportLost,
                                               CAcDockCardPane::kCmdCancelLost};
    for (int column = 0; column <= kLastColumn; ++column) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            const QString name = names[(column + (button == Qt::RightButton ? 1 : 0)) % 3];
            SCOPED_TRACE(testing::Message() << (button == Qt::LeftButton ? "left" : "right") << " click on "
                                            << name.toStdString() << "'s column " << column);
            QTreeWidgetItem* row = fixture.Item(name);
            SendMouseSteps(list.viewport(), MouseClick(button, PlacesOf(list, row).cells.at(size_t(column))));
            EXPECT_EQ(treewalk::Shown(list), row);
            EXPECT_EQ(pane->SelectedCount(), 1);
            const std::map<unsigned, bool> menu = MenuCommands();
            for (unsigned id : rowCommands) {
                ASSERT_TRUE(menu.count(id)) << id;
                EXPECT_TRUE(menu.at(id)) << id;
            }
        }
    }
}

TEST_F(CardPaneTest, ReportLostAndCancelLostTakeOnlyTheirRows)
{
    Store(21, 0, 1);
    Store(22, 0, 1);
    Store(23, 7);
    Open();
    Select({QStringLiteral("21"), QStringLiteral("22")});
    ASSERT_EQ(pane->SelectedCount(), 2);
    pane->StartRowCommand(RowCommand::ReportLost);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Reported(24));
    EXPECT_FALSE(ReportLines().join(u'\n').contains(Fmt(State(25), QStringLiteral("21")))) << "lost cards are skipped";

    Select({QStringLiteral("22"), QStringLiteral("23")});
    pane->StartRowCommand(RowCommand::ReportLost);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fixture.Item(QStringLiteral("23"))->text(1), QString());
    EXPECT_EQ(fixture.Item(QStringLiteral("23"))->text(2), State(14));
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT CardState || '/' || IFNULL(EmployeeID, 'none') FROM Card WHERE CardLow = 23")),
              QStringList{QStringLiteral("1/none")});

    Select({QStringLiteral("21"), QStringLiteral("23")});
    pane->StartRowCommand(RowCommand::CancelLost);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fixture.Item(QStringLiteral("21"))->text(2), State(13));
    EXPECT_EQ(fixture.Item(QStringLiteral("23"))->text(2), State(13));
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT CardState FROM Card ORDER BY CardLow")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")}));
}

TEST_F(CardPaneTest, AFailedDeleteStaysSelectedTheOthersGo)
{
    for (qint64 card : {31, 32, 33})
        Store(card, 0);
    ExecSystem(QStringLiteral("CREATE TRIGGER keep_card BEFORE DELETE ON Card WHEN old.CardLow = 32 "
                              "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The facility form shows "000 00031": the walk takes the row's card, not its text.
    GetVersionControl()->m_nCardFormat = 1;
    Open();
    ASSERT_EQ(fixture.Names(), (QStringList{"000 00031", "000 00032", "000 00033"}));
    Select(fixture.Names());
    pane->StartRowCommand(RowCommand::Delete);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fixture.Names(), QStringList{QStringLiteral("000 00032")});
    EXPECT_TRUE(fixture.Item(QStringLiteral("000 00032"))->isSelected());
    EXPECT_TRUE(Reported(30));
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT CardLow FROM Card")), QStringList{QStringLiteral("32")});
}

TEST_F(CardPaneTest, TheIssuerTakesMainKeyboardDigitsUntilStopped)
{
    Open();
    QLineEdit other;
    pane->StartIssuing();
    ASSERT_TRUE(pane->Issuing());

    TypeKeys(&other, "1234567890\n");
    ASSERT_TRUE(commtest::WaitUntil([&] { return pane->RecordCount() == 1; }));
    EXPECT_EQ(Row(0).value(0), QStringLiteral("1234567890"));
    EXPECT_TRUE(other.text().isEmpty()) << "the issuer's keys reach no other window";

    // Keypad digits and auto-repeat do not count; other keys pass.
    Release(&other, Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(other.text(), QStringLiteral("7"));
    TypeKeys(&other, "0070432");
    Release(&other, Qt::Key_1, Qt::NoModifier, true);
    Release(&other, Qt::Key_1);
    Release(&other, Qt::Key_Enter);
    ASSERT_TRUE(commtest::WaitUntil([&] { return pane->RecordCount() == 2; }));
    EXPECT_EQ(pane->RecordOf(pane->Root()->child(0))->CardNumber, 7 * 65536 + 4321);

    TypeKeys(&other, "1234567890\n");   // stored already
    ASSERT_TRUE(commtest::WaitUntil([&] { return ReportLines().join(u'\n').contains(LangText(0, 2, 6)); }));
    EXPECT_EQ(pane->RecordCount(), 2u);
    // Eight digits again: the refusal names the card as the list shows it, not the digits typed.
    TypeKeys(&other, "00704321\n");
    const QString refused = Fmt(LangText(1, card_rules::kCardSection, 40), QStringLiteral("463073"), LangText(0, 2, 6));
    ASSERT_TRUE(commtest::WaitUntil([&] { return ReportLines().join(u'\n').contains(refused); }))
        << ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Row(0).value(0), QStringLiteral("463073"));

    pane->SetStop(1);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(pane->Issuing());
    TypeKeys(&other, "5");
    EXPECT_EQ(other.text(), QStringLiteral("75")) << "after the run the digits reach their window";

    const QImage picture = SaveAndGrabPicture(*site, "card-pane.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *site, pane->Tree()));
}

// The paging bar of a list pane over cards stored two to a page: its page box and page text.
class CardPagingTest : public CardPaneTest {
protected:
    void SetUp() override
    {
        CardPaneTest::SetUp();
        ASSERT_TRUE(profileDir.isValid());
        g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
        const record_frame::PageSizeSetting cardPages{QStringLiteral("AcCardEdit"), 65535};
        ASSERT_EQ(cardPages.write(2), 0);
    }
    void TearDown() override
    {
        CardPaneTest::TearDown();
        g_property.Uninitialize();
    }
    CExPaneToolBar& Bar() const { return dynamic_cast<CExPaneToolBar&>(pane->Bar()); }
    QLineEdit* Box() const { return qobject_cast<QLineEdit*>(Bar().GetCtrlByID(19)); }
    // The box's text and the page text, as the bar shows them.
    std::string Shown() const { return (Box()->text() + QStringLiteral(" | ") + Bar().InfoText()).toStdString(); }
    static std::string Showing(int page, int total)
    {
        return (QString::number(page) + QStringLiteral(" | ") + Fmt(LangText(1, 10, 10), page, total)).toStdString();
    }
    // Clears the box with Backspace and types into it as the operator does.
    void TypeInBox(const QString& text)
    {
        QLineEdit* box = Box();
        box->setFocus();
        SendMouseSteps(box, MouseClick(Qt::LeftButton, box->rect().center()));
        Release(box, Qt::Key_End);
        for (int i = 0; i < 12; ++i)
            Release(box, Qt::Key_Backspace);
        for (QChar c : text) {
            const int key = c.isDigit()    ? Qt::Key_0 + c.digitValue()
                            : c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                           : Qt::Key_Minus;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(box, &press);
            QCoreApplication::sendEvent(box, &release);
        }
    }
    void ClickGo()
    {
        Bar().RunIdleUpdate();
        QWidget* go = Bar().GetCtrlByID(20);
        ASSERT_TRUE(go && go->isVisible() && go->isEnabled());
        SendMouseSteps(go, MouseClick(Qt::LeftButton, go->rect().center()));
    }

    QTemporaryDir profileDir;
};

// A page typed into the box, then Go or Enter: the box and the text show the page the list
// shows, whatever was typed (0, past the last, letters the box refuses).

// A card the issuer types while the issuing run's Stop question is up waits for the answer:
// Cancel adds it, OK drops it with the run. A dropped card, and one typed after OK before the run
// has ended, is said in red.
TEST_F(CardPaneTest, AnIssuedCardWaitsWhileTheStopQuestionIsUp)
{
    Open();
    QLineEdit other;
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        const size_t before = pane->RecordCount();
        pane->StartIssuing();
        ASSERT_TRUE(pane->Issuing());
        const auto cards = [] { return SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Card")).value(0).toInt(); };
        const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
            pane->Worker(), button, cards,
            [&] { EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand())); }, commtest::kHeldLooks,
            [&] { TypeKeys(&other, button == 0 ? "1234500000\n" : "1234567890\n"); });
        EXPECT_TRUE(seen.held);
        EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "a card was added while the question was up";
        if (button == 2) {
            EXPECT_EQ(pane->RecordCount(), before + 1);
            EXPECT_EQ(Row(0).value(0), QStringLiteral("1234567890"));
            pane->SetStop(1);
        } else {
            ASSERT_TRUE(pane->Issuing()) << "the stopped run is not yet collected";
            TypeKeys(&other, "1234511111\n");
            EXPECT_EQ(pane->RecordCount(), before);
        }
        ASSERT_TRUE(Idle());
        EXPECT_FALSE(pane->Issuing());
        if (button == 0)
            for (const char* dropped : {"1234500000", "1234511111"})
                EXPECT_TRUE(ReportLines().join(u'\n').contains(Fmt(State(40), QString::fromLatin1(dropped),
                                                                    HarbixGetErrorMessage(-53))))
                    << dropped << "\n" << ReportLines().join(u'\n').toStdString();
    }
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT CardLow FROM Card")), QStringList{QStringLiteral("1234567890")});
}
TEST_F(CardPagingTest, ThePageBoxShowsThePageTheListShows)
{
    for (qint64 card : {51, 52, 53, 54, 55})
        Store(card, 0);
    Open();
    ASSERT_EQ(Shown(), Showing(1, 3));
    EXPECT_EQ(Box()->width(), 55) << "the page box's width";
    struct Case {
        const char* typed;
        bool enter;  // Enter in the box, else a click on Go
        int page;
        QStringList rows;
    };
    const Case cases[] = {
        {"2", false, 2, {"53", "54"}},
        {"0", false, 1, {"51", "52"}},
        {"9", true, 3, {"55"}},
        {"3", false, 3, {"55"}},
        {"", true, 1, {"51", "52"}},
        {"x2", true, 2, {"53", "54"}},
        {"-1", false, 1, {"51", "52"}},
        {"99999", true, 3, {"55"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed \"" << c.typed << "\"" << (c.enter ? " and Enter" : " and Go"));
        TypeInBox(QString::fromLatin1(c.typed));
        if (c.enter)
            Release(Box(), Qt::Key_Return);
        else
            ClickGo();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Shown(), Showing(c.page, 3));
        EXPECT_EQ(fixture.Names().join(u' ').toStdString(), c.rows.join(u' ').toStdString());
    }
}

// Cards added through the Add Card dialog over an empty list: the pager counts the rows the list
// now shows, and a delete of them all empties it again.
TEST_F(CardPagingTest, AddedAndDeletedCardsCountInThePager)
{
    Open();
    ASSERT_EQ(Bar().InfoText().toStdString(), Fmt(LangText(1, 10, 10), 0, 0).toStdString());
    testsupport::ModalAnswer addCards(
        "the Add Card dialog", testsupport::IsWindowOf<CAcDlgAddCard>, [](QWidget* window) {
            auto* dialog = dynamic_cast<CAcDlgAddCard*>(window);
            commtest::TypeInRow(dialog->PropList(), dialog->Row(1), QStringLiteral("101"));
            commtest::TypeInRow(dialog->PropList(), dialog->Row(2), QStringLiteral("105"));
            commtest::BoxAnswer confirm(0);
            QPushButton* ok = dialog->OkButton();
            SendMouseSteps(ok, MouseClick(Qt::LeftButton, ok->rect().center()));
            return true;
        });
    pane->OnCmdMsg(CAcDockCardPane::kCmdAddRange);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(pane->RecordCount(), 5u);
    EXPECT_EQ(Shown(), Showing(1, 1));

    Select(fixture.Names());
    pane->OnCmdMsg(CAcDockCardPane::kCmdDeleteCard);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(pane->RecordCount(), 0u);
    EXPECT_EQ(Shown(), Showing(0, 0));
}

// The row commands over many selected cards, every card on one page (page size 0), the site shown
// in a window as the operator sees it.
class CardWalkTest : public CardPaneTest {
protected:
    void SetUp() override
    {
        CardPaneTest::SetUp();
        ASSERT_TRUE(profileDir.isValid());
        g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
        ASSERT_EQ((record_frame::PageSizeSetting{QStringLiteral("AcCardEdit"), 65535}.write(0)), 0);
    }
    void TearDown() override
    {
        CardPaneTest::TearDown();
        g_property.Uninitialize();
    }
    // Cards first..first + count - 1, free and valid.
    static void StoreMany(int first, int count)
    {
        ExecSystem(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                                  "INSERT INTO Card (CardLow, CardHigh, CardState, AddTime, AddNum) "
                                  "SELECT i, 0, 0, '2026-12-01 08:00:00', 1 FROM n"),
                   {first, first + count});
    }
    static int Cards() { return SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Card")).value(0).toInt(); }
    bool Choose(unsigned command)
    {
        return frame_input::ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0), command);
    }
    QItemSelectionModel& Selection() const { return *pane->Tree().selectionModel(); }

    QTemporaryDir profileDir;
};

// Every question the list is asked about its selection (a painted row, a header section, a removed
// row) walks all the ranges the selection is kept as: while Select All left one range a row, each
// removed row cost in proportion to the rows still selected. What each removal walks is the same
// for 100 and for 1,000 selected cards, and so is what Select All and Invert Select leave; the
// caret, which lays the whole list out again each time it moves, moves once a step of rows.
TEST_F(CardWalkTest, WhatEachRemovedRowCostsIsTheSameForAHundredAndAThousandSelectedCards)
{
    struct Cost {
        qsizetype afterSelectAll = 0;      // the ranges of the selection
        qsizetype afterInvertTwice = 0;
        qsizetype mostWhileRemoving = 0;   // the most ranges a removal walked
        int caretMoves = 0;                // each lays the whole list out again
        int removed = 0;
    };
    std::vector<Cost> costs;
    int first = 1;
    for (int count : {100, 1000}) {
        SCOPED_TRACE(testing::Message() << count << " cards");
        StoreMany(first, count);
        first += count;
        Open();
        site->show();
        ASSERT_EQ(pane->RecordCount(), size_t(count));
        Cost cost;
        ASSERT_TRUE(Choose(CListPaneShell::kCmdSelectAll));
        ASSERT_EQ(pane->SelectedCount(), count);
        cost.afterSelectAll = Selection().selection().size();
        ASSERT_TRUE(Choose(CListPaneShell::kCmdSelectInvert));
        ASSERT_EQ(pane->SelectedCount(), 0);
        // The right click that opens the menu selects the first card, which the invert leaves.
        ASSERT_TRUE(Choose(CListPaneShell::kCmdSelectInvert));
        ASSERT_EQ(pane->SelectedCount(), count - 1);
        cost.afterInvertTwice = Selection().selection().size();
        ASSERT_TRUE(Choose(CListPaneShell::kCmdSelectAll));
        if (!costs.empty()) {
            EXPECT_EQ(cost.afterSelectAll, costs[0].afterSelectAll) << "ranges after Select All";
            EXPECT_EQ(cost.afterInvertTwice, costs[0].afterInvertTwice) << "ranges after Invert Select";
        }

        const QMetaObject::Connection removing =
            QObject::connect(pane->Tree().model(), &QAbstractItemModel::rowsAboutToBeRemoved, [&] {
                cost.mostWhileRemoving = std::max(cost.mostWhileRemoving, Selection().selection().size());
                ++cost.removed;
            });
        const QMetaObject::Connection caret =
            QObject::connect(&Selection(), &QItemSelectionModel::currentChanged, [&] { ++cost.caretMoves; });
        ASSERT_TRUE(Choose(CAcDockCardPane::kCmdDeleteCard));
        ASSERT_TRUE(Idle());
        QObject::disconnect(removing);
        QObject::disconnect(caret);
        EXPECT_EQ(Cards(), 0);
        EXPECT_EQ(cost.removed, count);
        // The menu's right click left the caret on the first card, which goes first.
        EXPECT_LE(cost.caretMoves, 2 * (count / record_frame::kWalkBatch + 1)) << "the caret moves once a step of rows";
        costs.push_back(cost);
        fixture.Close();
    }
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0].afterSelectAll, 1);
    EXPECT_EQ(costs[1].mostWhileRemoving, costs[0].mostWhileRemoving) << "ranges a removal walked";
}

// The delete hands the service many cards at a time; Stop still holds it before its next card while
// the question is open, and each card gone has its line and its row no more.
TEST_F(CardWalkTest, TheStopQuestionHoldsADeleteOfManyCardsAndEachCardGoneHasItsLine)
{
    constexpr int kCards = 3000;
    StoreMany(1, kCards);
    Open();
    site->show();
    ASSERT_TRUE(Choose(CListPaneShell::kCmdSelectAll));
    ASSERT_TRUE(Choose(CAcDockCardPane::kCmdDeleteCard));
    ASSERT_TRUE(commtest::WaitUntil([] { return Cards() < kCards - 100; }));

    const frame_input::StopQuestionHold hold = frame_input::HoldTheStopQuestion(*pane, Cards);
    EXPECT_EQ(hold.text, LangText(1, 2, 51));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(hold.held) << "the worker went on while the question was open";
    EXPECT_GT(hold.atQuestion, 0) << "the delete was still running when Stop was pressed";
    EXPECT_EQ(hold.beforeAnswer, hold.atQuestion) << "cards deleted while the question was open";
    EXPECT_EQ(Cards(), hold.beforeAnswer) << "cards deleted after OK";
    EXPECT_EQ(int(pane->RecordCount()), Cards()) << "each card still stored has its row";
    QString done = LangText(1, card_rules::kCardSection, card_walks::RowCommandIds(RowCommand::Delete).itemDone);
    done = done.left(done.indexOf(QLatin1Char('%')));
    const QStringList lines = fixture.ReportLines();
    const qsizetype doneLines = std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(done); });
    // The begin line, a line a card gone, the stopped line; the report keeps its newest 500.
    const int gone = kCards - Cards();
    EXPECT_EQ(doneLines, gone + 2 <= CReportLog::kMaxLines ? gone : CReportLog::kMaxLines - 1) << "a line for each card gone";
    EXPECT_EQ(lines.last().section(QStringLiteral("] : "), 1), LangText(1, 2, 50));
}

// The walks of the pane over many cards, each started from the list's menu and stopped with
// the Stop button: while the question is up no card changes; Cancel lets the walk end, OK stops it
// before its next card.
TEST_F(CardWalkTest, EachCardWalkIsHeldWhileItsStopQuestionIsUpThenGoesOnOrStops)
{
    constexpr int kCards = 3000;
    constexpr int kMenuCard = 900000;   // a card outside the range, the row the menu opens on
    const auto count = [](const char* where) {
        return SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Card WHERE %1").arg(QLatin1String(where))).value(0).toInt();
    };
    struct Case {
        const char* name;
        unsigned command;
        int lost;            // the state of the cards stored first (-1: none stored)
        const char* done;    // the cards the walk has done (null: the cards gone)
    };
    const Case cases[] = {
        {"Add Range", CAcDockCardPane::kCmdAddRange, -1, "CardLow < 900000"},
        {"Report Lost", CAcDockCardPane::kCmdReportLost, 0, "CardState = 1"},
        {"Cancel Lost", CAcDockCardPane::kCmdCancelLost, 1, "CardState = 0"},
        {"Delete", CAcDockCardPane::kCmdDeleteCard, 0, nullptr},
    };
    for (const Case& c : cases)
        for (const int button : {2, 0}) {
            SCOPED_TRACE(std::string(c.name) + (button == 0 ? ", OK" : ", Cancel"));
            ExecSystem(QStringLiteral("DELETE FROM Card"));
            if (c.lost < 0) {
                StoreMany(kMenuCard, 1);
            } else {
                StoreMany(1, kCards);
                ExecSystem(QStringLiteral("UPDATE Card SET CardState = ?"), {c.lost});
            }
            Open();
            site->show();
            testsupport::ModalAnswer range(
                "the Add Card dialog", testsupport::IsWindowOf<CAcDlgAddCard>, [](QWidget* window) {
                    auto* dialog = dynamic_cast<CAcDlgAddCard*>(window);
                    commtest::TypeInRow(dialog->PropList(), dialog->Row(1), QStringLiteral("1"));
                    commtest::TypeInRow(dialog->PropList(), dialog->Row(2), QString::number(kCards));
                    commtest::BoxAnswer confirm(0);
                    QPushButton* ok = dialog->OkButton();
                    SendMouseSteps(ok, MouseClick(Qt::LeftButton, ok->rect().center()));
                    return true;
                });
            if (c.lost >= 0)
                ASSERT_TRUE(Choose(CListPaneShell::kCmdSelectAll));
            ASSERT_TRUE(Choose(c.command));
            const auto done = [&] { return c.done ? count(c.done) : kCards - Cards(); };
            ASSERT_TRUE(commtest::WaitUntil([&] { return done() > 100; }));

            const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
                pane->Worker(), button, done,
                [&] { EXPECT_TRUE(frame_input::ClickButton(pane->Bar(), pane->StopCommand())); });
            ASSERT_TRUE(Idle());
            commtest::ExpectHeldUnderTheQuestion(seen, "cards");
            EXPECT_LT(seen.atGate, kCards) << "the walk was still running when Stop was pressed";
            const QString last = fixture.ReportLines().last().section(QStringLiteral("] : "), 1);
            if (button == 2) {
                EXPECT_EQ(done(), kCards) << "Cancel lets the walk do every card";
                EXPECT_NE(last, LangText(1, 2, 50));
            } else {
                EXPECT_EQ(done(), seen.atGate) << "cards changed after OK";
                EXPECT_EQ(last, LangText(1, 2, 50));
            }
            EXPECT_EQ(int(pane->RecordCount()), Cards()) << "each card stored has its row";
            fixture.Close();
        }
}

} // namespace
