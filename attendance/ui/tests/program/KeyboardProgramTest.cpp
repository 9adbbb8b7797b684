// The program with both plug-ins of the program folder, driven with the mouse and the keys: the
// keyboard focus stays where the operator works while a page loads or saves, lands in the new
// site after a module switch, a site opened from the menu or the login once its first load has
// ended, and in the left tree on a group's page.
#include "access/shell/tests/program/PluginProgramRun.h"

#include "core/db/DataBase.h"
#include "ui/FrameworkMessages.h"
#include "ui/frame/CommandTarget.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"
#include "ui/panes/MultiTree.h"
#include "ui/propgrid/DockPropPane.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "tests/support/HangLimit.h"

#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Alt with the menu's key opens it; Down steps to the item; Enter chooses it.
void ChooseFromMenu(QWidget& frame, Qt::Key menuKey, int downs)
{
    QTest::keyClick(&frame, menuKey, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the menu opened";
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    // The window system hands the frame its activation back once the menu is gone (the
    // offscreen platform leaves that to the test).
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, korvtest::kHangMs));
}

QTreeWidgetItem* ItemNamed(QTreeWidget& tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item)
{
    const QRect r = tree.visualItemRect(item);
    // On the label, where the operator clicks.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
}

void KeyToFocus(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

// Bob, Carl and Dora in the program's database.
bool StoreEmployees()
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0)
        return false;
    for (const char* name : {"Bob", "Carl", "Dora"})
        if (db.Query(QStringLiteral("INSERT INTO Employee (EmployeeName, Code) VALUES (?, ?)"),
                     {QString::fromLatin1(name), QString::fromLatin1(name)})
            < 0)
            return false;
    return true;
}

bool FocusIn(const QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    return w && focus && (focus == w || w->isAncestorOf(focus));
}

// The focus in the body of a pane of the site the operator works in: not in its help or report
// pane, nor in a pane's tool bar.
bool FocusInWorkPane(CDockSiteBase* site)
{
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (qobject_cast<CPaneBarBase*>(w))
            return false;
    return FocusIn(site) && !FocusIn(site->HelpWebPane()) && !FocusIn(site->ReportPane());
}

} // namespace

TEST(KeyboardProgram, StaysWhereTheOperatorWorksAndLandsInTheSiteTheMenuOpens)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    CKorvelApp& app = run.App();
    ASSERT_EQ(app.InitInstance(), 1);
    ASSERT_TRUE(StoreEmployees());
    CKorvelFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(1100, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, korvtest::kHangMs));

    // The Module menu (Alt+D), its second item: the focus goes into the attendance site, not
    // nowhere.
    ChooseFromMenu(*frame, Qt::Key_D, 1);
    ASSERT_NE(app.ActiveSubSystem(), nullptr);
    ASSERT_EQ(app.ActiveSubSystem()->GetSystemID(), 0xD001);
    ASSERT_NE(frame->CurrentSite(), nullptr);
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(frame->CurrentSite()));
    // The first page of a new installation is the group's page: its text sends the operator to
    // the left tree, and so does the focus.
    auto* left = frame->CurrentLeftPane() ? frame->CurrentLeftPane()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(FocusIn(left)) << "after the module switch to a group's page";

    // Setup > Employee: a site that loads its list as it opens. Once loaded, the keys go to it.
    ChooseFromMenu(*frame, Qt::Key_S, 7);
    CDockSiteBase* employeeSite = frame->CurrentSite();
    ASSERT_NE(employeeSite, nullptr);
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(employeeSite));
    ASSERT_NE(ItemNamed(*employeeSite->findChild<CMultiTree*>(), QStringLiteral("Bob")), nullptr);
    EXPECT_TRUE(FocusInWorkPane(employeeSite)) << "a site opened from the menu, after its first load";
    EXPECT_TRUE(FocusIn(employeeSite->findChild<CMultiTree*>())) << "the employee list";

    // The left tree opens Manual Sign: the focus stays in the tree.
    QTreeWidgetItem* manualSignItem = ItemNamed(*left, QStringLiteral("Manual Sign"));
    ASSERT_NE(manualSignItem, nullptr);
    ClickItem(*left, manualSignItem);
    CDockSiteBase* site = frame->CurrentSite();
    ASSERT_NE(site, nullptr);
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
    EXPECT_TRUE(FocusIn(left)) << "a site opened from the tree";

    // The employee list: each Down loads the next employee's signs, and the focus stays in the
    // list while it loads, so the next Down moves on in the list, not in the left tree.
    CMultiTree* employees = nullptr;
    for (CMultiTree* tree : site->findChildren<CMultiTree*>())
        if (ItemNamed(*tree, QStringLiteral("Bob")))
            employees = tree;
    ASSERT_NE(employees, nullptr);
    ClickItem(*employees, ItemNamed(*employees, QStringLiteral("Bob")));
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
    const int manualSign = app.ActiveSubSystem()->CurrentSite();
    for (const char* next : {"Carl", "Dora"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(FocusIn(employees));
        KeyToFocus(Qt::Key_Down);
        ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
        EXPECT_EQ(app.ActiveSubSystem()->CurrentSite(), manualSign) << "the page did not switch";
        EXPECT_EQ(left->currentItem(), manualSignItem);
        ASSERT_NE(employees->currentItem(), nullptr);
        EXPECT_EQ(employees->currentItem()->text(0), QString::fromLatin1(next));
        EXPECT_TRUE(FocusIn(employees)) << "the focus stayed in the list";
    }

    // A report from the Report menu (Alt+R), its first item: the focus goes into its site.
    ChooseFromMenu(*frame, Qt::Key_R, 0);
    ASSERT_NE(app.ActiveSubSystem()->CurrentSite(), manualSign);
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(frame->CurrentSite()));
    EXPECT_TRUE(FocusInWorkPane(frame->CurrentSite())) << "a report opened from the menu";
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}

