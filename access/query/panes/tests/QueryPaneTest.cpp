// The query forms in their sites: the form's tool bar and rows, the columns it hands to the
// result pane, a query filling the result page by page, Stop, refused input and the help topic.
// Renders build/test-output/access-query-*.png.
#include "tests/support/HelpTopicHost.h"
#include "tests/support/TestPaths.h"
#include "access/query/EventQuery.h"
#include "access/query/panes/QueryPanes.h"
#include "access/query/panes/RealTimeResult.h"
#include "access/monitor/video/DockSnapshot.h"
#include "tests/support/MouseSequence.h"
#include "access/personnel/group/GroupDialogs.h"
#include "access/shell/AcSites.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/RefusedValueSteps.h"

#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "core/db/DbDate.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/propgrid/PropKinds.h"
#include "tests/support/HangLimit.h"

#include <QDir>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class QueryPaneTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = *GetVersionControl(); }
    void TearDown() override
    {
        site.reset();
        SetAcPaneMaker({});
        *GetVersionControl() = m_saved;
    }

    void Exec(const QString& sql, const QVariantList& params = {})
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_EQ(db.Excute(sql, params), 0) << sql.toStdString();
    }
    // Employees Ann and Anna at controller North's door Main; today's events, one a minute.
    void SeedEvents(int count)
    {
        Exec("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (10, 'Sales')");
        Exec("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) VALUES (1, 'Ann', 'A1', 10), (2, 'Anna', 'A2', 10)");
        Exec("INSERT INTO Controller (CtrlID, CtrlName) VALUES (1, 'North')");
        Exec("INSERT INTO Door (DoorID, CtrlID, Ordinal, DoorName, ReaderNum) VALUES (1, 1, 0, 'Main', 1)");
        Exec("INSERT INTO Reader (ReaderID, DoorID, Ordinal, ReaderName) VALUES (1, 1, 0, 'Main in')");
        // One connection and one transaction: a commit per row takes seconds for a few hundred.
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_EQ(db.TransBegin(), 0);
        const QDateTime start(QDate::currentDate(), QTime(6, 0));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(db.Excute("INSERT INTO EventRecord (EventType, CardLow, CardHigh, EmployeeID, CtrlID, AriseTime, Ordinal)"
                                " VALUES (0, ?, 0, ?, 1, ?, 0)",
                                {1000 + i, 1 + i % 2, DbDateText(start.addSecs(60 * i))}),
                      0);
        ASSERT_EQ(db.TransCommit(), 0);
    }
    CAcDockQueryPane* Open(int siteNumber)
    {
        site.reset();
        site = CreateAcSite(siteNumber);
        host.resize(1100, 600);
        site->Create(&host, 1);
        site->setGeometry(host.rect());
        host.show();
        site->show();
        QApplication::processEvents();
        return dynamic_cast<CAcDockQueryPane*>(site->Pane(2));
    }
    CDockQueryResult* Result() const { return dynamic_cast<CDockQueryResult*>(site->Pane(1)); }
    // Runs the form's query (or the result pane's paging command) and waits for its end.
    bool Finish(CAcDockQueryPane* pane)
    {
        return commtest::WaitUntil([pane] { return !pane->IsRunning(); });
    }
    QStringList Column(int column) const
    {
        QStringList values;
        CQueryResultList* list = Result()->GetList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            values << list->GetItemText(row, column);
        return values;
    }
    QImage Render(const QString& name)
    {
        QApplication::processEvents();
        QDir().mkpath(TestOutputDir());
        const QImage image = host.grab().toImage();
        EXPECT_TRUE(image.save(TestOutputDir() + QStringLiteral("/") + name));
        return image;
    }

    commtest::ProgramEnvironment environment;
    HelpTopicHost host;
    std::unique_ptr<CAcSite> site;
    CVersionControl m_saved;
};

