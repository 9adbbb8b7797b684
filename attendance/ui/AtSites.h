#pragma once

// The attendance sites: one family of data-described sites (panes with ids and captions in
// creation order, default and reset docking, switching guard, disable order, first load, help
// topic), built by the access sites' site class. The shift-plan site adds its busy state.

#include "access/shell/AcSites.h"

#include <memory>

// Attendance sites name their help pages in the attendance section.
inline constexpr unsigned kAtHelpSection = 0xD0010005u;

// A pane of the shift-plan site that reports the employee pane's busy state (4: first load).
class IAtBusyPane {
public:
    virtual ~IAtBusyPane() = default;
    virtual int BusyState() const = 0;
    virtual void ResetBusyState() = 0;
};

// The descriptions of the attendance sites (12-16, 18-21, 36, 37, 39-41).
const std::vector<AcSiteSpec>& AtSiteSpecs();
const AcSiteSpec* AtSiteSpecOf(int site);

class CAtSite : public CAcSite {
public:
    explicit CAtSite(const char* className);
};

// The shift-plan site: the busy state of its employee pane goes to all three panes, and the
// pattern pane loads after the employee pane.
class CAtSiteTeamRegular : public CAtSite {
public:
    static constexpr unsigned kEmployeePane = 1;
    static constexpr unsigned kPatternPane = 2;
    static constexpr unsigned kCalendarPane = 3;

    CAtSiteTeamRegular();
    void DisableForOp(int disable) override;

    // The operation value the three panes get for on (Part of the busy rule, as a plain function):
    // the employee pane's busy state while on or while any pane's worker runs, else 0.
    static int OperationValue(int on, int busyState, bool anyWorker);

protected:
    int OnCreate() override;
};

#define ATTENDANCE_SITE_CLASS(name)  \
    class name : public CAtSite {    \
    public:                          \
        name() : CAtSite(#name) {}   \
    };

ATTENDANCE_SITE_CLASS(CAtSiteGRegular)
ATTENDANCE_SITE_CLASS(CAtSiteDayRegular)
ATTENDANCE_SITE_CLASS(CAtSiteCare)
ATTENDANCE_SITE_CLASS(CAtSiteHoliday)
ATTENDANCE_SITE_CLASS(CAtSiteLeave)
ATTENDANCE_SITE_CLASS(CAtSiteOvertime)
ATTENDANCE_SITE_CLASS(CAtSiteSourceSign)
ATTENDANCE_SITE_CLASS(CAtSiteCount)
ATTENDANCE_SITE_CLASS(CAtSiteQueryDuty)
ATTENDANCE_SITE_CLASS(CAtSiteQueryWorkResult)
ATTENDANCE_SITE_CLASS(CAtSiteQueryLeave)
ATTENDANCE_SITE_CLASS(CAtSiteQueryOtNote)
ATTENDANCE_SITE_CLASS(CAtSiteQuerySourceCard)

#undef ATTENDANCE_SITE_CLASS

// The site class of a site table name, attendance or access (help pages pointed at the
// attendance section); nullptr for other names.
std::unique_ptr<CAcSite> CreateAtSite(const QString& className);