namespace {

CProperty* RowNamed(CProperty* row, const QString& name)
{
    if (!row || row->GetName() == name)
        return row;
    for (int i = 0; i < row->GetSubItemsCount(); ++i)
        if (CProperty* found = RowNamed(row->GetSubItem(i), name))
            return found;
    return nullptr;
}

CProperty* RowNamed(CPropList& grid, const QString& name)
{
    for (int i = 0; i < grid.GetTotalItems(); ++i)
        if (CProperty* row = RowNamed(grid.GetProperty(i), name))
            return row;
    return nullptr;
}

// The program with three employees, Setup > Employee opened from the menu and its first load
// ended; the site.
CDockSiteBase* OpenEmployeesFromTheMenu(PluginProgramRun& run)
{
    CKorvelApp& app = run.App();
    if (app.InitInstance() != 1 || !StoreEmployees())
        return nullptr;
    CKorvelFrame* frame = app.Frame();
    frame->showNormal();
    frame->resize(1100, 700);
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame, korvtest::kHangMs))
        return nullptr;
    ChooseFromMenu(*frame, Qt::Key_D, 1);
    if (!frame->CurrentSite() || !PluginProgramRun::WaitWhileTreesDisabled(frame->CurrentSite()))
        return nullptr;
    ChooseFromMenu(*frame, Qt::Key_S, 7);
    CDockSiteBase* site = frame->CurrentSite();
    if (!site || !PluginProgramRun::WaitWhileTreesDisabled(site))
        return nullptr;
    return site;
}

} // namespace

// The Save button takes the focus with its click; Save is off once the page has saved. The keys
// go back to the page, not on to the left tree, where Down would open another site.
TEST(KeyboardProgram, AfterASaveByItsButtonTheKeysStayInThePage)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    CDockSiteBase* site = OpenEmployeesFromTheMenu(run);
    ASSERT_NE(site, nullptr);
    CKorvelApp& app = run.App();
    auto* employees = site->findChild<CMultiTree*>();
    ASSERT_NE(employees, nullptr);
    ClickItem(*employees, ItemNamed(*employees, QStringLiteral("Bob")));
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
    CPropList* grid = nullptr;
    CProperty* telephone = nullptr;
    for (CPropList* g : site->findChildren<CPropList*>())
        if (CProperty* row = RowNamed(*g, QStringLiteral("Telephone")))
            grid = g, telephone = row;
    ASSERT_NE(telephone, nullptr);
    CDockPropPane* page = nullptr;
    for (QWidget* w = grid; w && !page; w = w->parentWidget())
        page = dynamic_cast<CDockPropPane*>(w);
    ASSERT_NE(page, nullptr);
    ClickRowValue(*grid, telephone);
    TypeAndEnter(QStringLiteral("555"));

    page->ToolBar().RunIdleUpdate();
    QWidget* save = nullptr;
    for (QWidget* control : page->ToolBar().Controls())
        if (control && ControlId(control) == CDockPropPane::kCmdSave)
            save = control;
    ASSERT_TRUE(save && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
    {
        CDataBase db;
        ASSERT_GE(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Query(QStringLiteral("SELECT Telephone FROM Employee WHERE EmployeeName = 'Bob'"), {}), 0);
        ASSERT_TRUE(db.HasData());
        EXPECT_EQ(db.GetField(0).toString(), QStringLiteral("555")) << "saved";
    }
    EXPECT_TRUE(FocusIn(page)) << "the keys are in the page that saved";
    const int employeeSite = app.ActiveSubSystem()->CurrentSite();
    KeyToFocus(Qt::Key_Down);
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(app.Frame()->CurrentSite()));
    EXPECT_EQ(app.ActiveSubSystem()->CurrentSite(), employeeSite) << "Down opened no other site";
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}

