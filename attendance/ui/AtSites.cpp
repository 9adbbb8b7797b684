/*
 * Describes the attendance sites as data and creates them by class name. BuildSpecs fills the
 * descriptions through helpers that share pane ids and docking shapes, and AtSiteSpecs keeps the
 * finished list. CreateAtSite picks a maker by name; an attendance class then finds its
 * description by its own name and hands it to the base site class. A new attendance site therefore
 * needs the same name in its description, its class and the maker table. The shift-plan site adds
 * behaviour of its own: it passes one busy state to its panes and starts the pattern pane's load
 * itself.
 */
#include "attendance/ui/AtSites.h"

#include "access/shell/AcSitePane.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr AcText SiteText(unsigned mainId, unsigned stringId)
{
    return AcText{1, mainId, stringId, false};
}

// The form of the hosted event query is titled from this plug-in's texts.
constexpr AcText kHostedEventFormTitle = SiteText(0xD0010000, 70);

// Pane ids of the work sites (list 1, page 2, report 3, help 4).
constexpr unsigned kList = 1;
constexpr unsigned kPage = 2;
constexpr unsigned kReport = 3;
constexpr unsigned kHelp = 4;

// A page alone (global rule, employee care): saved on leaving, then as a worker site.
AcSiteSpec PageSite(int site, const char* cls, int help, const char* page, AcText title)
{
    // There is no list here, so the page itself takes pane id 1, the id other sites give their
    // list; the help and report panes dock against it.
    AcSiteSpec s = WorkSite(site, cls, help, page, title,
                            {{kList, 0, false, 0.25, 1, 0, 1}, {kHelp, kList, false, 0.3, 1, 0, 1},
                             {kReport, kList, true, 0.25, 0, 0, 1}});
    s.guard = SwitchGuard::EmailPage;
    // Names pane 1 as the page, because that is the id the page was created under above.
    s.pagePane = kList;
    return s;
}

// A list and its page. The registration sites (leave, overtime, manual signs) also count the
// page's worker and ask the page without ending its editing first.
AcSiteSpec RecordSite(int site, const char* cls, int help, const char* list, AcText listTitle, const char* page,
                      AcText pageTitle, bool registration)
{
    // Works on its own copy of the shared layout, so setting relayout on each step touches this
    // site only.
    std::vector<AcDockStep> dock = LayoutL1();
    for (AcDockStep& step : dock)
        step.relayout = 1;
    AcSiteSpec s = ListPageSite(site, cls, help, page, pageTitle, list, listTitle, std::move(dock));
    if (registration) {
        s.moreWorkers = {kPage};
        s.pageEndsEditFirst = false;
    }
    return s;
}