TEST_F(QueryPaneTest, TheEventFormFillsTheResultPageByPage)
{
    SeedEvents(41);
    CAcDockQueryPane* form = Open(45);
    ASSERT_NE(form, nullptr);
    // Group, sort, Stop, Query and Fuzzy query; Stop only while a query runs.
    ASSERT_EQ(form->ToolBar().ButtonCount(), 5);
    EXPECT_TRUE(form->IsButtonChecked(CDockPropPane::kCmdGroup));
    EXPECT_FALSE(form->ToolBar().GetButton(2)->isEnabled());
    // The rows in their order, the look-ups filled, the range today.
    CProperty* department = form->FilterRow(CAcDockQueryEvent::kDepartment);
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(department->GetOptionCount(), 2);
    EXPECT_EQ(department->GetOption(1), "Sales");
    EXPECT_EQ(form->FilterRow(CAcDockQueryEvent::kReader)->GetOption(1), "North-Main-Main in");
    EXPECT_EQ(form->FilterRow(CAcDockQueryEvent::kType)->GetOptionCount(), 11);
    EXPECT_EQ(form->FilterRow(CAcDockQueryEvent::kTo)->GetValue().ToDate(),
              QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    // The columns: the row number, then the event's eight.
    tagInfoQuery* info = Result()->GetQueryInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->columnCount, 9);
    EXPECT_EQ(info->columns[0].title, LangText(0, 0, 16));
    EXPECT_EQ(info->columns[2].title, LangText(1, 0xD0000018, 3));
    EXPECT_EQ(info->columns[2].numeric, 1);

    form->OnQuery(false);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Column(0).size(), 41);
    EXPECT_EQ(Column(0).last(), "41");
    EXPECT_EQ(Result()->GetInfo(), Fmt(LangText(1, 10, 10), 1, 1));
    EXPECT_TRUE(form->PropList().isEnabled()) << "the form is enabled again when the query ends";

    // The result pane's paging asks the form again with the same filter values.
    Result()->m_pageSize = 20;
    form->OnQuery(false);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Column(0).size(), 20);
    Result()->OnCommand(CDockQueryResult::kCmdLastPage);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Column(0), QStringList{"41"});
    EXPECT_EQ(Result()->m_curPage, 3);
    EXPECT_EQ(Result()->m_pageCount, 3);
    EXPECT_EQ(Result()->GetInfo(), Fmt(LangText(1, 10, 10), 3, 3));

    // A name typed in the form: exact, then contains.
    commtest::TypeInRow(form->PropList(), form->FilterRow(CAcDockQueryEvent::kName), "Ann");
    Result()->m_pageSize = 500;
    form->OnQuery(false);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Column(0).size(), 21);
    const QStringList names = Column(3);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>{"Ann"});
    form->OnQuery(true);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Column(0).size(), 41);

    // The found rows' date-times and names show whole: their columns grew to them (a cell keeps
    // 6 pixels left and 2 right of its text).
    CQueryResultList* list = Result()->GetList();
    const QFontMetrics metrics(list->font());
    for (int column = 1; column < list->GetColumnCount(); ++column)
        for (int row = 0; row < list->GetItemCount(); ++row)
            EXPECT_LE(metrics.horizontalAdvance(list->GetItemText(row, column)) + 8, list->columnWidth(column))
                << list->GetItemText(row, column).toStdString();

    // The help topic of the query forms, for a press on the form.
    QTest::mouseClick(form->PropList().viewport(), Qt::LeftButton, {}, QPoint(60, form->PropList().viewport()->height() - 5));
    const QImage picture = Render(QStringLiteral("access-query-event.png"));
    EXPECT_FALSE(host.topics.empty());
    EXPECT_EQ(host.topics.back(), int(CAcDockQueryPane::kHelpTopic));
    // The picture shows the form at the left and the filled list at the right.
    const QRect formRect = form->geometry();
    QSet<QRgb> colours;
    for (int x = formRect.left(); x < formRect.right(); x += 5)
        for (int y = formRect.top(); y < formRect.bottom(); y += 5)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
}

