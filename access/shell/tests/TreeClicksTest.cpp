// Every tree of the access workspace clicked where the operator's mouse lands: the navigation
// trees of both tabs that have one, and each tree and tree-built list of the sites (controllers,
// doors, schedules, groups, departments, employees, cards, fingerprints, faces, the list monitor's
// check boxes, the map editor's cameras, the communication lists) over a database with records.
#include "access/monitor/video/tests/VideoTestSupport.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "access/shell/SystemAccess.h"
#include "access/shell/tests/SiteTestSupport.h"

#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <map>

using namespace sitetest;

namespace {

class TreeClicksTest : public WorkspaceTest<CSystemAccess> {
protected:
    void TearDown() override
    {
        WorkspaceTest<CSystemAccess>::TearDown();
        if (m_video) {
            GetVideoManage()->Uninit();
            m_video.reset();
            GetVideoManage()->Init();
        }
    }
    // A recorder of four cameras, for the map editor's camera list.
    void AddCameras()
    {
        m_video = std::make_unique<VideoStateGuard>();
        SetVideoSystemSetting(kVideoDvr);
        SetRecorderSdkMaker([this](RecorderDialect) { return m_kit.Table(); });
        GlobalDvrLink() = TestLink();
        m_kit.info[52] = 4;  // analog channels
        GetVideoManage()->Init();
        ASSERT_EQ(GetVideoManage()->GetChannelCount(), 4);
    }
    // Two controllers (never reached), a department with two employees with cards, a group.
    void AddRecords()
    {
        CAcServer server;
        int port = 5131;
        for (const char* name : {"North gate", "South gate"}) {
            CControllerData c = access_test::TcpController(QString::fromLatin1(name), port++);
            ASSERT_EQ(server.CtrlAdd(c), 0);
        }
        CDepartmentData department;
        department.DepartmentName = QStringLiteral("Workshop");
        ASSERT_EQ(server.DepartmentAdd(department), 0);
        CEmployeesData group;
        group.EmployeesName = QStringLiteral("Night shift");
        ASSERT_GE(server.EmployeesAdd(group), 0);
        qint64 card = 700100;
        for (const char* name : {"Ada Lovelace", "Grace Hopper"}) {
            CEmployeeData e;
            e.EmployeeName = QString::fromLatin1(name);
            e.Code = QString::number(card);
            e.DepartmentID = department.DepartmentID;
            e.CardNumber = card++;
            ASSERT_EQ(server.EmployeeAdd(e), 0) << name;
        }
    }
    FakeKit m_kit;
    std::unique_ptr<VideoStateGuard> m_video;
};

} // namespace

// A site that refuses to be left (the operator cancelled its question) keeps its item, alone
// highlighted, whatever item was clicked.
TEST_F(TreeClicksTest, TheNavigationTreesOpenTheSiteOfWhatAClickHitsUnlessTheSiteRefuses)
{
    const QStringList faults = WalkNavigationTrees({0, 2}, 8);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(TreeClicksTest, EveryTreeOfTheSitesSelectsWhatAClickHits)
{
    AddRecords();
    AddCameras();
    const int sites[] = {1, 2, 3, 5, 6, 8, 9, 10, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 33};
    QStringList faults;
    int trees = 0;
    std::map<int, int> items;  // site: items shown
    for (int site : sites) {
        subsystem.ChangeSite(site);
        ASSERT_EQ(subsystem.CurrentSite(), site);
        for (QTreeWidget* tree : SiteTrees(*subsystem.Site())) {
            ++trees;
            items[site] += int(treewalk::ShownItems(*tree).size());
            faults << ClickEveryItem(*tree, SiteTreeName(site, *tree));
        }
    }
    EXPECT_GE(trees, int(std::size(sites)));
    // The records and devices are there: cards and faces in the list form, the employees under
    // their root, the cameras, the list monitor's controllers under theirs.
    for (auto [site, count] : std::map<int, int>{{13, 2}, {15, 3}, {23, 2}, {25, 2}, {30, 4}, {33, 3}})
        EXPECT_GE(items[site], count) << "site " << site;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