// Written out in full because the shared ids do not fit: three work panes take 1 to 3, which moves
// the report from 3 to 4 and the help from 4 to 5. The report and help panes are named to the base
// class through reportPane and helpPane.
AcSiteSpec TeamRegularSite()
{
    constexpr unsigned kEmployee = CAtSiteTeamRegular::kEmployeePane;
    constexpr unsigned kPattern = CAtSiteTeamRegular::kPatternPane;
    constexpr unsigned kCalendar = CAtSiteTeamRegular::kCalendarPane;
    constexpr unsigned kTeamReport = 4;
    constexpr unsigned kTeamHelp = 5;
    AcSiteSpec s;
    s.site = 14;
    s.className = QStringLiteral("CAtSiteTeamRegular");
    // The order of this list is the creation order, which differs from both the id order and the
    // docking order below.
    s.panes = {{kTeamHelp, QStringLiteral("CDockWebPane"), AcText{1, 5, 0, false}},
               {kTeamReport, QStringLiteral("CDockReportPane"), AcText{1, 3, 0, false}},
               {kCalendar, QStringLiteral("CAtDockTeamRegularPropCal"), SiteText(0xD001000B, 3)},
               {kEmployee, QStringLiteral("CAtDockTeamRegularPane"), SiteText(0xD001000B, 1)},
               {kPattern, QStringLiteral("CAtDockTeamRegularPaneDay"), SiteText(0xD001000B, 2)}};
    // The calendar is docked first with no neighbour (0), and the other four panes dock against
    // it, so its step has to stay at the head. Only the three ratios differ between the first
    // layout and the reset one; the report's 0.25 is fixed.
    const auto docking = [&](double helpRatio, double employeeRatio, double patternRatio) {
        return std::vector<AcDockStep>{{kCalendar, 0, false, 0.25, 1, 0, 1},
                                       {kTeamHelp, kCalendar, false, helpRatio, 1, 0, 1},
                                       {kEmployee, kCalendar, false, employeeRatio, 1, 1, 1},
                                       {kTeamReport, kCalendar, true, 0.25, 0, 0, 1},
                                       {kPattern, kCalendar, false, patternRatio, 1, 1, 1}};
    };
    // The calendar shows the whole week (seven days of at least 70 pixels) at the usual window
    // sizes: the panes beside it take less than the other sites' panes do. The pattern pane keeps
    // the width of its rows' names and values (a date, the editing caption).
    s.dock = docking(0.09, 0.19, 0.24);
    // A reset gives the help and employee panes slightly less room than the first layout (0.085
    // for 0.09, 0.185 for 0.19); the pattern pane keeps 0.24.
    s.resetDock = docking(0.085, 0.185, 0.24);
    s.guard = SwitchGuard::ListAndPage;
    s.guardPane = kEmployee;
    // The employee pane is already the guard pane, so only the other two work panes are added
    // here.
    s.moreWorkers = {kPattern, kCalendar};
    s.pagePane = kCalendar;
    s.pageEndsEditFirst = false;
    // DisableForOp walks this list, so a pane left out of it would not get the operation value.
    s.disableOrder = {kCalendar, kEmployee, kPattern};
    // Names the employee pane only; OnCreate starts the pattern pane's load after linking its
    // peers.
    s.firstLoadPane = kEmployee;
    s.reportPane = kTeamReport;
    s.helpPane = kTeamHelp;
    s.helpTopic = 180;
    return s;
}

AcSiteSpec CountSite()
{
    // The count pane is the only work pane and takes the list id. Unlike in PageSite, the report
    // step has the help pane's flags and a ratio of 0.6.
    AcSiteSpec s = WorkSite(21, "CAtSiteCount", 270, "CAtDockCountPane", SiteText(0xD001000E, 1),
                            {{kList, 0, false, 0.25, 1, 0, 1}, {kHelp, kList, false, 0.3, 1, 0, 1},
                             {kReport, kList, false, 0.6, 1, 0, 1}});
    s.guard = SwitchGuard::RunningRefuses;
    return s;
}

std::vector<AcSiteSpec> BuildSpecs()
{
    constexpr double kReportFormRatio = 0.27;
    std::vector<AcSiteSpec> specs = {
        PageSite(12, "CAtSiteGRegular", 130, "CAtDockGRegularProp", SiteText(0xD001000C, 0)),
        RecordSite(13, "CAtSiteDayRegular", 150, "CAtDockDayRegularPane", SiteText(0xD0010001, 4), "CAtDockDayRegularProp",
                   SiteText(0xD0010001, 5), false),
        TeamRegularSite(),
        PageSite(15, "CAtSiteCare", 1288, "CAtDockCareProp", SiteText(0xD0010018, 0)),
        RecordSite(16, "CAtSiteHoliday", 200, "CAtDockHolidayPane", SiteText(0xD001000D, 1), "CAtDockHolidayProp",
                   SiteText(0xD001000D, 2), false),
        RecordSite(18, "CAtSiteLeave", 210, "CAtDockLeavePane", SiteText(0xD0010007, 1), "CAtDockLeaveProp", SiteText(0xD0010007, 2),
                   true),
        RecordSite(19, "CAtSiteOvertime", 230, "CAtDockOvertimePane", SiteText(0xD0010008, 1), "CAtDockOvertimeProp",
                   SiteText(0xD0010008, 2), true),
        RecordSite(20, "CAtSiteSourceSign", 250, "CAtDockSourceSignPane", SiteText(0xD0010009, 1), "CAtDockSourceSignProp",
                   SiteText(0xD0010009, 2), true),
        CountSite(),
        // The report forms show two dates and their type rows' options whole.
        QueryFormSite(36, "CAtSiteQueryDuty", "CAtDockQueryDuty", SiteText(0xD001000F, 1), 281, kReportFormRatio),
        QueryFormSite(37, "CAtSiteQueryWorkResult", "CAtDockQueryWorkResult", SiteText(0xD0010011, 1), 282,
                      kReportFormRatio),
        QueryFormSite(39, "CAtSiteQueryLeave", "CAtDockQueryLeave", SiteText(0xD0010014, 1), 285, kReportFormRatio),
        QueryFormSite(40, "CAtSiteQueryOtNote", "CAtDockQueryOtNote", SiteText(0xD0010013, 1), 284, kReportFormRatio),
        QueryFormSite(41, "CAtSiteQuerySourceCard", "CAtDockQuerySourceSign", SiteText(0xD0010000, 69), 286,
                      kReportFormRatio),
    };
    // Set in one place after the list is built, so a description added above gets the attendance
    // help section without naming it.
    for (AcSiteSpec& s : specs)
        s.helpSection = kAtHelpSection;
    return specs;
}

} // namespace