// Every event type is named for what it is, in the records' event column (the live lists take
// the same texts) and in the event query's type filter: a refused access says so, and types of
// one name carry their number.
TEST_F(QueryPaneTest, EveryEventTypeIsNamedForWhatItIs)
{
    struct Case {
        int type;
        int state;  // 255: none
        const char* text;
    };
    const Case cases[] = {
        {0, 255, "Card"},
        {1, 255, "Card refused (1)"},
        {2, 255, "PIN"},
        {3, 255, "PIN refused"},
        {4, 255, "Door (exit button)"},
        {4, 1, "Door (exit button) - open"},
        {5, 255, "Reader event, refused"},
        {6, 255, "Card refused (6)"},
        {7, 255, "Door state"},
        {8, 255, "Lock relay"},
        {9, 0, "Controller event (state 0)"},
        {9, 1, "Controller event (state 1)"},
        {10, 255, "Extended relay"},
        {11, 255, "Employee number"},
        {12, 255, "Employee number refused"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventText(c.type, c.state), QLatin1String(c.text)) << c.type << " " << c.state;

    CAcDockQueryPane* form = Open(45);
    ASSERT_NE(form, nullptr);
    const CProperty* type = form->FilterRow(CAcDockQueryEvent::kType);
    QStringList offered;
    for (int i = 1; i < type->GetOptionCount(); ++i)
        offered << type->GetOption(i);
    EXPECT_EQ(offered, (QStringList{"Card", "Card refused (1)", "PIN", "PIN refused", "Door (exit button)",
                                    "Reader event, refused", "Card refused (6)", "Controller event", "Employee number",
                                    "Employee number refused"}));
}

TEST_F(QueryPaneTest, StopEndsTheQueryBeforeItsNextRow)
{
    constexpr int kEvents = 300;
    SeedEvents(kEvents);
    CAcDockQueryPane* form = Open(45);
    ASSERT_NE(form, nullptr);
    form->OnQuery(false);
    form->Worker().Hold(); // the worker waits before its next row
    EXPECT_FALSE(form->PropList().isEnabled()) << "the form is disabled while the query runs";
    form->UpdateCommandUI();
    EXPECT_TRUE(form->ToolBar().GetButton(2)->isEnabled()) << "Stop is offered";
    {
        commtest::BoxAnswer ok(0);
        form->OnStop();
        EXPECT_EQ(ok.Text(), LangText(1, 2, 51));
    }
    form->UpdateCommandUI();
    EXPECT_FALSE(form->ToolBar().GetButton(2)->isEnabled()) << "Stop is asked only once";
    ASSERT_TRUE(Finish(form));
    // The rows listed before the stop stay, numbered from 1; the rest never come.
    const QStringList numbers = Column(0);
    EXPECT_LT(numbers.size(), kEvents);
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], QString::number(i + 1));
    EXPECT_TRUE(form->PropList().isEnabled());
}

// The operator's Query, then Stop (the form's buttons): while the question is up the query lists no
// further row; Cancel lets it list every row, OK ends it before its next one.
TEST_F(QueryPaneTest, TheStopQuestionHoldsTheQueryBeforeItsNextRow)
{
    constexpr int kEvents = 300;
    SeedEvents(kEvents);
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        CAcDockQueryPane* form = Open(45);
        ASSERT_NE(form, nullptr);
        // The rows the worker has sent, those on their way included.
        const auto listed = [this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            return Result()->GetList()->GetItemCount();
        };
        QWidget* query = form->ToolBar().GetButton(3);
        QWidget* stop = form->ToolBar().GetButton(2);
        QTest::mouseClick(query, Qt::LeftButton, {}, query->rect().center());
        ASSERT_TRUE(form->IsRunning());
        form->UpdateCommandUI();
        ASSERT_TRUE(stop->isEnabled());
        const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
            form->Worker().Slot().worker(), button, listed, [&] { QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center()); });
        ASSERT_TRUE(Finish(form));
        commtest::ExpectHeldUnderTheQuestion(seen, "the rows listed");
        if (button == 2) {
            EXPECT_EQ(listed(), kEvents);
            EXPECT_EQ(Column(0).last(), QString::number(kEvents));
        } else {
            EXPECT_EQ(listed(), seen.atGate) << "rows listed after OK";
        }
        EXPECT_TRUE(form->PropList().isEnabled());
    }
}

TEST_F(QueryPaneTest, RefusedInputIsShownAndNothingRuns)
{
    // The persons of a door without a door.
    CAcDockQueryPane* doorPass = Open(51);
    ASSERT_NE(doorPass, nullptr);
    {
        commtest::BoxAnswer ok(0);
        doorPass->OnQuery(false);
        ASSERT_TRUE(Finish(doorPass));
        EXPECT_EQ(ok.Text(), HarbixGetErrorMessage(QueryError::NoDoorChosen));
    }
    EXPECT_EQ(Result()->GetList()->GetItemCount(), 0);

    // A card number whose number part is above 65535 with the facility-code format.
    GetVersionControl()->m_nCardFormat = 1;
    CAcDockQueryPane* cards = Open(44);
    ASSERT_NE(cards, nullptr);
    CProperty* card = cards->FilterRow(CAcDockQueryCard::kCard);
    commtest::TypeInRow(cards->PropList(), card, "4565536");
    {
        commtest::BoxAnswer ok(0);
        cards->OnQuery(false);
        ASSERT_TRUE(Finish(cards));
        EXPECT_EQ(ok.Text(), HarbixGetErrorMessage(QueryError::CardNumberTooLarge));
        EXPECT_EQ(ok.Text(), LangText(0, 1, 2901)) << "the code has a text of its own";
    }
    // A number that names no card is refused in its row, never moved to card 1 or the last card:
    // Query (its button, or Enter) runs nothing while the editor holds it.
    cards->PropList().EndEditItem(false);
    GetVersionControl()->m_nCardFormat = 0;
    Exec("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (42, 0, 1)");
    for (const char* bad : {"0", "9999999999999"}) {
        Result()->GetList()->DeleteAllItems();
        testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
            bad, {&cards->PropList(), CAcDockQueryCard::kCard, QString::fromLatin1(bad), QStringLiteral("42"),
                  [&] { QTest::mouseClick(cards->ToolBar().GetButton(3), Qt::LeftButton); },  // Query
                  [&] { return Finish(cards) && Result()->GetList()->GetItemCount() > 0; }});
        EXPECT_EQ(card->GetValue().ToString(), "42");
    }
}