// The program starts again on the last site, which loads as the frame shows: after the login the
// keys go to its list, not to its help pane.
TEST(KeyboardProgram, AfterTheLoginTheKeysGoToTheLastSitesList)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    ASSERT_NE(OpenEmployeesFromTheMenu(run), nullptr);
    ASSERT_EQ(run.Restart(), 1);
    run.unexpected.removeIf([](const QString& modal) { return modal.startsWith(QStringLiteral("CDlgDatabaseBackup")); });
    CKorvelFrame* frame = run.App().Frame();
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, korvtest::kHangMs));
    CDockSiteBase* site = frame->CurrentSite();
    ASSERT_NE(site, nullptr);
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
    auto* employees = site->findChild<CMultiTree*>();
    ASSERT_NE(employees, nullptr);
    ASSERT_NE(ItemNamed(*employees, QStringLiteral("Bob")), nullptr);
    EXPECT_TRUE(FocusIn(employees)) << "the employee list after the login, not "
                                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}

TEST(KeyboardProgram, EachMenuOfTheMenuBarHasAKeyOfItsOwn)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    CKorvelApp& app = run.App();
    ASSERT_EQ(app.InitInstance(), 1);
    for (const int system : {0xD000, 0xD001}) {
        SCOPED_TRACE(system);
        app.ActivateSubSystem(system);
        QMap<QChar, QString> keys;
        for (QAction* top : app.Frame()->menuBar()->actions()) {
            const QString text = top->text();
            const int amp = text.indexOf(u'&');
            ASSERT_GE(amp, 0) << text.toStdString() << " has no key";
            ASSERT_LT(amp + 1, text.size());
            const QChar key = text.at(amp + 1).toLower();
            EXPECT_FALSE(keys.contains(key)) << "Alt+" << QString(key).toStdString() << ": " << text.toStdString()
                                             << " and " << keys.value(key).toStdString();
            keys.insert(key, text);
        }
    }
}

namespace {

// Acts on the first window find() returns once it is up: polled from the event loop that runs it
// (a menu's or a modal window's), as the operator answers what he sees.
void WhenUp(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    auto deadline = std::make_shared<QDeadlineTimer>(PluginProgramRun::kWorkerWaitMs);
    QObject::connect(poll, &QTimer::timeout, [poll, find = std::move(find), act = std::move(act), deadline] {
        QWidget* up = find();
        if (up == nullptr && !deadline->hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (up != nullptr)
            act(up);
    });
    poll->start();
}

void AnswerModal(std::function<void(QWidget*)> answer)
{
    WhenUp([] { return QApplication::activeModalWidget(); }, std::move(answer));
}

// Right click on an item (the window system sends the context menu), then the menu's item.
void ChooseFromItemMenu(QTreeWidget& tree, QTreeWidgetItem* item, const QString& command)
{
    WhenUp([] { return QApplication::activePopupWidget(); }, [command](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (action->text().remove(u'&') == command) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        ADD_FAILURE() << "no menu item " << command.toStdString();
        popup->close();
    });
    const QPoint at = tree.visualItemRect(item).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &event);
}

QPushButton* ButtonNamed(QWidget* window, const QString& text)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text().remove(u'&') == text)
            return button;
    return nullptr;
}

// The list of a site's pane that holds the item named.
CMultiTree* ListHolding(CDockSiteBase* site, const QString& name)
{
    for (CMultiTree* tree : site->findChildren<CMultiTree*>())
        if (ItemNamed(*tree, name))
            return tree;
    return nullptr;
}

} // namespace