const std::vector<AcSiteSpec>& AtSiteSpecs()
{
    // Built on the first call and kept unchanged afterwards, so the pointers and references that
    // AtSiteSpecOf and SpecOfClass give out stay valid.
    static const std::vector<AcSiteSpec> specs = BuildSpecs();
    return specs;
}

// The hosted access sites have no description here: site 14 gives the shift-plan site's, site 33
// gives nullptr.
const AcSiteSpec* AtSiteSpecOf(int site)
{
    const auto& specs = AtSiteSpecs();
    const auto it = std::find_if(specs.begin(), specs.end(), [site](const AcSiteSpec& s) { return s.site == site; });
    return it == specs.end() ? nullptr : &*it;
}

namespace {

// The name has to match a description in BuildSpecs exactly, since the search result is
// dereferenced directly. A misspelt name in ATTENDANCE_SITE_CLASS compiles all the same.
const AcSiteSpec& SpecOfClass(const char* className)
{
    const auto& specs = AtSiteSpecs();
    return *std::find_if(specs.begin(), specs.end(),
                         [className](const AcSiteSpec& s) { return s.className == QLatin1String(className); });
}

} // namespace

CAtSite::CAtSite(const char* className) : CAcSite(SpecOfClass(className)) {}

CAtSiteTeamRegular::CAtSiteTeamRegular() : CAtSite("CAtSiteTeamRegular") {}

int CAtSiteTeamRegular::OperationValue(int on, int busyState, bool anyWorker)
{
    // Groups as (on || anyWorker) ? busyState : 0. With a busy state of 4, switching off while a
    // worker still runs gives 4, and 0 once none runs.
    return on || anyWorker ? busyState : 0;
}

// Combines the caller's flag, the employee pane's busy state and the running workers into one
// value and sends it to the panes. A switch-off that comes while a worker runs can therefore still
// pass on a non-zero state, so the panes are released only by a later call.
void CAtSiteTeamRegular::DisableForOp(int disable)
{
    // The cast gives null both when the pane is absent and when it has no busy interface; either
    // way the plain flag stands in.
    auto* busy = dynamic_cast<IAtBusyPane*>(Pane(kEmployeePane));
    // A pane without a busy state of its own passes the plain flag on.
    const int state = busy ? busy->BusyState() : disable;
    const int value = OperationValue(disable, state, AnyWorkerRunning());
    // Comes after the state was read for this call and only when the panes are really being
    // released; an earlier reset would lose the state that a running worker still needs.
    if (!disable && value == 0 && busy)
        busy->ResetBusyState();
    for (unsigned id : Spec().disableOrder)
        if (CDockPane* pane = Pane(id))
            pane->DisableForOp(value);
}

