/*
 * Supplies the two navigation trees of the attendance workspace as constant tables and hands them
 * to the shared tree pane. The pane classes add no behaviour: they differ in their table, their
 * name string and the skin region used as background. A new entry therefore means a new table row,
 * not new code.
 */
#include "attendance/ui/AtLeftPanes.h"

#include "ui/skin/SkinLayout.h"

namespace {

constexpr unsigned kTreeTexts = 0xD0010000u;
// The communication group keeps the access workspace's texts.
constexpr unsigned kCommTexts = 0xD0000000u;

QRect SkinRect(const skin::Region& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

} // namespace

// A row with true opens a group, and the rows with false after it belong to that group. Site
// numbers do not follow the row order: text 15 leads to site 15, while the group after it starts
// at site 11. Text number 1 occurs twice, and only the kCommTexts section in the first row keeps
// the two apart.
const std::vector<AcNavItem>& AtManageTree()
{
    // group, text, image, site, expert mode only, help topic (, text section)
    static const std::vector<AcNavItem> items = {
        {true, 1, 1, 0, false, 0, kCommTexts},     {false, 2, 2, 1, false, 10, kCommTexts},
        {false, 3, 3, 2, false, 20, kCommTexts},   {false, 4, 4, 3, false, 40, kCommTexts},
        {true, 1, 8, 4, false, 0},                 {false, 2, 9, 5, false, 1080},
        {false, 3, 19, 6, false, 1230},            {true, 11, 12, 7, false, 0},
        {false, 12, 14, 8, false, 1160},           {false, 13, 15, 9, true, 1180},
        {false, 14, 16, 10, false, 1190},          {false, 15, 16, 15, true, 190},
        {true, 21, 5, 11, false, 1170},            {false, 22, 13, 12, true, 0},
        {false, 23, 28, 13, false, 150},           {false, 24, 26, 14, false, 180},
        {false, 26, 7, 16, true, 200},             {true, 31, 31, 17, false, 0},
        {false, 32, 27, 18, true, 210},            {false, 33, 30, 19, true, 230},
        {false, 34, 32, 20, false, 250},           {false, 35, 29, 21, false, 270},
    };
    return items;
}

// Here the site is the text number minus 28, as in 60 to 32 and 71 to 43. Text 66 and site 38 are
// left out, so a position in the list cannot serve as a site number.
const std::vector<AcNavItem>& AtQueryTree()
{
    static const std::vector<AcNavItem> items = {
        {true, 60, 21, 32, false, 0},     {false, 61, 9, 33, false, 1272}, {false, 62, 16, 34, false, 1274},
        {false, 63, 18, 35, false, 1275}, {false, 64, 33, 36, false, 281}, {false, 65, 34, 37, false, 282},
        {false, 67, 27, 39, false, 284},  {false, 68, 30, 40, false, 285}, {false, 69, 32, 41, true, 286},
        {false, 70, 19, 42, false, 1276}, {false, 71, 24, 43, false, 1280},
    };
    return items;
}

CAtLeftPaneManage::CAtLeftPaneManage(CSubSystem* owner)
    : CAcLeftPane(owner, AtManageTree(), kTreeTexts, QStringLiteral("AtManageCX"), SkinRect(skin::kTreeBackgroundConfig))
{
}

CAtLeftPaneQuery::CAtLeftPaneQuery(CSubSystem* owner)
    : CAcLeftPane(owner, AtQueryTree(), kTreeTexts, QStringLiteral("AtQueryCX"), SkinRect(skin::kTreeBackgroundQuery))
{
}

#include "moc_AtLeftPanes.cpp"
