// Context help through the real frame, in the access workspace: every site is opened through the
// frame's site commands and a press on each of its panes, on a page's tool bar and on each row a
// page shows (a record of each list clicked first) goes through the main window as the
// operator's mouse gives it; the help pane must then show the help page of the site's place in
// the navigation tree, a file of the program folder. Panes without a help topic change nothing.
#include "access/shell/tests/program/HelpPressWalk.h"


namespace {

using namespace help_walk;

const HelpTable kAccessHelp{
    {
        {1, "serial_ports.htm"}, {2, "converters.htm"},  {3, "network_controllers.htm"},
        {5, "ACSchedule.htm"},   {6, "ACSchedule.htm"},  {8, "ACHardware.htm"},
        {9, "ACHardware.htm"},   {10, "ACHardware.htm"}, {20, "ACHardware.htm"},
        {12, "ACPerson.htm"},    {13, "ACPerson.htm"},   {14, "ACPerson.htm"},
        {15, "ACPerson.htm"},    {21, "ACPerson.htm"},   {23, "ACPerson.htm"},
        {25, "ACPerson.htm"},    {26, "ACPerson.htm"},
        // The face-terminal and fingerprint-controller sites sit under Hardware, but every topic
        // they have is a personnel one (1288 of the face and fingerprint sites, 1182 of the
        // department page).
        {22, "ACPerson.htm"},    {24, "ACPerson.htm"},
        {17, "ACOthers.htm"},    {18, "ACOthers.htm"},   {19, "ACOthers.htm"},
        {30, "ACMonitor.htm"},   {31, "ACMonitor.htm"},  {32, "ACMonitor.htm"},
        {33, "ACMonitor.htm"},   {41, "ACQuery.htm"},    {42, "ACQuery.htm"},
        {43, "ACQuery.htm"},     {44, "ACQuery.htm"},    {45, "ACQuery.htm"},
        {46, "ACQuery.htm"},     {47, "ACQuery.htm"},    {48, "ACQuery.htm"},
        {49, "ACQuery.htm"},     {50, "ACQuery.htm"},    {51, "ACQuery.htm"},
    },
    // The anti-passback group's name shares the access group name's topic, 143.
    {{20, 1, "ACPerson.htm"}},
    {QStringLiteral("CDockPhoto"), QStringLiteral("CAcDockMonitorPane"), QStringLiteral("CAcDockVideo"),
     QStringLiteral("CAcDockCtrlIcon"), QStringLiteral("CAcDockListMonitorPane")},
};

// Sites whose list the walk fills first (controllers, departments, employees, anti-passback
// groups, face terminals), so that their pages show rows.
constexpr unsigned kCmdAdd = 32787;
const int kFilledSites[] = {8, 14, 15, 20, 22};

} // namespace

TEST(AccessHelp, EveryPaneAndRowOfASiteShowsTheHelpPageOfItsPlace)
{
    PluginProgramRun run({QStringLiteral("Velmora")});
    CKorvelFrame* frame = ShowProgram(run.App(), 0xD000);
    ASSERT_NE(frame, nullptr);
    for (int site : kFilledSites) {
        SCOPED_TRACE(site);
        AddOneRecord(*frame, site, kCmdAdd);
    }
    ExpectHelpPages(*frame, kAccessHelp);
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}
