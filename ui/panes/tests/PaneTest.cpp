// The report and help panes: line order, the 500-line cap, colours and the worker hand-off;
// site links, navigation and the tool bar of the help pane.
#include "ui/panes/BgTree.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"
#include "ui/bars/DropDownButton.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/UiServices.h"
#include "ui/dock/DockLayoutText.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/HangLimit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A fixed time makes the stamps predictable: these values give "[03-07 09:05:02] : ", month and
// day first and no year.
const QDateTime kNow(QDate(2024, 3, 7), QTime(9, 5, 2));

// Owns both panes as plain members and collects the commands of site links in links, where a test
// can read them.
class ReportSite : public CDockSiteBase {
public:
    CDockReportPane report;
    CDockWebPane help;
    QStringList links;

    void OnNavigateCmd(const QString& link) override { links << link; }

protected:
    // Both panes are created before either is docked, and the report is docked first because the
    // help pane is placed relative to the report's area.
    int OnCreate() override
    {
        report.Create(this, QStringLiteral("Report"), 3, 0);
        report.SetClock([] { return kNow; });
        help.Create(this, QStringLiteral("Help"), 4, 0);
        report.DockToSite(this, nullptr, 0.5, 1, 0, 0);
        help.DockToSite(this, report.Area(), 0.5, 1, 0, 0);
        SetReportPane(&report);
        SetHelpWebPane(&help);
        RelayoutArea();
        return 1;
    }
};

// The fixture shows a real site in a 700 by 400 host. Profile and host are members, so they
// outlive the site, which TearDown deletes by hand.
struct PaneTest : ::testing::Test {
    CMemoryProfile profile;
    QWidget host;
    ReportSite* site = nullptr;

    void SetUp() override
    {
        // The profile is set before the site is created and cleared only after the site is
        // deleted, so the site has one for its whole life.
        SetUiProfile(&profile);
        host.resize(700, 400);
        site = new ReportSite;
        site->Create(&host, 0x00D00001);
        site->setGeometry(0, 0, 700, 400);
        host.show();
        // Lets the pending show and layout events run before the test body looks at geometry or
        // scroll bars.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        site->DestroySite();
        delete site;
        SetUiProfile(nullptr);
    }
};

}  // namespace

TEST(ReportLog, NewestOnTopStampedAndCappedAt500)
{
    CReportLog log;
    log.AddLine(QStringLiteral("first\n"), kReportNormal, true, kNow);
    // Passing false leaves out the stamp, so this line reads back bare while the one before it
    // carries the time. The line break that ends each text is not part of what Line returns.
    log.AddLine(QStringLiteral("second\n"), kReportFailure, false, kNow);
    EXPECT_EQ(log.Line(0), QStringLiteral("second"));
    EXPECT_EQ(log.Line(1), QStringLiteral("[03-07 09:05:02] : first"));
    EXPECT_EQ(log.LineColor(0), kReportFailure);

    for (int i = 2; i < 600; ++i)
        log.AddLine(QStringLiteral("line %1\n").arg(i), kReportNormal, false, kNow);
    EXPECT_EQ(log.LineCount(), CReportLog::kMaxLines);
    EXPECT_EQ(log.Line(0), QStringLiteral("line 599"));
    EXPECT_EQ(log.Line(CReportLog::kMaxLines - 1), QStringLiteral("line 100"));

    // A text without a line break runs on into the line that was on top.
    log.AddLine(QStringLiteral("head "), kReportSuccess, false, kNow);
    EXPECT_EQ(log.Line(0), QStringLiteral("head line 599"));
}

// Several lines in one change read as the same lines one after the other: the last on top, each
// in its colour, at most 500.
TEST(ReportLog, LinesInOneChangeReadAsOneAfterTheOther)
{
    // The first log takes each line on its own and the second takes them in batches. Whatever the
    // batch size, both must end up the same.
    CReportLog one;
    CReportLog many;
    std::vector<ReportLogLine> lines;
    for (int i = 0; i < 620; ++i) {
        const ReportLogLine line{QStringLiteral("line %1\n").arg(i), i % 3 == 0 ? kReportFailure : kReportSuccess};
        one.AddLine(line.text, line.color, true, kNow);
        lines.push_back(line);
        // 620 lines make twelve batches of 50 and a last one of 20, which the test for 619
        // flushes. The tenth batch fills the log to exactly 500, so the later ones have to push
        // old lines out.
        if (lines.size() == 50 || i == 619) {
            many.AddLines(lines, true, kNow);
            lines.clear();
        }
    }
    // An assertion rather than an expectation, because the loop below indexes both logs by the
    // count of one.
    ASSERT_EQ(many.LineCount(), one.LineCount());
    EXPECT_EQ(many.LineCount(), CReportLog::kMaxLines);
    for (int i = 0; i < one.LineCount(); ++i) {
        ASSERT_EQ(many.Line(i), one.Line(i)) << i;
        ASSERT_EQ(many.LineColor(i), one.LineColor(i)) << i;
    }
    // Ties the result to a known text, since two logs that were wrong in the same way would still
    // match each other.
    EXPECT_EQ(many.Line(0), QStringLiteral("[03-07 09:05:02] : line 619"));
}