int CAtSiteTeamRegular::OnCreate()
{
    // The base class runs first, because the pane lookups below need the panes to be there.
    const int result = CAcSite::OnCreate();
    IAcSitePane* calendar = SitePane(kCalendarPane);
    IAcSitePane* employee = SitePane(kEmployeePane);
    IAcSitePane* pattern = SitePane(kPatternPane);
    // Linked in both directions, so each of the two panes can reach the other.
    if (pattern && calendar) {
        pattern->SetPeer(calendar);
        calendar->SetPeer(pattern);
    }
    // The pattern pane's rule list stops with the employee pane's flag: it learns that pane first.
    if (pattern) {
        if (employee)
            pattern->SetPeer(employee);
        // Runs last, once the calendar and employee peers are known to the pattern pane; the load
        // still starts if either of them is absent.
        pattern->StartFirstLoad();
    }
    return result;
}

std::unique_ptr<CAcSite> CreateAtSite(const QString& className)
{
    using Maker = std::function<std::unique_ptr<CAcSite>()>;
    // The table is built once and holds makers, not sites, so each match below creates a new site.
    static const std::pair<const char*, Maker> kMakers[] = {
        {"CAtSiteGRegular", [] { return std::make_unique<CAtSiteGRegular>(); }},
        {"CAtSiteDayRegular", [] { return std::make_unique<CAtSiteDayRegular>(); }},
        {"CAtSiteTeamRegular", [] { return std::make_unique<CAtSiteTeamRegular>(); }},
        {"CAtSiteCare", [] { return std::make_unique<CAtSiteCare>(); }},
        {"CAtSiteHoliday", [] { return std::make_unique<CAtSiteHoliday>(); }},
        {"CAtSiteLeave", [] { return std::make_unique<CAtSiteLeave>(); }},
        {"CAtSiteOvertime", [] { return std::make_unique<CAtSiteOvertime>(); }},
        {"CAtSiteSourceSign", [] { return std::make_unique<CAtSiteSourceSign>(); }},
        {"CAtSiteCount", [] { return std::make_unique<CAtSiteCount>(); }},
        {"CAtSiteQueryDuty", [] { return std::make_unique<CAtSiteQueryDuty>(); }},
        {"CAtSiteQueryWorkResult", [] { return std::make_unique<CAtSiteQueryWorkResult>(); }},
        {"CAtSiteQueryLeave", [] { return std::make_unique<CAtSiteQueryLeave>(); }},
        {"CAtSiteQueryOtNote", [] { return std::make_unique<CAtSiteQueryOtNote>(); }},
        {"CAtSiteQuerySourceCard", [] { return std::make_unique<CAtSiteQuerySourceCard>(); }},
        // The access sites this plug-in hosts.
        {"CAcSiteController", [] { return std::make_unique<CAcSiteController>(); }},
        {"CAcSiteEventUpload", [] { return std::make_unique<CAcSiteEventUpload>(); }},
        {"CAcSiteCard", [] { return std::make_unique<CAcSiteCard>(); }},
        {"CAcSiteDepartment", [] { return std::make_unique<CAcSiteDepartment>(); }},
        {"CAcSiteEmployee", [] { return std::make_unique<CAcSiteEmployee>(); }},
        {"CAcSiteQueryCtrl", [] { return std::make_unique<CAcSiteQueryCtrl>(); }},
        {"CAcSiteQueryEmployee", [] { return std::make_unique<CAcSiteQueryEmployee>(); }},
        {"CAcSiteQueryCard", [] { return std::make_unique<CAcSiteQueryCard>(); }},
        {"CAcSiteQueryEvent", [] { return std::make_unique<CAcSiteQueryEvent>(); }},
        {"CAcSiteQueryLog", [] { return std::make_unique<CAcSiteQueryLog>(); }},
    };
    for (const auto& [name, make] : kMakers) {
        if (className == QLatin1String(name)) {
            std::unique_ptr<CAcSite> site = make();
            // The hosted access sites do not come from BuildSpecs, so they get the attendance help
            // section here; for the attendance sites it repeats the value they already have.
            site->SetHelpSection(kAtHelpSection);
            if (className == QLatin1String("CAcSiteQueryEvent"))
                site->SetPaneTitle(kQueryFormPane, kHostedEventFormTitle);
            return site;
        }
    }
    // Help page names such as ATPerson.htm and the communication classes such as CSiteSerial end
    // here.
    return nullptr;
}