TEST_F(QueryPaneTest, PagingNeverReadsTheFormAndAQueryThatCannotStartKeepsTheList)
{
    SeedEvents(0);
    struct Case {
        int site;
        uint32_t nameRow;
        QString name;  // of the one record listed
    };
    const Case cases[] = {{41, CAcDockQueryCtrl::kName, "North"}, {42, CAcDockQueryDoor::kDoorName, "Main"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        CAcDockQueryPane* form = Open(c.site);
        ASSERT_NE(form, nullptr);
        CProperty* name = form->FilterRow(c.nameRow);
        // Before any Query the result pane's paging runs with the filter values a new form has.
        commtest::TypeInRow(form->PropList(), name, "nobody");
        form->OnQueryRefresh(Result(), 0);
        ASSERT_TRUE(Finish(form));
        EXPECT_EQ(Column(1), QStringList{c.name});

        commtest::TypeInRow(form->PropList(), name, c.name);
        form->OnQuery(false);
        ASSERT_TRUE(Finish(form));
        commtest::TypeInRow(form->PropList(), name, "nobody");
        Result()->OnCommand(CDockQueryResult::kCmdRefresh);
        ASSERT_TRUE(Finish(form));
        EXPECT_EQ(Column(1), QStringList{c.name}) << "the values of the last Query";

        // No worker can start: the operator is told, the list stays and the form is usable.
        form->Worker().Slot().endNow();
        {
            commtest::BoxAnswer ok(0);
            form->OnQuery(false);
            EXPECT_EQ(ok.Text(), LangText(0, 0, 7));
        }
        EXPECT_FALSE(form->IsRunning());
        EXPECT_EQ(Column(1), QStringList{c.name});
        EXPECT_TRUE(form->PropList().isEnabled());
    }
}

TEST_F(QueryPaneTest, DateRangesStayOrderedAndAgesToo)
{
    CAcDockQueryPane* log = Open(49);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->ToolBar().ButtonCount(), 4) << "no fuzzy query on the log";
    auto* from = static_cast<CPropDateTime*>(log->FilterRow(CAcDockQueryLog::kFrom));
    auto* to = static_cast<CPropDateTime*>(log->FilterRow(CAcDockQueryLog::kTo));
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(8, 0));
    from->SetDate(tomorrow);
    log->OnPropertyModified(CDockPropPane::kPropListId, from);
    EXPECT_EQ(to->GetDate(), tomorrow);
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(8, 0));
    to->SetDate(yesterday);
    log->OnPropertyModified(CDockPropPane::kPropListId, to);
    EXPECT_EQ(from->GetDate(), yesterday);

    CAcDockQueryPane* employees = Open(43);
    ASSERT_NE(employees, nullptr);
    CProperty* ageFrom = employees->FilterRow(CAcDockQueryEmployee::kAgeFrom);
    CProperty* ageTo = employees->FilterRow(CAcDockQueryEmployee::kAgeTo);
    ageFrom->SetValue(PropVariant::I4(90));
    ageTo->SetValue(PropVariant::I4(40));
    employees->OnPropertyModified(CDockPropPane::kPropListId, ageTo);
    EXPECT_EQ(ageFrom->GetValue().ToInt64(), 40);
    // The extra fields carry their stored names.
    EXPECT_EQ(employees->FilterRow(CAcDockQueryEmployee::kExtra)->GetName(), Fmt(LangText(1, 16, 8), 1));
}

