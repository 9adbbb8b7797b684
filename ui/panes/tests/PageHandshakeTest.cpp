// The page's side of the selection hand-shake over a fake page that records each step.
#include "ui/panes/PageHandshake.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Answer = PageAnswer;

// Overrides the hooks of the hand-shake so that each action leaves one entry in steps and each
// question takes the next scripted answer. The comparisons in the tests therefore check the order
// of the calls as well as which ones were made.
class FakePage : public PageHandshake {
public:
    bool modified = false;
    bool saveFails = false;
    bool newRecord = false;
    std::deque<Answer> answers;
    std::vector<std::string> steps;

protected:
    bool HasUnsavedEdits() const override { return modified; }
    Answer Ask(unsigned q) override
    {
        steps.push_back("ask " + std::to_string(q));
        // front on an empty deque is undefined behaviour, so a case must script at least as many
        // answers as the hand-shake asks questions.
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void SaveAndWait() override
    {
        steps.push_back("save");
        // SaveAndWait returns nothing, so the fake shows a failed save only by leaving modified
        // set. That state leads to question 21 in the cases where the save fails.
        modified = saveFails;
    }
    void DiscardEdits() override
    {
        steps.push_back("discard");
        modified = false;
    }
    bool ShowsOneNewRecord() const override { return newRecord; }
    void SetPendingRemoval() override { steps.push_back("pending removal"); }
    void RemovePending() override { steps.push_back("remove pending"); }
    void ShowSelection() override { steps.push_back("change item"); }
};

TEST(PageHandshake, SelectionChangingWithUnsavedEdits)
{
    struct Case {
        const char* what;
        bool modified, saveFails, newRecord;
        std::deque<Answer> answers;
        // 1 keeps the old selection, 0 lets it change.
        int veto;
        std::vector<std::string> steps;
        bool stillModified;
    };
    const Case cases[] = {
        {"nothing to save", false, false, false, {}, 0, {}, false},
        {"yes and the save works", true, false, false, {Answer::Yes}, 0, {"ask 20", "save"}, false},
        {"yes, the save fails, cancel keeps selection and edits", true, true, false,
         {Answer::Yes, Answer::Cancel}, 1, {"ask 20", "save", "ask 21"}, true},
        {"yes, the save fails, ok discards", true, true, false,
         {Answer::Yes, Answer::Ok}, 0, {"ask 20", "save", "ask 21", "discard"}, false},
        {"no drops a new record", true, false, true, {Answer::No}, 0, {"ask 20", "discard", "pending removal"}, false},
        {"no keeps a stored record", true, false, false, {Answer::No}, 0, {"ask 20", "discard"}, false},
        {"cancel vetoes", true, false, true, {Answer::Cancel}, 1, {"ask 20"}, true},
    };
    for (const auto& c : cases) {
        FakePage page;
        page.modified = c.modified;
        page.saveFails = c.saveFails;
        page.newRecord = c.newRecord;
        page.answers = c.answers;
        EXPECT_EQ(page.OnSelChanging(), c.veto) << c.what;
        EXPECT_EQ(page.steps, c.steps) << c.what;
        // An answer left over means that an expected question was never asked.
        EXPECT_TRUE(page.answers.empty()) << c.what;
        EXPECT_EQ(page.modified, c.stillModified) << c.what;
    }
}

TEST(PageHandshake, SelectionChangedRemovesThePendingRecordFirst)
{
    FakePage page;
    page.OnSelChanged();
    // The order is the point here: the pending record has to go before the new selection is shown.
    EXPECT_EQ(page.steps, (std::vector<std::string>{"remove pending", "change item"}));
}

} // namespace
