// The menus of both plug-ins in English: every pop-up and item of the menu bars, at every level, and
// every item of the panes' and pages' context menus shows the text the English tables hold for its
// key, so a menu entry without a text shows up here as missing.
#include "access/config/alarm/AlarmPane.h"
#include "access/config/antipassback/APGroupPage.h"
#include "access/config/antipassback/APGroupPane.h"
#include "access/config/controller/CtrlPane.h"
#include "access/config/door/GatePane.h"
#include "access/config/email/EmailPage.h"
#include "access/config/fingerprint/FingerprintReaderSite.h"
#include "access/config/lift/LiftPage.h"
#include "access/config/lift/LiftPane.h"
#include "access/config/schedule/HolidayPane.h"
#include "access/config/schedule/WeekPage.h"
#include "access/config/schedule/WeekPane.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/live/MapMonitorPane.h"
#include "access/monitor/map/DockMapPane.h"
#include "access/monitor/map/DockMapVList.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/map/DoorCommands.h"
#include "access/monitor/map/MapElement.h"
#include "access/personnel/card/CardPane.h"
#include "access/personnel/department/DepartmentSite.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeeSite.h"
#include "access/personnel/face/FacePane.h"
#include "access/personnel/face/FaceTerminalSite.h"
#include "access/personnel/fingerprint/FingerprintPane.h"
#include "access/personnel/group/GroupSite.h"
#include "access/shell/SystemAccess.h"
#include "access/transfer/TransferKinds.h"
#include "attendance/ui/AtDockCountPane.h"
#include "attendance/ui/SystemAttendance.h"
#include "attendance/ui/records/RecordPage.h"
#include "attendance/ui/records/RecordTreePanes.h"
#include "attendance/ui/rules/AtDockCareProp.h"
#include "attendance/ui/rules/AtRuleListPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPane.h"

#include "tests/support/MenuTextSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/User.h"
#include "core/VersionControl.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds the menus of both plug-ins as models and compares each entry with the English text table
// of its section. Helper templates turn a pane, a page or a plain entry list into a ContextMenu,
// which carries the section to check against, and two functions collect these for access and
// attendance. The fixture must load the texts and grant the rights before any menu is built,
// because the menus are made inside the tests. Both tests end in EntriesWithoutTheirText, whose
// list of wrong entries must be empty.
constexpr unsigned kMenuResource = 6000;
constexpr unsigned kSelectAllCommand = 32785, kInvertSelectCommand = 32786;

// A context menu as its pane or page makes it, with the section its texts come from.
struct ContextMenu {
    // Appears only in the failure trace; several menus may share a name.
    const char* name;
    unsigned section;
    CMenuModel menu;
};

// A menu given as entries {command, built-in caption}, re-texted as its pane does.
template <class Entries>
ContextMenu EntryMenu(const char* name, unsigned section, const Entries& entries)
{
    // The model starts empty and is filled in the order of the entries, so separators keep their
    // place.
    ContextMenu menu{name, section, {}};
    for (const record_frame::MenuEntry& entry : entries) {
        // Command 0 marks a separator, so its caption is not used.
        if (entry.command == 0)
            menu.menu.AddSeparator();
        else
            menu.menu.AddCommand(entry.command, QString::fromUtf8(entry.caption));
    }
    // Runs after all entries are added, since it works on the finished model. The section is the
    // one stored in the result, so the test later looks in the same table that supplied the texts.
    HarbixChangeMenu(&menu.menu, section, 0, 0);
    return menu;
}

// The entry lists of a record pane and of a grid page, read from a pane or page built for it.
template <class Pane, class... Args>
ContextMenu PaneMenu(const char* name, Args... args)
{
    // With no arguments this still declares a value-initialised object and not a function, because
    // a pack expansion does not change how the declaration is parsed. One template therefore
    // serves panes with and without a flavour.
    const Pane pane(args...);
    return EntryMenu(name, pane.Spec().menuSection, pane.Spec().menu);
}

template <class Page>
ContextMenu GridMenu(const char* name)
{
    const Page page;
    return EntryMenu(name, page.GridSpec().menuSection, page.GridSpec().menu);
}

// The menu a pane or page builds itself; the model keeps its captions and ids, not its actions.
ContextMenu BuiltMenu(const char* name, unsigned section, QMenu* menu)
{
    // The model must be taken first, as the widget is gone after the next line. This function owns
    // the menu passed in, so a caller must not use or delete it afterwards.
    ContextMenu built{name, section, MenuModelFromWidget(menu)};
    delete menu;
    return built;
}

template <class Pane>
ContextMenu TreeMenu(const char* name)
{
    Pane pane;
    // The shell is built before the pane is asked for its menu. The menu is deleted inside
    // BuiltMenu while the pane still lives, so even a menu parented to the pane is not deleted
    // twice: a QObject leaves its parent when destroyed.
    pane.BuildShell();
    return BuiltMenu(name, Pane::kMenuSection, pane.CreatePopupMenu());
}

