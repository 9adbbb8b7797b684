// The road of a card holder through the real program, end to end: the program starts from a
// copy of its folder with both plug-ins, against two network controllers and a bus of two on a
// pseudo-terminal (simulated), and the operator walks the sites, panes, pages and dialogs step by
// step. Each step's site is rendered to build/test-output/road/ and each step's time is printed
// and written to build/test-output/road/times.txt.
#include "tests/system/RoadFixture.h"

namespace road {

TEST_F(Road, FromTheFirstStartToTheAttendanceReport)
{
    // Each step builds on the one before: the road ends at the first step that cannot go on.
    for (void (Road::*step)() : {&Road::FirstStart, &Road::Controllers, &Road::SchedulesAndGroup, &Road::CardHolders,
                                 &Road::Fingerprint, &Road::Face, &Road::SmartDownload, &Road::LiveMonitoring,
                                 &Road::RecordUpload, &Road::AttendanceCount, &Road::DailyReport, &Road::Restart}) {
        (this->*step)();
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u',').toStdString();
}

} // namespace road
