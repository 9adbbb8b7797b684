#include "access/shell/AcSitePane.h"

#include "access/config/antipassback/APGroupPage.h"
#include "access/config/antipassback/APGroupPane.h"
#include "access/config/controller/CtrlPage.h"
#include "access/config/alarm/AlarmPane.h"
#include "access/config/controller/CtrlPane.h"
#include "access/config/door/GatePage.h"
#include "access/config/door/GatePane.h"
#include "access/config/schedule/HolidayPane.h"
#include "access/monitor/map/DockCtrlIcon.h"
#include "access/config/email/EmailPage.h"
#include "access/config/lift/LiftPane.h"
#include "access/config/fingerprint/FingerprintReaderSite.h"
#include "access/config/schedule/WeekPage.h"
#include "access/config/schedule/WeekPane.h"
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

AcPaneMaker& PaneMaker()
{
    static AcPaneMaker maker;
    return maker;
}

using RegisteredPanes = std::map<QString, std::function<std::unique_ptr<CDockPane>()>>;

RegisteredPanes& Registered()
{
    static RegisteredPanes panes;
    return panes;
}

} // namespace

AcPaneRegistration::AcPaneRegistration(const char* className, std::function<std::unique_ptr<CDockPane>()> make)
{
    Registered()[QString::fromLatin1(className)] = std::move(make);
}

void SetAcPaneMaker(AcPaneMaker maker)
{
    PaneMaker() = std::move(maker);
}

std::unique_ptr<CDockPane> MakeAcPane(const QString& className)
{
    if (PaneMaker())
        if (std::unique_ptr<CDockPane> pane = PaneMaker()(className))
            return pane;
    if (const auto it = Registered().find(className); it != Registered().end())
        return it->second();
    // The panes of later parts join here, one line each, as they are built.
    if (className == QLatin1String("CAcDockDepartmentPane"))
        return std::make_unique<CAcDockDepartmentPane>();
    if (className == QLatin1String("CAcDockDepartmentProp"))
        return std::make_unique<CAcDockDepartmentProp>();
    if (className == QLatin1String("CAcDockEmployeePane"))
        return std::make_unique<CAcDockEmployeePane>();
    if (className == QLatin1String("CAcDockEmployeeProp"))
        return std::make_unique<CAcDockEmployeeProp>();
    if (className == QLatin1String("CAcDockFingerprintPane"))
        return std::make_unique<CAcDockFingerprintPane>();
    if (className == QLatin1String("CAcDockEmployeesPane"))
        return std::make_unique<CAcDockEmployeesPane>();
    if (className == QLatin1String("CAcDockEmployeesProp"))
        return std::make_unique<CAcDockEmployeesProp>();
    if (className == QLatin1String("CAcDockMirovDevPane"))
        return std::make_unique<CAcDockMirovDevPane>();
    if (className == QLatin1String("CAcDockMirovDevProp"))
        return std::make_unique<CAcDockMirovDevProp>();
    if (className == QLatin1String("CAcDockCardPane"))
        return std::make_unique<CAcDockCardPane>();
    if (className == QLatin1String("CAcDockFacePane"))
        return std::make_unique<CAcDockFacePane>();
    if (className == QLatin1String("CAcDockSnapshot"))
        return std::make_unique<CAcDockSnapshot>();
    if (className == QLatin1String("CAcDockCtrlIcon"))
        return std::make_unique<CAcDockCtrlIcon>();
    if (className == QLatin1String("CAcDockCtrlPane"))
        return std::make_unique<CAcDockCtrlPane>();
    if (className == QLatin1String("CAcDockCtrlProp"))
        return std::make_unique<CAcDockCtrlProp>();
    if (className == QLatin1String("CAcDockGatePane"))
        return std::make_unique<CAcDockGatePane>();
    if (className == QLatin1String("CAcDockGateProp"))
        return std::make_unique<CAcDockGateProp>();
    if (className == QLatin1String("CAcDockAPGroupPane"))
        return std::make_unique<CAcDockAPGroupPane>();
    if (className == QLatin1String("CAcDockAPGroupProp"))
        return std::make_unique<CAcDockAPGroupProp>();
    if (className == QLatin1String("CAcDockWeekPane"))
        return std::make_unique<CAcDockWeekPane>();
    if (className == QLatin1String("CAcDockWeekProp"))
        return std::make_unique<CAcDockWeekProp>();
    if (className == QLatin1String("CAcDockHolidayPane"))
        return std::make_unique<CAcDockHolidayPane>();
    if (className == QLatin1String("CAcDockHolidayProp"))
        return std::make_unique<CAcDockHolidayProp>();
    if (className == QLatin1String("CAcDockAlarmPane"))
        return std::make_unique<CAcDockAlarmPane>();
    if (className == QLatin1String("CAcDockLiftPane"))
        return std::make_unique<CAcDockLiftPane>();
    if (className == QLatin1String("CAcDockEmailProp"))
        return std::make_unique<CAcDockEmailProp>();
    if (className == QLatin1String("CAcDockFingerprintReaderPane"))
        return std::make_unique<CAcDockFingerprintReaderPane>();
    if (className == QLatin1String("CAcDockFingerprintReaderProp"))
        return std::make_unique<CAcDockFingerprintReaderProp>();
    if (std::unique_ptr<CDockPane> pane = MakeAcQueryPane(className))
        return pane;
    return std::make_unique<CAcPendingPane>(className);
}

IAcSitePane* SitePaneOf(CDockPane* pane)
{
    return dynamic_cast<IAcSitePane*>(pane);
}
