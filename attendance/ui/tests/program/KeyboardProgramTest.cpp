// The program with both plug-ins of the program folder, driven with the mouse and the keys: the
// keyboard focus stays where the operator works while a page loads, and lands in the new site
// after a module switch or a site opened from the menu.
#include "access/shell/tests/program/PluginProgramRun.h"

#include "core/db/DataBase.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"
#include "ui/panes/MultiTree.h"

#include <QMap>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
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
    {
        CDataBase db;
        ASSERT_GE(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        for (const char* name : {"Bob", "Carl", "Dora"})
            ASSERT_GE(db.Query(QStringLiteral("INSERT INTO Employee (EmployeeName, Code) VALUES (?, ?)"),
                                 {QString::fromLatin1(name), QString::fromLatin1(name)}),
                      0);
    }
    CKorvelFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(1100, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    // The Module menu (Alt+D), its second item: the focus goes into the attendance site, not
    // nowhere.
    ChooseFromMenu(*frame, Qt::Key_D, 1);
    ASSERT_NE(app.ActiveSubSystem(), nullptr);
    ASSERT_EQ(app.ActiveSubSystem()->GetSystemID(), 0xD001);
    ASSERT_NE(frame->CurrentSite(), nullptr);
    ASSERT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(frame->CurrentSite()));
    EXPECT_TRUE(FocusInWorkPane(frame->CurrentSite())) << "after the module switch";

    // The left tree opens Manual Sign: the focus stays in the tree.
    auto* left = frame->CurrentLeftPane() ? frame->CurrentLeftPane()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(left, nullptr);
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