// Every end of a walk or a dialog opened on a pane gives the keys back to the list the operator
// worked in, whatever the window system does with the activation meanwhile: Down then moves in
// that list and opens no other site.
TEST(KeyboardProgram, AfterAWalkOrADialogTheKeysAreBackInTheList)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    CKorvelApp& app = run.App();
    ASSERT_EQ(app.InitInstance(), 1);
    ASSERT_TRUE(StoreEmployees());
    {
        CDataBase db;
        ASSERT_GE(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Query(QStringLiteral("INSERT INTO Controller (CtrlName, CommMode, CommData1, CommData2) "
                                          "VALUES ('Front', 1, 0, 0), ('Rear', 1, 0, 1), ('Side', 1, 0, 2)"),
                           {}),
                  0);
    }
    CKorvelFrame* frame = app.Frame();
    frame->showNormal();
    frame->resize(1100, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, korvtest::kHangMs));

    struct Case {
        const char* what;
        int module;          // the Module menu's item
        const char* page;    // the left tree's item
        const char* item;    // the list's item the operator works on
        std::function<void(CMultiTree&, QTreeWidgetItem*)> act;
        const char* reported;   // a line of the report pane the command left (null: none)
    };
    const Case cases[] = {
        {"Delete Controller, the question answered with OK", 0, "Controller", "Rear",
         [](CMultiTree& list, QTreeWidgetItem* item) {
             AnswerModal([](QWidget* box) { QTest::mouseClick(ButtonNamed(box, QStringLiteral("OK")), Qt::LeftButton); });
             ChooseFromItemMenu(list, item, QStringLiteral("Delete Controller"));
         },
         "Rear deleted."},
        {"the list's Refresh by its tool-bar button", 0, "Controller", "Side",
         [](CMultiTree& list, QTreeWidgetItem*) {
             // The pane's first tool-bar button: its click takes the keys with it.
             CDockPane* pane = nullptr;
             for (QWidget* w = &list; w && !pane; w = w->parentWidget())
                 pane = dynamic_cast<CDockPane*>(w);
             auto* bar = pane ? pane->findChild<CPaneBarBase*>() : nullptr;
             ASSERT_NE(bar, nullptr);
             bar->RunIdleUpdate();
             QWidget* refresh = bar->Controls().value(0);
             ASSERT_TRUE(refresh != nullptr && refresh->isEnabled());
             QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
         },
         "The controllers are loaded."},
        {"Change Communication Password answered with OK", 0, "Controller", "Front",
         [](CMultiTree& list, QTreeWidgetItem* item) {
             AnswerModal([](QWidget* dialog) {
                 auto* grid = dialog->findChild<CPropList*>();
                 // No events run meanwhile: the program's catch-all answer would take the dialog.
                 for (int row = 0; grid && row < 2; ++row) {
                     QLineEdit* editor = ClickRowValue(*grid, grid->GetProperty(row));
                     ASSERT_NE(editor, nullptr);
                     QTest::keyClicks(editor, QStringLiteral("12ab"));
                     QTest::keyClick(editor, Qt::Key_Return);
                 }
                 QPushButton* ok = ButtonNamed(dialog, QStringLiteral("OK"));
                 ASSERT_TRUE(ok != nullptr && ok->isEnabled());
                 QTest::mouseClick(ok, Qt::LeftButton);
             });
             ChooseFromItemMenu(list, item, QStringLiteral("Change Communication Password..."));
         },
         "Changing the communication password..."},
        {"User Management from the Leave page, closed", 1, "Leave", "Carl",
         [](CMultiTree&, QTreeWidgetItem*) {
             AnswerModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
             ChooseFromMenu(*QApplication::activeWindow(), Qt::Key_P, 0);
         },
         nullptr},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.module != module) {
            ChooseFromMenu(*frame, Qt::Key_D, c.module);
            module = c.module;
            ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(frame->CurrentSite()));
        }
        auto* left = frame->CurrentLeftPane()->findChild<QTreeWidget*>();
        ClickItem(*left, ItemNamed(*left, QString::fromLatin1(c.page)));
        CDockSiteBase* site = frame->CurrentSite();
        ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
        CMultiTree* list = ListHolding(site, QString::fromLatin1(c.item));
        ASSERT_NE(list, nullptr);
        ClickItem(*list, ItemNamed(*list, QString::fromLatin1(c.item)));
        ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
        ASSERT_TRUE(FocusIn(list));

        c.act(*list, ItemNamed(*list, QString::fromLatin1(c.item)));
        // The window system makes the frame active again once the modal window is gone, while the
        // walk it started may still run.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, korvtest::kHangMs));
        ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(site));
        if (c.reported)
            EXPECT_TRUE(site->ReportPane()->TextControl()->toPlainText().contains(QString::fromLatin1(c.reported)));
        EXPECT_TRUE(FocusIn(list)) << "the keys are in "
                                   << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        const int shown = app.ActiveSubSystem()->CurrentSite();
        QTreeWidgetItem* before = list->currentItem();
        KeyToFocus(before == list->topLevelItem(0) ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(frame->CurrentSite()));
        EXPECT_EQ(app.ActiveSubSystem()->CurrentSite(), shown) << "the key opened no other site";
        EXPECT_NE(list->currentItem(), before) << "the key moved in the list";
    }
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}
