// Context help through the real frame, in the attendance workspace: as the access workspace's
// help test, over every site of the attendance subsystem's two tabs.
#include "access/shell/tests/program/HelpPressWalk.h"

namespace {

using namespace help_walk;

const HelpTable kAttendanceHelp{
    {
        {1, "serial_ports.htm"},   {2, "converters.htm"},     {3, "network_controllers.htm"},
        {5, "ATHardware.htm"},     {6, "ATHardware.htm"},     {8, "ATPerson.htm"},
        {9, "ATPerson.htm"},       {10, "ATPerson.htm"},      {15, "ATPerson.htm"},
        {12, "ATRegular.htm"},     {13, "ATRegular.htm"},     {14, "ATRegular.htm"},
        {16, "ATRegular.htm"},     {18, "ATAttendance.htm"},  {19, "ATAttendance.htm"},
        {20, "ATAttendance.htm"},  {21, "ATAttendance.htm"},  {33, "ATQuery.htm"},
        {34, "ATQuery.htm"},       {35, "ATQuery.htm"},       {36, "ATQuery.htm"},
        {37, "ATQuery.htm"},       {39, "ATQuery.htm"},       {40, "ATQuery.htm"},
        {41, "ATQuery.htm"},       {42, "ATQuery.htm"},       {43, "ATQuery.htm"},
    },
    {},
    {},
};

// Sites whose list the walk fills first (controllers, departments, employees, day rules,
// holidays), each with its Add command, so that their pages show rows.
struct Filled {
    int site;
    unsigned add;
};
const Filled kFilledSites[] = {{5, 32787}, {9, 32787}, {10, 32787}, {13, 32808}, {16, 32804}};

} // namespace

TEST(AttendanceHelp, EveryPaneAndRowOfASiteShowsTheHelpPageOfItsPlace)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    CKorvelFrame* frame = ShowProgram(run.App(), 0xD001);
    ASSERT_NE(frame, nullptr);
    for (const Filled& f : kFilledSites) {
        SCOPED_TRACE(f.site);
        AddOneRecord(*frame, f.site, f.add);
    }
    ExpectHelpPages(*frame, kAttendanceHelp);
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}
