// Keyboard reach: in every site of both workspaces, opened as the operator opens it in a maximised
// window, Tab pressed from where the keys are visits only controls the operator can see, and the
// pane whose control has the focus shows it in its title.
#include "tests/walk/WalkProgram.h"

#include "access/shell/SiteIndex.h"
#include "attendance/ui/AtSiteIndex.h"
#include "shell/frame/KorvelFrame.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/frame/SubSystem.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace walk {
namespace {

// Tabs pressed at most in one site (a property grid takes one per row).
constexpr int kMostTabs = 160;

QString Named(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (dynamic_cast<const CDockPane*>(p)) {
            name += QStringLiteral(" in ") + QString::fromLatin1(p->metaObject()->className());
            break;
        }
    return name;
}

// Where the control can be seen: its rectangle cut by every parent's is not empty, what is
// drawn at its middle is the control (or a part of it), and no floating window of the program
// lies over that middle.
bool Seen(const QWidget* w)
{
    if (!w->isVisible())
        return false;
    QWidget* window = w->window();
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    shown &= window->rect();
    if (shown.isEmpty())
        return false;
    QWidget* drawn = window->childAt(shown.center());
    if (!drawn || (drawn != w && !w->isAncestorOf(drawn)))
        return false;
    const QPoint middle = window->mapToGlobal(shown.center());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && top->windowType() == Qt::Tool && top->parentWidget()
            && top->parentWidget()->window() == window && top->frameGeometry().contains(middle))
            return false;
    return true;
}

CDockPane* PaneOf(const QWidget* w)
{
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto* pane = dynamic_cast<const CDockPane*>(p))
            return const_cast<CDockPane*>(pane);
    return nullptr;
}

struct ReachSite {
    int system;
    int number;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const ReachSite& s)
{
    return out << s.system << " site " << s.number << " " << s.name;
}

std::vector<ReachSite> Sites(int system)
{
    std::vector<ReachSite> sites;
    const auto& entries = system == CSubSystem::kAccessSystemId ? SiteIndex::Entries() : AtSiteIndex::Entries();
    for (const SiteIndex::SiteEntry& entry : entries)
        if (entry.kind != SiteIndex::SiteKind::None)
            sites.push_back({system, entry.site, entry.name});
    return sites;
}

class TabReach : public SharedProgramSuite {};

TEST_P(TabReach, EveryStopIsAControlTheOperatorSees)
{
    ASSERT_NE(Program().Frame(), nullptr);
    CKorvelFrame* frame = Program().Frame();
    // As the program shows it: maximised, so that floating sites lie where they lie for the
    // operator (over the panes they are placed on, not moved back into a smaller screen).
    frame->showMaximized();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, korvtest::kHangMs));
    Program().Op().Switch(GetParam());
    for (const ReachSite& site : Sites(GetParam())) {
        SCOPED_TRACE(site);
        CDockSiteBase* opened = Program().Op().Open(site.number);
        ASSERT_NE(opened, nullptr);
        // A floating site shown with the site takes the activation on this platform (a window
        // manager leaves it with the frame): the frame takes it back, as the operator's window has it.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
            frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame, korvtest::kHangMs));
        }
        // The walk starts where the keys are once the site has opened from its command.
        QWidget* start = QApplication::focusWidget();
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(Seen(start)) << "the site opens with the focus on an unseen control: " << Named(start).toStdString();
        QStringList stops;
        for (int i = 0; i < kMostTabs; ++i) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "after " << stops.join(QStringLiteral(" > ")).toStdString();
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (focus == start)
                break;
            stops << Named(focus);
            EXPECT_TRUE(Seen(focus)) << "an unseen Tab stop: " << Named(focus).toStdString() << " geometry "
                                     << focus->geometry().width() << "x" << focus->geometry().height() << " after "
                                     << stops.join(QStringLiteral(" > ")).toStdString();
            if (CDockPane* pane = PaneOf(focus))
                EXPECT_TRUE(pane->IsHighlighted()) << "the title of " << Named(pane).toStdString()
                                                   << " does not show the focus of " << Named(focus).toStdString();
        }
        std::printf("[tab] %s from %s: %s\n", site.name, qPrintable(Named(start)), qPrintable(stops.join(QStringLiteral(" > "))));
    }
}

INSTANTIATE_TEST_SUITE_P(Workspace, TabReach,
                         ::testing::Values(int(CSubSystem::kAccessSystemId), int(CSubSystem::kAttendanceSystemId)));

} // namespace
} // namespace walk