TEST_F(PaneTest, ReportLinesFromTheUiThreadAndFromAWorker)
{
    const QString text = QStringLiteral("Uploading\n");
    // Without its top byte 0xFF0000FF is 0x0000FF, which has to read back as kReportFailure.
    SendReportLine(&site->report, &text, ColorRef(0xFF0000FF));  // top bits are ignored
    EXPECT_EQ(site->report.Log().Line(0), QStringLiteral("[03-07 09:05:02] : Uploading"));
    EXPECT_EQ(site->report.Log().LineColor(0), kReportFailure);
    // The 0 leaves out the stamp, whereas a line sent through SendReportLine gets one.
    site->report.AddLine(QStringLiteral("plain\n"), kReportNormal, 0);
    EXPECT_EQ(site->report.Log().Line(0), QStringLiteral("plain"));

    // Written by the worker and polled by the UI thread, hence atomic.
    std::atomic<int> sent{0};
    std::thread worker([&] {
        const QString line = QStringLiteral("from the worker\n");
        // A null text adds no line of its own. It is sent from the worker too, so that both forms
        // cross the threads.
        SendReportLine(&site->report, nullptr, kReportNormal);
        SendReportLine(&site->report, &line, kReportSuccess);
        sent = 1;  // the line is in the pane by now
    });
    // The worker's call returns only once the line is in the pane, and that needs the UI thread to
    // handle events. Joining without this loop could leave each thread waiting for the other.
    while (!sent)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(site->report.Log().Line(0), QStringLiteral("[03-07 09:05:02] : from the worker"));

    // No text: back to the top left.
    QTextEdit* view = site->report.TextControl();
    // Many long lines give both scroll bars a range. With a maximum of 0 the checks below would
    // pass even if nothing had scrolled back.
    for (int i = 0; i < 60; ++i)
        site->report.AddLine(QString(300, QLatin1Char('x')) + QLatin1Char('\n'), kReportNormal, 0);
    QApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    site->report.OnReportLine(nullptr, kReportNormal);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
}

TEST(WebPane, SiteLinksAndPageStyle)
{
    // link is the expected return value and command the text expected after the prefix, which
    // stays empty for an address that is no site link.
    struct Case {
        const char* address;
        bool link;
        const char* command;
    };
    // The prefix matches in upper, lower or mixed case. "sCs:" is still a link, with an empty
    // command, while "SC:12" lacks a letter and is none.
    const Case cases[] = {{"SCS:12", true, "12"}, {"scs:12", true, "12"}, {"sCs:", true, ""},
                          {"file:///help.htm", false, ""}, {"SC:12", false, ""}};
    for (const Case& c : cases) {
        QString command;
        EXPECT_EQ(ParseSiteLink(QString::fromLatin1(c.address), command), c.link) << c.address;
        EXPECT_EQ(command, QString::fromLatin1(c.command)) << c.address;
    }
    // Without a font name the sheet is empty, whatever the size.
    EXPECT_EQ(PageStyleSheet(QString(), 13), QString());
    EXPECT_EQ(PageStyleSheet(QStringLiteral("Tahoma"), 13),
              QStringLiteral("body { font-family: Tahoma,Tahoma,Arial; font-size: 13px; line-height: 1.3em; }"));
}

namespace {

// Replaces the whole file. It is closed when f goes out of scope, so the text can be read from
// disk as soon as the function returns. A failed assertion leaves only this helper, not the
// calling test.
void WriteHelpFile(const QString& path, const QByteArray& body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<html><body>" + body + "</body></html>");
}

}  // namespace

