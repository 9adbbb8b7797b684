/*
 * Turns the class name of a dock pane into a new pane object. MakeAcPane tries its sources in a
 * fixed order: the maker set through SetAcPaneMaker, the registered functions, the built-in table
 * and the query panes. A name that none of them knows gets a placeholder showing a grey label. The
 * maker and the registrations are state shared by the whole process, so they have to be in place
 * before a pane they serve is asked for.
 */
#include "access/shell/AcSitePane.h"

#include "access/config/alarm/AlarmPage.h"
#include "access/config/alarm/AlarmPane.h"
#include "access/config/antipassback/APGroupPage.h"
#include "access/config/antipassback/APGroupPane.h"
#include "access/config/controller/CtrlPage.h"
#include "access/config/controller/CtrlPane.h"
#include "access/config/door/GatePage.h"
#include "access/config/door/GatePane.h"
#include "access/config/email/EmailPage.h"
#include "access/config/fingerprint/FingerprintReaderSite.h"
#include "access/config/lift/LiftPage.h"
#include "access/config/lift/LiftPane.h"
#include "access/config/schedule/HolidayPane.h"
#include "access/config/schedule/WeekPage.h"
#include "access/config/schedule/WeekPane.h"
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/DockPhoto.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/live/MapMonitorPane.h"
#include "access/monitor/live/VideoMonitorPane.h"
#include "access/monitor/map/DockCtrlIcon.h"
#include "access/monitor/map/DockMapPane.h"
#include "access/monitor/map/DockMapVList.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/video/DockSnapshot.h"
#include "access/personnel/card/CardPane.h"
#include "access/personnel/department/DepartmentSite.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeeSite.h"
#include "access/personnel/face/FacePane.h"
#include "access/personnel/face/FaceTerminalSite.h"
#include "access/personnel/fingerprint/FingerprintPane.h"
#include "access/personnel/group/GroupSite.h"
#include "access/query/panes/QueryPanes.h"

#include "ui/UiServices.h"

#include <QLabel>

#include <map>

CAcPendingPane::CAcPendingPane(QString className) : m_className(std::move(className)) {}

CAcPendingPane::~CAcPendingPane() = default;

void CAcPendingPane::StartFirstLoad()
{
    // Nothing to load: the first load has ended at once.
    m_firstLoad = 0;
}

void CAcPendingPane::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    // The label is made on the first resize rather than in the constructor, so a window title
    // given in between is used. The text is chosen once: a title set later does not change it, and
    // without a title the class name stands in.
    if (!m_label) {
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setFont(UiFont());
        m_label->setStyleSheet(QStringLiteral("color: gray;"));
        m_label->setText(windowTitle().isEmpty() ? m_className : windowTitle());
        m_label->show();
    }
    m_label->setGeometry(ClientRect());
}

namespace {

// Holds the single maker, which stays empty until SetAcPaneMaker fills it.
AcPaneMaker& PaneMaker()
{
    static AcPaneMaker maker;
    return maker;
}

using RegisteredPanes = std::map<QString, std::function<std::unique_ptr<CDockPane>()>>;

// The map lives inside the function so that it is built on first use. A registration object that
// is a global of another source file may be constructed before this file's own globals, and a
// plain global map might not exist yet.
RegisteredPanes& Registered()
{
    static RegisteredPanes panes;
    return panes;
}

} // namespace

// Registering a name again replaces the earlier function, so the last registration wins.
AcPaneRegistration::AcPaneRegistration(const char* className, std::function<std::unique_ptr<CDockPane>()> make)
{
    Registered()[QString::fromLatin1(className)] = std::move(make);
}

// Replaces the maker set before. An empty one switches this source off, since MakeAcPane tests it
// before calling.
void SetAcPaneMaker(AcPaneMaker maker)
{
    PaneMaker() = std::move(maker);
}

namespace {

// Gives every pane class a function of the same signature, which lets the table below hold plain
// function pointers. Pane must derive from CDockPane and have a constructor that needs no
// arguments.
template <class Pane>
std::unique_ptr<CDockPane> MakePane()
{
    return std::make_unique<Pane>();
}

} // namespace

