// The alarm page's save walk over stored controllers of a fresh database: a line per controller,
// the unchanged ones skipped, the written records handed back, and the page committed only when
// every controller was written.
#include "access/config/alarm/AlarmSave.h"
#include "access/config/alarm/tests/StoredController.h"

#include "access/config/controller/tests/CtrlTestSupport.h"
#include "access/service/AcServer.h"
#include "communication/tests/CommTestSupport.h"

#include <gtest/gtest.h>

using namespace alarm_grid;

namespace {

class AlarmSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Hall", "Yard"})
            StoreController(QString::fromLatin1(name), ctrl_test::kTypeQN610);
        RecordCallback<CAlarmData> take = [](void* context, CAlarmData& a) {
            static_cast<std::vector<CAlarmData>*>(context)->push_back(a);
            return 0;
        };
        ASSERT_GE(server.AlarmList(take, &stored), 0);
        ASSERT_EQ(stored.size(), 2u);
    }

    commtest::ProgramEnvironment environment;
    CAcServer server;
    std::vector<CAlarmData> stored;
    std::atomic<int> stop{0};
};

TEST_F(AlarmSaveTest, EachControllerGetsTheEditedCellsAndAnUnchangedOneIsSkipped)
{
    // The first controller's output 1 is called "Siren" already: the same name is no change for
    // it, while the second takes the name.
    stored[0].NameOut[0] = QStringLiteral("SIREN");
    ASSERT_GE(server.AlarmUpdate(stored[0]), 0);
    CAlarmData edit = stored[0];
    SetCellValue(edit, kNameRow, kFirstOutputColumn, QStringLiteral("Siren"));
    std::vector<std::pair<int, QString>> savedNames;
    int commits = 0;
    alarm_save::AlarmSaveTarget target(
        stored, edit, {{kNameRow, kFirstOutputColumn}}, &stop,
        [&](int index, const CAlarmData& written) { savedNames.emplace_back(index, written.NameOut[0]); },
        [&] { ++commits; });
    ctrl_test::RecordingSink sink;
    EXPECT_EQ(record_frame::runSaveWalk(alarm_save::SaveIds(), stop, sink, target), 0);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"top", "black 10", "unchanged 13 Hall", "log 29", "green 12 Yard",
                                                     "black 11"}));
    EXPECT_EQ(savedNames, (std::vector<std::pair<int, QString>>{{1, QStringLiteral("Siren")}}));
    EXPECT_EQ(commits, 1);

    // A controller whose row is gone fails alone; the page is not committed.
    CAlarmData missing = stored[1];
    missing.CtrlID = 9999;
    missing.CtrlName = QStringLiteral("Gone");
    edit = stored[0];
    SetCellValue(edit, kModeRow, kFirstOutputColumn, 1);
    CDataBase db;
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    ASSERT_GE(db.Excute(QStringLiteral("DROP TABLE Alarm")), 0);
    alarm_save::AlarmSaveTarget failing({stored[0]}, edit, {{kModeRow, kFirstOutputColumn}}, &stop, {},
                                        [&] { ++commits; });
    ctrl_test::RecordingSink failed;
    EXPECT_LT(record_frame::runSaveWalk(alarm_save::SaveIds(), stop, failed, failing), 0);
    EXPECT_EQ(failed.events, (std::vector<std::string>{"top", "black 10", "red 14 Hall ----", "red 15"}));
    EXPECT_EQ(commits, 1);
}

// The edited cells go over the row as stored now: what another program stored after the pane read
// the rows (another output's name, a link mode) is kept beside the edit.
TEST_F(AlarmSaveTest, TheEditedCellsGoOverWhatAnotherProgramStoredMeanwhile)
{
    CAlarmData other = stored[0];
    other.NameOut[1] = QStringLiteral("Strobe");
    other.NameIn[0] = QStringLiteral("Back door");
    ASSERT_GE(server.AlarmUpdate(other), 0);

    CAlarmData edit = stored[0];
    SetCellValue(edit, kNameRow, kFirstOutputColumn, QStringLiteral("Siren"));
    std::vector<CAlarmData> written;
    alarm_save::AlarmSaveTarget target({stored[0]}, edit, {{kNameRow, kFirstOutputColumn}}, &stop,
                                       [&](int, const CAlarmData& w) { written.push_back(w); });
    ctrl_test::RecordingSink sink;
    ASSERT_EQ(record_frame::runSaveWalk(alarm_save::SaveIds(), stop, sink, target), 0);

    std::vector<CAlarmData> now;
    RecordCallback<CAlarmData> take = [](void* context, CAlarmData& a) {
        static_cast<std::vector<CAlarmData>*>(context)->push_back(a);
        return 0;
    };
    ASSERT_GE(server.AlarmList(take, &now), 0);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].NameOut[0], QStringLiteral("Siren"));
    EXPECT_EQ(now[0].NameOut[1], QStringLiteral("Strobe")) << "the other program's name is kept";
    EXPECT_EQ(now[0].NameIn[0], QStringLiteral("Back door"));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].NameOut[1], QStringLiteral("Strobe")) << "the pane takes the row as written";
}

} // namespace
