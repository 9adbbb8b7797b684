// The card dialogs offscreen: the add dialog's bounds while typing and its count question.
#include "access/personnel/card/CardDialogs.h"
#include "access/personnel/card/CardNumber.h"

#include "communication/tests/CommTestSupport.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <gtest/gtest.h>

namespace {

// The add dialog with its question answered and recorded.
class AnsweredAddCard : public CAcDlgAddCard {
public:
    int Confirm(const QString& question) override
    {
        questions << question;
        return answer;
    }
    QStringList questions;
    int answer = IDOK;
};

TEST(CardDialogs, TheAddDialogKeepsItsNumbersInOrderAndAsksForTheCount)
{
    commtest::ProgramEnvironment environment;
    AnsweredAddCard dialog;
    const auto type = [&](int id, const QString& text) { commtest::TypeInRow(dialog.PropList(), dialog.Row(id), text); };
    const auto shown = [&] {
        return dialog.Row(1)->GetValue().ToString() + QStringLiteral("..") + dialog.Row(2)->GetValue().ToString();
    };
    struct Step {
        int row;
        const char* typed;
        const char* shown;
    };
    const Step steps[] = {
        {1, "0", "1..1"},
        {2, "50", "1..50"},
        {1, "70", "70..70"},
        {2, "9", "9..9"},
        {2, "9999999999999", "9..1099511627774"},
        {1, "5", "5..1099511627774"},
        {2, "5", "5..5"},
    };
    for (const Step& s : steps) {
        type(s.row, QString::fromLatin1(s.typed));
        EXPECT_EQ(shown(), QString::fromLatin1(s.shown)) << s.row << " " << s.typed;
    }

    dialog.answer = IDCANCEL;
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0) << "Cancel keeps the dialog open";
    type(2, QStringLiteral("12"));
    dialog.answer = IDOK;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Range(), (card_rules::CardRange{5, 12}));
    ASSERT_EQ(dialog.questions.size(), 2);
    EXPECT_TRUE(dialog.questions[0].contains(QStringLiteral("(1 "))) << dialog.questions[0].toStdString();
    EXPECT_TRUE(dialog.questions[1].contains(QStringLiteral("5 to 12 (8 "))) << dialog.questions[1].toStdString();
}

} // namespace