TEST_F(PaneTest, HelpPageLinksNavigationAndToolBar)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("help.htm"));
    const QString other = dir.filePath(QStringLiteral("other.htm"));
    WriteHelpFile(page, "<p>Open the <a href=\"scs:12\">controller page</a>.</p>");
    WriteHelpFile(other, "<p>Doors</p>");

    CDockWebPane& help = site->help;
    CWebWnd* browser = help.Browser();
    help.EnableToolBar(1);
    // The buttons are fetched by position: Back is 0, Forward 1 and Refresh 2.
    CExButton* back = help.ToolBar()->GetButton(0);
    CExButton* forward = help.ToolBar()->GetButton(1);
    CExButton* refresh = help.ToolBar()->GetButton(2);
    const auto shown = [browser] { return browser->toPlainText(); };
    // There is nothing to read again until a first page has been loaded.
    EXPECT_FALSE(refresh->isEnabled());
    help.Navigate(page, 4);
    // The second request names the page already shown, so the load count has to stay at 1.
    help.Navigate(page, 4);
    EXPECT_EQ(browser->LoadCount(), 1);
    EXPECT_TRUE(refresh->isEnabled());

    // Refresh reads the page again: a help file changed on disk shows its new text.
    WriteHelpFile(page, "<p>Open the <a href=\"scs:12\">controller list</a>.</p>");
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("Open the controller list."));

    // Back and Forward leave the page they show as the current one: a request for the page left
    // loads it again, one for the page shown is ignored.
    help.Navigate(other, 4);
    EXPECT_EQ(shown(), QStringLiteral("Doors"));
    // A click on a disabled button does nothing, so stopping here gives a clearer failure than a
    // wrong page text later.
    ASSERT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("Open the controller list."));
    help.Navigate(other, 4);
    EXPECT_EQ(shown(), QStringLiteral("Doors")) << "the page left by Back comes again";
    // Goes back from the other page once more, only to give Forward somewhere to go.
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("Doors"));
    help.Navigate(page, 4);
    EXPECT_EQ(shown(), QStringLiteral("Open the controller list.")) << "the page left by Forward comes again";
    // Taken after all the loads so far, so that the checks below measure only what their own step
    // adds.
    const int loads = browser->LoadCount();
    help.Navigate(page, 4);
    EXPECT_EQ(browser->LoadCount(), loads) << "the page shown is not loaded again";

    // Setting the source takes the place of a click on the link in the page. The site receives
    // "12" without the prefix, and the browser neither loads anything nor leaves its page.
    browser->setSource(QUrl(QStringLiteral("scs:12")));
    EXPECT_EQ(site->links, QStringList{QStringLiteral("12")});
    EXPECT_EQ(browser->LoadCount(), loads);
    EXPECT_EQ(shown(), QStringLiteral("Open the controller list."));

    // Hidden tool bar: the browser fills the pane's client area.
    help.EnableToolBar(0);
    EXPECT_TRUE(help.ToolBar()->isHidden());
    EXPECT_EQ(browser->geometry(), help.ClientRect());
    help.EnableToolBar(1);
    EXPECT_FALSE(help.ToolBar()->isHidden());
    // The visible tool bar takes the top 25 pixels of the client area, and the browser starts
    // below it.
    EXPECT_EQ(browser->geometry().top(), help.ClientRect().top() + 25);
    const QRect placed = browser->geometry();
    // Enabling a bar that is already shown must not move the browser again, for example from 25 to
    // 50 pixels down.
    help.EnableToolBar(1);
    EXPECT_EQ(browser->geometry(), placed);
}

TEST(SiteAbout, ShowsItsOnePaneAndKeepsNoLayout)
{
    // Gives the bit pattern 0xD00000FF. The same id names the container and creates the site, so
    // the layout stored below is the one the site would find.
    constexpr int kAboutSiteId = (0xD000 << 16) + 0xFF;
    const QString container = LayoutContainerName(kAboutSiteId);
    CMemoryProfile profile;
    SetUiProfile(&profile);
    // A layout stored under the about site's id (by another site, or an older program) that hides
    // its pane: it must not be applied.
    profile.FindContainer(container, 1);
    profile.SetProperty(QStringLiteral("GroupCount"), 1);
    profile.SetProperty(QStringLiteral("Layout0"), QStringLiteral("D([:0H][:1HA]V0.00000000000000000)"));

    QWidget host;
    host.resize(400, 300);
    auto* about = new CSiteAbout(QStringLiteral("About"), QString());
    about->Create(&host, kAboutSiteId);
    about->setGeometry(0, 0, 400, 300);
    host.show();
    QApplication::processEvents();
    // 0 although a layout is stored under this id, and the pane it would hide stays displayed.
    EXPECT_EQ(about->LoadLayout(), 0);
    EXPECT_TRUE(about->Pane().IsDisplay());
    EXPECT_EQ(about->Pane().geometry(), about->rect()) << "the page fills the site";

    // Destroying it writes nothing: no container of its own appears.
    CMemoryProfile fresh;
    // The first profile already holds the container, so a write during destruction would not show
    // there. In an empty profile any such write is visible.
    SetUiProfile(&fresh);
    about->DestroySite();
    delete about;
    EXPECT_FALSE(fresh.HasContainer(container));
    // fresh is a local object, so the global pointer is cleared before it goes out of scope.
    SetUiProfile(nullptr);
}