TEST_F(QueryPaneTest, TheEmployeeFormTakesItsAccessGroupFromTheGroupPicker)
{
    Exec("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (7, 'Night shift'), (8, 'Day shift')");
    Exec("INSERT INTO Employee (EmployeeID, EmployeeName, Code, EmployeesID, Birthday) VALUES "
         "(1, 'Ann', 'A1', 7, '1990-01-01 00:00:00'), (2, 'Bob', 'B1', 8, '1990-01-01 00:00:00')");
    CAcDockQueryPane* form = Open(43);
    ASSERT_NE(form, nullptr);
    CProperty* group = form->FilterRow(CAcDockQueryEmployee::kGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(dynamic_cast<CPropFunc*>(group), nullptr) << "a row with a button, not a list of the groups";
    EXPECT_EQ(group->GetOptionCount(), 0);
    EXPECT_EQ(int(group->GetCurOptionItemData()), -1) << "no group to start with";

    // The button runs the picker; the operator takes "Night shift" (or, on a page without groups, none).
    QString pick;
    testsupport::ModalAnswer answer(
        "the group picker", testsupport::IsWindowOf<CAcDlgSelGroup>,
        [&pick](QWidget* window) {
            auto* picker = static_cast<CAcDlgSelGroup*>(window);
            if (pick.isEmpty())
                picker->TakeFilter(QStringLiteral("no such group"), 1);
            for (int i = 0; i < picker->Root()->childCount(); ++i)
                if (picker->Root()->child(i)->text(0) == pick)
                    picker->Tree().SetItemState(picker->Root()->child(i), TVIS_FOCUSED | TVIS_SELECTED,
                                                TVIS_FOCUSED | TVIS_SELECTED);
            picker->accept();
            return true;
        },
        testsupport::ModalAnswer::kEvery);
    pick = QStringLiteral("Night shift");
    group->OnClickButton();
    EXPECT_EQ(group->GetValue().ToString(), pick);
    EXPECT_EQ(int(group->GetCurOptionItemData()), 7);
    form->OnQuery(false);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Column(1), QStringList{"Ann"});

    pick.clear();
    group->OnClickButton();
    EXPECT_EQ(group->GetValue().ToString(), QString());
    EXPECT_EQ(int(group->GetCurOptionItemData()), -1) << "no group chosen clears the condition";
    form->OnQuery(false);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Column(1), (QStringList{"Ann", "Bob"}));
}

TEST_F(QueryPaneTest, EveryQuerySiteRunsItsStatementOnAFreshDatabase)
{
    SeedEvents(3);
    Exec("INSERT INTO AlarmRecordRT (AlarmType, CtrlID, AriseTime, Ordinal, Snapshot) VALUES (0, 1, ?, 0, 'x.jpg')",
         {DbDateText(QDateTime(QDate::currentDate(), QTime(7, 0)))});
    struct Case {
        int site;
        int rows;
        int columns;
    };
    const Case cases[] = {{41, 1, 6}, {42, 1, 11}, {43, 0, 21}, {44, 0, 6}, {45, 3, 9}, {46, 0, 5},
                          {47, 0, 10}, {48, 1, 6}, {49, 0, 4}};
    for (const Case& c : cases) {
        CAcDockQueryPane* form = Open(c.site);
        ASSERT_NE(form, nullptr) << c.site;
        commtest::BoxAnswer none(0);
        form->OnQuery(false);
        ASSERT_TRUE(Finish(form)) << c.site;
        QApplication::processEvents();
        EXPECT_EQ(none.Seen(), 0) << c.site << ": " << none.Text().toStdString();
        EXPECT_EQ(Result()->GetList()->GetItemCount(), c.rows) << c.site;
        EXPECT_EQ(Result()->GetQueryInfo()->columnCount, c.columns) << c.site;
        // Every column and every filter row has its text in the language file.
        for (int i = 0; i < c.columns; ++i)
            EXPECT_FALSE(Result()->GetQueryInfo()->columns[i].title.isEmpty()) << c.site << " column " << i;
        const CProperty* group = form->PropList().GetProperty(0);
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->GetName().isEmpty());
        for (int i = 0; i < group->GetSubItemsCount(); ++i) {
            EXPECT_FALSE(group->GetSubItem(i)->GetName().isEmpty()) << c.site << " row " << i;
            EXPECT_FALSE(group->GetSubItem(i)->GetValue().ToString().isEmpty() && group->GetSubItem(i)->GetOptionCount() > 0)
                << c.site << " row " << i << " shows its no-filter option";
        }
    }
    const QImage realTimeAlarms = Render(QStringLiteral("access-query-rt-alarm.png"));
    EXPECT_FALSE(realTimeAlarms.isNull());
}