template <class Page>
ContextMenu SettingsMenu(const char* name)
{
    // Unlike a tree pane, a settings page is asked for its menu without a shell being built first.
    Page page;
    return BuiltMenu(name, Page::kMenuSection, page.CreatePopupMenu());
}

// A pane or page missing from this list is not checked, so a new one with a context menu needs a
// line here.
std::vector<ContextMenu> AccessContextMenus()
{
    std::vector<ContextMenu> menus;
    menus.push_back(PaneMenu<CAcDockCtrlPane>("controllers"));
    menus.push_back(PaneMenu<CAcDockGatePane>("doors"));
    menus.push_back(PaneMenu<CAcDockAlarmPane>("alarm inputs"));
    menus.push_back(PaneMenu<CAcDockWeekPane>("week schedules"));
    menus.push_back(GridMenu<CAcDockWeekProp>("week times"));
    menus.push_back(PaneMenu<CAcDockHolidayPane>("holiday schedules"));
    menus.push_back(PaneMenu<CAcDockAPGroupPane>("anti-passback groups"));
    menus.push_back(GridMenu<CAcDockAPGroupProp>("anti-passback readers"));
    menus.push_back(PaneMenu<CAcDockLiftPane>("lift employees"));
    menus.push_back(GridMenu<CAcDockLiftProp>("lift floors"));
    menus.push_back(PaneMenu<CAcDockFingerprintReaderPane>("fingerprint controllers"));
    menus.push_back(SettingsMenu<CAcDockEmailProp>("e-mail settings"));
    menus.push_back(PaneMenu<CAcDockEmployeesPane>("access groups"));
    menus.push_back(GridMenu<CAcDockEmployeesProp>("access group rights"));
    menus.push_back(PaneMenu<CAcDockCardPane>("cards"));
    menus.push_back(PaneMenu<CAcDockDepartmentPane>("departments"));
    menus.push_back(PaneMenu<CAcDockEmployeePane>("employees"));
    // The photo menu's section and entries are constants of the class, so no page has to be built.
    menus.push_back(
        EntryMenu("employee photo", CAcDockEmployeeProp::kPhotoMenuSection, CAcDockEmployeeProp::kPhotoMenu));
    menus.push_back(PaneMenu<CAcDockMirovDevPane>("face terminals"));
    menus.push_back(PaneMenu<CAcDockFacePane>("faces"));
    menus.push_back(PaneMenu<CAcDockFingerprintPane>("fingerprints"));
    for (TransferKind kind : {TransferKind::Download, TransferKind::EventUpload, TransferKind::AlarmUpload})
        menus.push_back(EntryMenu("transfer", TransferKindOf(kind).menuSection, TransferKindOf(kind).menu));
    menus.push_back(TreeMenu<CAcDockListMonitorPane>("list monitor"));

    // The pane stays alive until the function returns, while the list gets a model of its own.
    CAcDockMapPane map;
    menus.push_back({"map editor", map_pane::kMenuTexts, map.ContextMenu()});
    // Every video system's item, also one the code would leave out for want of a text.
    for (int system : {0, 1, 2, 3})
        menus.push_back({"camera list", camera_list::kMenuTexts,
                         camera_list::Menu(system, [](unsigned command) {
                             // The extra argument stands in for a text that is missing. The item
                             // then stays in the menu with the caption "shown", which differs from
                             // the table and is reported, where an omitted item would pass
                             // unnoticed.
                             return LangText(2, camera_list::kMenuTexts, command, QStringLiteral("shown"));
                         })});
    // Every door command with playback; the map monitor's door and camera menus.
    menus.push_back({"camera view", DoorCommands::kMenuTexts, camera_view::Menu(true, true)});
    // One monitor prepares the menus of both elements. ContextMenu holds its model by value, so
    // the second call does not change the entry stored by the first.
    CAcDockMonitorPane monitor;
    CMapElement2 door(1, 1, kDoorStates, nullptr, 0, kElemDoor, 0, QString(), 0);
    // The door gets its video id before PrepareMenu sees it, because the menu is prepared from the
    // state the element has at that moment.
    door.SetVideoId(0);
    CMapElement2 camera(-1, 0, kCameraStates, nullptr, 0, kElemCamera, 0, QString(), 0);
    for (const CMapElement2* element : {&door, &camera})
        menus.push_back({"map monitor", DoorCommands::kMenuTexts, monitor.PrepareMenu(element)});
    return menus;
}