// A pane's own popup menu: items take their state from the pane as the menu opens, and a chosen
// item runs the pane's command.
TEST(PanePopupMenu, ItemsAskThePaneBeforeTheMenuShows)
{
    constexpr unsigned kCmdSort = 0x9101;    // update handler: enabled and checked by the pane's state
    constexpr unsigned kCmdCopy = 0x9102;    // command handler only
    constexpr unsigned kCmdNobody = 0x9103;  // no handler at all
    constexpr unsigned kCmdColumns = 0x9104; // in a sub-menu, with an update handler
    // Combines a pane with a command target, so its own handlers decide the state of the menu's
    // items. ran records each command in the order it was run.
    class MenuPane : public CDockPane, public CCommandTarget {
    public:
        int sorted = 0;
        QStringList ran;
        // The pane is its parent, so Qt deletes the combo box together with the pane.
        QComboBox* filter = new QComboBox(this);
        MenuPane()
        {
            filter->addItems({QStringLiteral("All"), QStringLiteral("Doors")});
            AddCommand(kCmdSort, [this] { ran << QStringLiteral("sort"); });
            AddCommand(kCmdCopy, [this] { ran << QStringLiteral("copy"); });
            AddUpdate(kCmdSort, [this](CCmdUI& ui) {
                // One flag drives both states in opposite directions: sorted 0 gives enabled and
                // unchecked, sorted 1 gives disabled and checked.
                ui.Enable(!sorted);
                ui.SetCheck(sorted);
            });
            AddUpdate(kCmdColumns, [this](CCmdUI& ui) { ui.Enable(sorted); });
        }
    };
    MenuPane pane;
    pane.resize(300, 200);
    pane.show();
    QMenu menu;
    QAction* sort = menu.addAction(QStringLiteral("Sort"));
    // The command id travels in the action's data, which is the only link here between a menu item
    // and the pane's handlers.
    sort->setData(kCmdSort);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setData(kCmdCopy);
    QAction* nobody = menu.addAction(QStringLiteral("Nothing"));
    nobody->setData(kCmdNobody);
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    QAction* columns = sub->addAction(QStringLiteral("Columns"));
    columns->setData(kCmdColumns);
    pane.AttachPopupMenu(&menu);
    pane.AttachPopupMenu(&menu);  // attached twice: still one command per choice

    // Opens the drop-down so that the menu has something to close. The assertion below makes sure
    // it really was open.
    pane.filter->showPopup();
    ASSERT_TRUE(pane.filter->view()->isVisible());
    // Unlike exec, popup returns while the menu is still open, so the states can be checked right
    // after it.
    menu.popup(pane.mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(pane.filter->view()->isVisible()) << "the open drop-down closes first";
    EXPECT_TRUE(sort->isEnabled());
    EXPECT_FALSE(sort->isChecked());
    EXPECT_TRUE(copy->isEnabled());
    // An item without a command handler is greyed, while Copy, which has one but no update
    // handler, stays enabled.
    EXPECT_FALSE(nobody->isEnabled());
    // The sub-menu itself is never opened here, so its items have to be updated along with the
    // outer menu.
    EXPECT_FALSE(columns->isEnabled());
    copy->trigger();
    // Exactly one entry shows that attaching the menu twice did not connect the command twice.
    EXPECT_EQ(pane.ran, QStringList{QStringLiteral("copy")});
    menu.hide();

    // The pane's state changed while the menu was closed: the next opening shows it.
    pane.sorted = 1;
    menu.popup(pane.mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(sort->isEnabled());
    EXPECT_TRUE(sort->isChecked());
    EXPECT_TRUE(columns->isEnabled());
    menu.hide();
}

TEST(BgTreeRightClick, SelectsOnlyWhenOnTheItemItself)
{
    CBgTree tree;
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("Configuration")});
    auto* doors = new QTreeWidgetItem(root, {QStringLiteral("Doors")});
    auto* readers = new QTreeWidgetItem(root, {QStringLiteral("Readers")});
    tree.expandAll();
    tree.resize(300, 200);
    tree.show();
    tree.activateWindow();
    // A widget has the focus only in the active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree, korvtest::kHangMs));
    // An item's cell starts after its indent; its label is as wide as its text and some padding.
    const QRect row = tree.visualItemRect(doors);
    // The label's width has to be worked out from the font, because visualItemRect gives the
    // item's cell and not just its text.
    const int textWidth = tree.fontMetrics().horizontalAdvance(doors->text(0));
    ASSERT_GT(row.left(), 0) << "a child item is indented";
    // The case right of the label clicks 30 pixels past the text, so that point must lie inside
    // the viewport.
    ASSERT_LT(row.left() + textWidth + 40, tree.viewport()->width()) << "free space right of the label";
    struct Case {
        const char* where;
        QPoint point;
        QTreeWidgetItem* selected;  // null: the selection stays on "Readers"
    };
    const Case cases[] = {
        {"on the label", QPoint(row.left() + textWidth / 2, row.center().y()), doors},
        {"on the label's first pixels", QPoint(row.left() + 1, row.center().y()), doors},
        {"on the parent's label", tree.visualItemRect(root).topLeft() + QPoint(10, row.height() / 2), root},
        {"right of the label", QPoint(row.left() + textWidth + 30, row.center().y()), nullptr},
        {"in the indent", QPoint(row.left() / 2, row.center().y()), nullptr},
        {"below the last item", QPoint(row.left() + 5, tree.visualItemRect(readers).bottom() + 30), nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from "Readers" without focus, so neither the selection nor the focus
        // can be left over from the case before.
        tree.setCurrentItem(readers);
        tree.clearFocus();
        // Created after the current item is set, and anew for each case, so it counts only the
        // click that follows.
        QSignalSpy pressed(&tree, &QTreeWidget::itemPressed);
        QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, c.point);
        EXPECT_EQ(tree.currentItem(), c.selected ? c.selected : readers) << c.where;
        EXPECT_EQ(pressed.size(), c.selected ? 1 : 0) << c.where << ": the owner hears of clicks on items only";
        // The tree takes the focus even when the click misses every item and the selection stays.
        EXPECT_TRUE(tree.hasFocus()) << c.where;
    }
}