TEST_F(QueryPaneTest, TheFormAndTheSnapshotPaneAskForTheirTopics)
{
    CAcDockQueryPane* form = Open(47);
    ASSERT_NE(form, nullptr);
    auto* snapshot = dynamic_cast<CAcDockSnapshot*>(site->Pane(4));
    ASSERT_NE(snapshot, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(snapshot->window(), korvtest::kHangMs)) << "the snapshot pane floats";
    CPropList& grid = form->PropList();
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QApplication::processEvents();
    const QPoint filterRow = form->FilterRow(CAcDockQueryEvent::kDepartment)->GetRect().center();
    ExpectHelpTopics(host.topics, {
        // The middle press first: the left one opens the row's editor over it.
        {"middle on a filter row", grid.viewport(), filterRow, Qt::MiddleButton, {}},
        {"left on a filter row", grid.viewport(), filterRow, Qt::LeftButton, {1270}},
        {"right on the grid's scroll bar", grid.verticalScrollBar(), QPoint(5, 30), Qt::RightButton, {1270}},
        {"left on the snapshot", &snapshot->View(), QPoint(20, 20), Qt::LeftButton, {263}},
        {"right on the snapshot", &snapshot->View(), QPoint(20, 20), Qt::RightButton, {263}},
        {"middle on the snapshot", &snapshot->View(), QPoint(20, 20), Qt::MiddleButton, {}},
    });
}

// The site's snapshot pane as the result list reaches it.
class SnapshotProbe : public CDockPane, public IAcSitePane {
public:
    void ShowSnapshot(const QString& name, bool playback) override
    {
        shown << name;
        withPlayback = playback;
    }
    QStringList shown;
    bool withPlayback = false;
};

TEST_F(QueryPaneTest, AClickOnARealTimeRowShowsItsSnapshot)
{
    SetAcPaneMaker([](const QString& name) -> std::unique_ptr<CDockPane> {
        return name == "CAcDockSnapshot" ? std::make_unique<SnapshotProbe>() : nullptr;
    });
    SeedEvents(0);
    for (const char* snapshot : {"260302070000.jpg", ""})
        Exec("INSERT INTO AlarmRecordRT (AlarmType, CtrlID, AriseTime, Ordinal, Snapshot) VALUES (0, 1, ?, 0, ?)",
             {DbDateText(QDateTime(QDate::currentDate(), QTime(7, 0))), QString::fromLatin1(snapshot)});
    CAcDockQueryPane* form = Open(48);
    ASSERT_NE(form, nullptr);
    auto* result = dynamic_cast<CAcDockQueryRTResult*>(Result());
    auto* snapshots = dynamic_cast<SnapshotProbe*>(site->Pane(4));
    ASSERT_TRUE(result && snapshots);
    form->OnQuery(false);
    ASSERT_TRUE(Finish(form));
    ASSERT_EQ(Column(5), (QStringList{"260302070000.jpg", ""}));
    result->OnRowClicked(1);
    result->OnRowClicked(-1);
    EXPECT_TRUE(snapshots->shown.isEmpty()) << "a row without a snapshot, or no row, shows nothing";
    CQueryResultList* list = result->GetList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
    EXPECT_EQ(snapshots->shown, QStringList{"260302070000.jpg"});
    EXPECT_TRUE(snapshots->withPlayback);

    // A click is a press and its release without a drag, of the left or the right button.
    const QPoint row0 = list->visualRect(list->model()->index(0, 1)).center();
    const QPoint row1 = list->visualRect(list->model()->index(1, 1)).center();
    struct Case {
        const char* what;
        MouseSteps steps;
        int shown;   // names handed over after the steps
    };
    const Case cases[] = {
        {"a press alone", {{MouseStep::Press, Qt::LeftButton, row0}}, 1},
        {"its release", {{MouseStep::Release, Qt::LeftButton, row0}}, 2},
        {"a drag", MouseDrag(Qt::LeftButton, row0, {row0 + QPoint(0, 8), row1}), 2},
        {"a right click", MouseClick(Qt::RightButton, row0), 3},
        {"a right drag", MouseDrag(Qt::RightButton, row0, {row1}), 3},
        {"a middle click", MouseClick(Qt::MiddleButton, row0), 3},
    };
    for (const Case& c : cases) {
        SendMouseSteps(list->viewport(), c.steps);
        EXPECT_EQ(snapshots->shown.size(), c.shown) << c.what;
    }
}

} // namespace