std::vector<ContextMenu> AttendanceContextMenus()
{
    std::vector<ContextMenu> menus;
    // Controllers and employees use the same pane classes as the access list, built here with the
    // attendance flavour; section and entries are read from that instance.
    menus.push_back(PaneMenu<CAcDockCtrlPane>("controllers", ServiceFlavour::Attendance));
    menus.push_back(PaneMenu<CAcDockEmployeePane>("employees", ServiceFlavour::Attendance));
    // The rule lists are described by data, so the spec is enough and no pane is created.
    menus.push_back(EntryMenu("day rules", kDayRuleList.menuSection, RuleListSpec(kDayRuleList).menu));
    menus.push_back(EntryMenu("holidays", kHolidayList.menuSection, RuleListSpec(kHolidayList).menu));
    menus.push_back(PaneMenu<CAtDockTeamRegularPane>("shift plan employees"));
    menus.push_back(PaneMenu<CAtDockLeavePane>("leave employees"));
    menus.push_back(PaneMenu<CAtDockOvertimePane>("overtime employees"));
    menus.push_back(PaneMenu<CAtDockSourceSignPane>("manual sign employees"));
    // The specs are copied into the list of the loop, so the references stay valid after the
    // temporary pages are gone.
    for (const at_records::RecordPageSpec& page :
         {at_records::LeavePage().spec, at_records::OvertimePage().spec, at_records::SourceSignPage().spec})
        menus.push_back(EntryMenu("records", page.menuSection, at_records::PageMenu(page)));
    menus.push_back(TreeMenu<CAtDockCountPane>("count"));
    menus.push_back(SettingsMenu<CAtDockCareProp>("employee care"));
    return menus;
}

// Expert mode and every right, so that every item is offered.
class PluginMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texts come first: menus take their captions while they are built, and later loading
        // would not reach captions already copied.
        LoadEnglishTexts();
        GetVersionControl()->m_bExpertMode = 1;
        g_user.m_strRight = QString(CUser::kRightDigits, u'F');
    }
    void TearDown() override
    {
        *GetVersionControl() = m_settings;
        // The rights and the version settings are global, so leaving them changed would affect
        // tests that run later in the same process.
        g_user.m_strRight = m_rights;
    }

private:
    // Member initialisers run when the fixture is constructed, before SetUp, so both copies hold
    // the values from before the test. Moving them behind the changes in SetUp would make TearDown
    // restore the test's own settings.
    const CVersionControl m_settings = *GetVersionControl();
    const QString m_rights = g_user.m_strRight;
};

} // namespace

TEST_F(PluginMenus, EveryEntryShowsItsEnglishText)
{
    CSystemAccess access;
    CSystemAttendance attendance;
    // The casts give both elements one type, which a braced list in a range loop needs.
    for (CSubSystem* subsystem : {static_cast<CSubSystem*>(&access), static_cast<CSubSystem*>(&attendance)}) {
        // The system number fills the bits from 16 upwards and the menu resource the lower part:
        // number 2 would give 0x20000 + 0x1770 = 0x21770, the form the trace prints.
        const unsigned section = (unsigned(subsystem->GetSystemID()) << 16) + kMenuResource;
        SCOPED_TRACE(QStringLiteral("section 0x%1").arg(section, 0, 16).toStdString());
        std::unique_ptr<QMenu> menu(subsystem->CreateSystemMenu());
        // A null menu ends the whole test here, before it is dereferenced; a sub-system later in
        // the loop is then not checked.
        ASSERT_NE(menu, nullptr);
        // An empty menu has no wrong entries and would pass the check below, so emptiness is
        // tested by itself.
        EXPECT_FALSE(menu->actions().isEmpty());
        CMenuModel model = MenuModelFromWidget(menu.get());
        const QStringList wrong = EntriesWithoutTheirText(model, section);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(PluginMenus, EveryContextMenuEntryShowsItsEnglishText)
{
    // The list holds functions, not finished menus, so the menus of each plug-in are built in this
    // loop, after SetUp has run.
    for (auto* menus : {AccessContextMenus, AttendanceContextMenus}) {
        // The returned vector lives as long as the loop, so the references into it stay valid.
        for (ContextMenu& m : menus()) {
            SCOPED_TRACE(QStringLiteral("%1, section 0x%2").arg(QString::fromUtf8(m.name)).arg(m.section, 0, 16)
                             .toStdString());
            // As for the menu bars, a menu without items would otherwise count as correct.
            EXPECT_GT(m.menu.Count(), 0);
            const QStringList wrong = EntriesWithoutTheirText(m.menu, m.section);
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
            // The tree commands read alike in every menu.
            for (const CMenuItem& item : m.menu.Items()) {
                // The wording is fixed here and not read from a table, so a section whose own text
                // differs fails even though its entry matches that table. Menus without these
                // commands pass.
                if (item.id == kSelectAllCommand)
                    EXPECT_EQ(item.text, QStringLiteral("Select All"));
                if (item.id == kInvertSelectCommand)
                    EXPECT_EQ(item.text, QStringLiteral("Invert Select"));
            }
        }
    }
}
