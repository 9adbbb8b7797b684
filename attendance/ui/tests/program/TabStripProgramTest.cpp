// The program with both plug-ins of the program folder: whatever the operator does, the tab strip
// marks the tab of the site shown, through module switches, site commands, tab clicks and
// restarts, in every order, and the tabs that are not marked answer a click.
#include "access/shell/tests/program/PluginProgramRun.h"

#include "ui/FrameworkMessages.h"
#include "ui/bars/TabTool.h"

#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int kAccess = 0xD000;
constexpr int kAttendance = 0xD001;

enum class Do { Module, Site, ClickTab, Restart };

struct Step {
    Do what;
    int value;    // the module's id, the site's number or the tab's number
    int system;   // then shown: the subsystem ...
    int tab;      // ... and the tab of its site
};

const char* Name(Do what)
{
    switch (what) {
    case Do::Module: return "module";
    case Do::Site: return "site";
    case Do::ClickTab: return "click on tab";
    case Do::Restart: return "restart";
    }
    return "";
}

int MarkedTab(CKorvelFrame& frame)
{
    const CExTabButton* marked = frame.TabTool()->Current();
    return marked ? int(marked->CommandId() - kTabCommandBase) : -1;
}

} // namespace

TEST(TabStripProgram, MarksTheTabOfTheShownSiteThroughSwitchesSitesClicksAndRestarts)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    ASSERT_EQ(run.App().InitInstance(), 1);
    // Help pages, quick to open: access 0 (set-up tab 0) and 40 (query tab 2), attendance 0 (set-up
    // tab 0) and 32 (query tab 1). A subsystem reopens its last site when it comes back, a restart
    // the last subsystem's.
    const Step steps[] = {
        {Do::Site, 40, kAccess, 2},
        {Do::Module, kAttendance, kAttendance, 0},
        {Do::Module, kAccess, kAccess, 2},
        {Do::Restart, 0, kAccess, 2},
        {Do::ClickTab, 0, kAccess, 0},
        {Do::ClickTab, 2, kAccess, 2},
        {Do::Module, kAttendance, kAttendance, 0},
        {Do::Site, 32, kAttendance, 1},
        {Do::Module, kAccess, kAccess, 2},
        {Do::Site, 0, kAccess, 0},
        {Do::Module, kAttendance, kAttendance, 1},
        {Do::Restart, 0, kAttendance, 1},
        {Do::ClickTab, 0, kAttendance, 0},
        {Do::Site, 32, kAttendance, 1},
        {Do::Module, kAccess, kAccess, 0},
        {Do::Site, 40, kAccess, 2},
        {Do::Module, kAttendance, kAttendance, 1},
        {Do::ClickTab, 0, kAttendance, 0},
        {Do::Module, kAccess, kAccess, 2},
        {Do::Restart, 0, kAccess, 2},
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++number << ": " << Name(step.what) << " " << step.value);
        CKorvelFrame* frame = run.App().Frame();
        ASSERT_NE(frame, nullptr);
        switch (step.what) {
        case Do::Module:
            frame->OnCmdMsg(unsigned(step.value));
            break;
        case Do::Site:
            frame->OnCmdMsg(kSiteCommandBase + unsigned(step.value));
            break;
        case Do::ClickTab: {
            CExTabButton* button = frame->TabTool()->Button(unsigned(step.value));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            break;
        }
        case Do::Restart:
            ASSERT_EQ(run.Restart(), 1);
            frame = run.App().Frame();
            ASSERT_NE(frame, nullptr);
            break;
        }
        QApplication::processEvents();
        CSubSystem* active = run.App().ActiveSubSystem();
        ASSERT_NE(active, nullptr);
        ASSERT_NE(frame->CurrentSite(), nullptr);
        const unsigned shown = unsigned(frame->CurrentSite()->SiteId());
        EXPECT_EQ(active->GetSystemID(), step.system);
        EXPECT_EQ(int(shown >> 16), step.system) << "the site shown";
        EXPECT_EQ(int(shown >> 8 & 0xFF), step.tab) << "the site shown";
        EXPECT_EQ(MarkedTab(*frame), step.tab) << "the marked tab";
    }
    // Closing the program offers the database backup, as it does for the operator.
    const QStringList unexpected = run.unexpected.filter(QRegularExpression(QStringLiteral("^(?!CDlgDatabaseBackup )")));
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u',').toStdString();
}