// The first source that knows the name decides, and the caller owns the result. For
// CAcDockCardPane with no maker and no registration, the table entry runs
// MakePane<CAcDockCardPane>.
std::unique_ptr<CDockPane> MakeAcPane(const QString& className)
{
    // A null result means the maker does not handle this name, and the search goes on; a maker can
    // therefore replace a few panes and leave the rest alone.
    if (PaneMaker())
        if (std::unique_ptr<CDockPane> pane = PaneMaker()(className))
            return pane;
    // Looked up ahead of the table, so a registration overrides a built-in pane of the same name.
    // Its result is final: even a null pointer is returned as it is, without trying the later
    // sources.
    if (const auto it = Registered().find(className); it != Registered().end())
        return it->second();
    // The panes of the access sites by class name, one line each.
    static const std::map<QString, std::unique_ptr<CDockPane> (*)()> kPanes = {
        {QStringLiteral("CAcDockDepartmentPane"), &MakePane<CAcDockDepartmentPane>},
        {QStringLiteral("CAcDockDepartmentProp"), &MakePane<CAcDockDepartmentProp>},
        {QStringLiteral("CAcDockEmployeePane"), &MakePane<CAcDockEmployeePane>},
        {QStringLiteral("CAcDockEmployeeProp"), &MakePane<CAcDockEmployeeProp>},
        {QStringLiteral("CAcDockFingerprintPane"), &MakePane<CAcDockFingerprintPane>},
        {QStringLiteral("CAcDockEmployeesPane"), &MakePane<CAcDockEmployeesPane>},
        {QStringLiteral("CAcDockEmployeesProp"), &MakePane<CAcDockEmployeesProp>},
        {QStringLiteral("CAcDockMirovDevPane"), &MakePane<CAcDockMirovDevPane>},
        {QStringLiteral("CAcDockMirovDevProp"), &MakePane<CAcDockMirovDevProp>},
        {QStringLiteral("CAcDockCardPane"), &MakePane<CAcDockCardPane>},
        {QStringLiteral("CAcDockFacePane"), &MakePane<CAcDockFacePane>},
        {QStringLiteral("CAcDockSnapshot"), &MakePane<CAcDockSnapshot>},
        {QStringLiteral("CAcDockCtrlIcon"), &MakePane<CAcDockCtrlIcon>},
        {QStringLiteral("CAcDockMapPane"), &MakePane<CAcDockMapPane>},
        {QStringLiteral("CAcDockMapVList"), &MakePane<CAcDockMapVList>},
        {QStringLiteral("CAcDockMapVideo"), &MakePane<CAcDockMapVideo>},
        {QStringLiteral("CAcDockListMonitorPane"), &MakePane<CAcDockListMonitorPane>},
        {QStringLiteral("CAcDockMonitorPane"), &MakePane<CAcDockMonitorPane>},
        {QStringLiteral("CAcDockVideo"), &MakePane<CAcDockVideo>},
        {QStringLiteral("CAcDockEventList"), &MakePane<CAcDockEventList>},
        {QStringLiteral("CAcDockAlarmList"), &MakePane<CAcDockAlarmList>},
        {QStringLiteral("CDockPhoto"), &MakePane<CDockPhoto>},
        {QStringLiteral("CAcDockCtrlPane"), &MakePane<CAcDockCtrlPane>},
        {QStringLiteral("CAcDockCtrlProp"), &MakePane<CAcDockCtrlProp>},
        {QStringLiteral("CAcDockAlarmPane"), &MakePane<CAcDockAlarmPane>},
        {QStringLiteral("CAcDockAlarmProp"), &MakePane<CAcDockAlarmProp>},
        {QStringLiteral("CAcDockLiftPane"), &MakePane<CAcDockLiftPane>},
        {QStringLiteral("CAcDockLiftProp"), &MakePane<CAcDockLiftProp>},
        {QStringLiteral("CAcDockEmailProp"), &MakePane<CAcDockEmailProp>},
        {QStringLiteral("CAcDockGatePane"), &MakePane<CAcDockGatePane>},
        {QStringLiteral("CAcDockGateProp"), &MakePane<CAcDockGateProp>},
        {QStringLiteral("CAcDockAPGroupPane"), &MakePane<CAcDockAPGroupPane>},
        {QStringLiteral("CAcDockAPGroupProp"), &MakePane<CAcDockAPGroupProp>},
        {QStringLiteral("CAcDockWeekPane"), &MakePane<CAcDockWeekPane>},
        {QStringLiteral("CAcDockWeekProp"), &MakePane<CAcDockWeekProp>},
        {QStringLiteral("CAcDockHolidayPane"), &MakePane<CAcDockHolidayPane>},
        {QStringLiteral("CAcDockHolidayProp"), &MakePane<CAcDockHolidayProp>},
        {QStringLiteral("CAcDockFingerprintReaderPane"), &MakePane<CAcDockFingerprintReaderPane>},
        {QStringLiteral("CAcDockFingerprintReaderProp"), &MakePane<CAcDockFingerprintReaderProp>},
    };
    // Names are compared exactly, including case; a misspelt one falls through to the placeholder
    // instead of raising an error.
    if (const auto it = kPanes.find(className); it != kPanes.end())
        return it->second();
    if (std::unique_ptr<CDockPane> pane = MakeAcQueryPane(className))
        return pane;
    // The name is handed on so that the placeholder can show which pane was asked for.
    return std::make_unique<CAcPendingPane>(className);
}

// The cast is decided at run time by the pane's real class. It gives nullptr for a null pane and
// for one that does not implement IAcSitePane, so callers must check the result.
IAcSitePane* SitePaneOf(CDockPane* pane)
{
    return dynamic_cast<IAcSitePane*>(pane);
}