// A navigation tree opens the site of the item that becomes current: only what the platform's
// tree takes moves it (a left or right press on an item itself, the keys without Ctrl), and a
// double click folds only with the left button.
TEST(BgTreeInput, OnlyThePlatformsButtonsAndKeysMoveTheSelection)
{
    CBgTree tree;
    auto* group = new QTreeWidgetItem(&tree, {QStringLiteral("Configuration")});
    for (const char* name : {"Controllers", "Doors", "Readers"})
        new QTreeWidgetItem(group, {QString::fromLatin1(name)});
    new QTreeWidgetItem(new QTreeWidgetItem(&tree, {QStringLiteral("Queries")}), {QStringLiteral("Events")});
    tree.resize(300, 200);
    tree.show();
    // Searches all levels by exact text. A name that is not in the tree gives a null pointer.
    const auto item = [&](const char* name) {
        return tree.findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    const auto row = [&](const char* name) { return tree.visualItemRect(item(name)); };
    const auto label = [&](const char* name) {
        return QPoint(row(name).left() + tree.fontMetrics().horizontalAdvance(QString::fromLatin1(name)) / 2,
                      row(name).center().y());
    };
    // Five pixels from the right edge of the viewport, on the item's row but past its label.
    const auto beside = [&](const char* name) { return QPoint(tree.viewport()->width() - 5, row(name).center().y()); };
    const auto indent = [&](const char* name) { return QPoint(row(name).left() / 2, row(name).center().y()); };
    // The rows must be expanded before the table below is built, since its points are worked out
    // at once and a row in a folded group has no rectangle.
    tree.expandAll();
    // The expand button sits in the indent column just left of the item. With a left edge and an
    // indentation of 20, for example, the point is at x = 10.
    const QPoint expandButton(row("Configuration").left() - tree.indentation() / 2, row("Configuration").center().y());
    ASSERT_LT(label("Readers").x() + 40, beside("Readers").x());

    // The defaults describe input with no effect: "Doors" stays current and the group stays open.
    // A case that gives only its input therefore expects it to be ignored.
    struct Case {
        const char* what;
        MouseSteps mouse;
        int key = 0;
        Qt::KeyboardModifiers keyModifiers = {};
        const char* start = "Doors";
        const char* current = "Doors";  // also still selected
        bool groupExpanded = true;
    };
    // In the drag the press makes "Controllers" current, and the moves over the two items below
    // must not carry the selection along.
    const Case cases[] = {
        {"a middle click on a label", MouseClick(Qt::MiddleButton, label("Readers"))},
        {"an extra button's click on a label", MouseClick(Qt::BackButton, label("Readers"))},
        {"a middle double click on the group", MouseDoubleClick(Qt::MiddleButton, label("Configuration"))},
        {"a right double click on the group", MouseDoubleClick(Qt::RightButton, label("Configuration")), 0, {},
         "Doors", "Configuration"},
        {"a drag from one item down to another",
         MouseDrag(Qt::LeftButton, label("Controllers"), {label("Doors"), label("Readers")}), 0, {}, "Doors",
         "Controllers"},
        {"a left click beside a label", MouseClick(Qt::LeftButton, beside("Readers"))},
        {"a left click in an item's indent", MouseClick(Qt::LeftButton, indent("Readers"))},
        {"a Ctrl+click on the selected item", MouseClick(Qt::LeftButton, label("Doors"), Qt::ControlModifier)},
        {"Ctrl+Down", {}, Qt::Key_Down, Qt::ControlModifier},
        {"Ctrl+Space", {}, Qt::Key_Space, Qt::ControlModifier},
        {"- typed on the group", {}, Qt::Key_Minus, {}, "Configuration", "Configuration"},
        // What the platform's tree does take.
        {"a left click on a label", MouseClick(Qt::LeftButton, label("Readers")), 0, {}, "Doors", "Readers"},
        {"a left double click on the group", MouseDoubleClick(Qt::LeftButton, label("Configuration")), 0, {},
         "Doors", "Configuration", false},
        {"a left click on the expand button", MouseClick(Qt::LeftButton, expandButton), 0, {}, "Doors", "Doors",
         false},
        {"the keypad's - on the group", {}, Qt::Key_Minus, Qt::KeypadModifier, "Configuration", "Configuration",
         false},
        {"Down", {}, Qt::Key_Down, {}, "Doors", "Readers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have folded the group, which would hide the items that the stored
        // points refer to.
        tree.expandAll();
        tree.setCurrentItem(item(c.start));
        SendMouseSteps(tree.viewport(), c.mouse);
        // Mouse steps go to the viewport, whose coordinates the points use, while keys go to the
        // tree itself. A key of 0 means that the case has none.
        if (c.key != 0)
            QTest::keyClick(&tree, Qt::Key(c.key), c.keyModifiers);
        EXPECT_EQ(tree.currentItem(), item(c.current)) << tree.currentItem()->text(0).toStdString();
        // Qt keeps the current item and the selected one apart: a Ctrl+click could deselect
        // "Doors" and still leave it current.
        EXPECT_TRUE(item(c.current)->isSelected());
        EXPECT_EQ(group->isExpanded(), c.groupExpanded);
    }
}

TEST(SmallControls, DropDownArrowAndBackgroundPlacement)
{
    // The tip is the lowest point, at y = 11 under a base at y = 6, so the arrow points down.
    const QPolygon arrow = DropDownArrow(QRect(0, 0, 17, 17));
    // s = ((17 - 15) >> 1) + 3 = 4, centre (8, 8)
    EXPECT_EQ(arrow, QPolygon({QPoint(7, 11), QPoint(3, 6), QPoint(12, 6)}));
    // The picture stands on the bottom edge: 300 - 188 = 112. In a height of 100 the result would
    // be -88, so it is held at 0 and the top of the picture stays in view.
    EXPECT_EQ(BgTreePictureY(300, 188), 112);
    EXPECT_EQ(BgTreePictureY(100, 188), 0);

    QWidget parent;
    // Declared after its parent and so destroyed first. In the other order the parent would try to
    // delete a child that lives on the stack.
    CDropDownButton button;
    button.Create(QString(), &parent, QRect(0, 0, 17, 17), 77, true);
    // Starts at 0, so 77 can only have come from the signal sent by the click.
    unsigned sent = 0;
    QObject::connect(&button, &CDropDownButton::commandSent, [&sent](unsigned id) { sent = id; });
    parent.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(sent, 77u);
}
