// The four forms of the "Download Setup" update rule and the menus they leave.
#include "access/personnel/frame/DownloadSetupRule.h"

#include <gtest/gtest.h>

namespace record_frame {
namespace {

using Form = DownloadSetupForm;

TEST(DownloadSetupRule, FormsDecideRemovalAndEnabling)
{
    struct Case {
        Form form;
        bool expert, fromMenu, modified, right;
        DownloadSetupState state;
    };
    // The first two rows differ only in fromMenu: the same non-expert user loses the item in a
    // menu but keeps it, enabled, on the tool bar. Pending changes disable the item under
    // RemoveWithSeparator and EnableRuleOnly, while RightOnly ignores them and follows the right
    // alone.
    const Case cases[] = {
        {Form::RemoveWithSeparator, false, true, false, true, {true, false}},
        {Form::RemoveWithSeparator, false, false, false, true, {false, true}},   // the tool bar
        {Form::RemoveWithSeparator, true, true, false, true, {false, true}},
        {Form::RemoveWithSeparator, true, true, true, true, {false, false}},
        {Form::RemoveWithSeparator, true, true, false, false, {false, false}},
        {Form::RemoveItem, false, true, false, true, {true, false}},
        {Form::EnableRuleOnly, false, true, false, true, {false, true}},
        {Form::EnableRuleOnly, false, true, true, true, {false, false}},
        {Form::RightOnly, false, true, true, true, {false, true}},
        {Form::RightOnly, true, true, false, false, {false, false}},  // the download right counts here too
    };
    // The form and the four flags are printed on a failure, since they identify the row of the
    // table.
    for (const auto& c : cases)
        EXPECT_EQ(downloadSetupUpdate(c.form, c.expert, c.fromMenu, c.modified, c.right), c.state)
            << int(c.form) << c.expert << c.fromMenu << c.modified << c.right;
}

TEST(DownloadSetupRule, NonExpertMenusKeepNoSeparatorAtTheEnd)
{
    struct Case {
        Form form;
        std::vector<unsigned> menu, left;
    };
    // Zeros are separators and 32790 is the entry taken out. In the first row its removal would
    // leave the second 0 at the end, so that goes too, while the 0 between 32786 and 32787 stays.
    // In the second row the 0 still divides 32788 from 32791 and is kept. The last two rows cover
    // a menu that becomes empty and one without the entry, which stays as it was.
    const Case cases[] = {
        {Form::RemoveWithSeparator, {32785, 32786, 0, 32787, 32788, 0, 32790}, {32785, 32786, 0, 32787, 32788}},
        {Form::RemoveItem, {32787, 32788, 32790, 0, 32791}, {32787, 32788, 0, 32791}},
        {Form::RemoveWithSeparator, {32790}, {}},
        {Form::RemoveWithSeparator, {32785, 32786}, {32785, 32786}},
    };
    for (const auto& c : cases) {
        // removeDownloadSetup edits the menu in place, so it works on a copy of the constant row.
        std::vector<unsigned> menu = c.menu;
        removeDownloadSetup(menu, c.form);
        EXPECT_EQ(menu, c.left);
    }
}

} // namespace
} // namespace record_frame
