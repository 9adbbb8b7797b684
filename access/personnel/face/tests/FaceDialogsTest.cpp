// The password and address dialogs of the terminal pane and the capture dialogs of the face pane,
// offscreen: what enables OK, what is typed and taken, and when Skip is shown.
#include "access/personnel/face/FaceDialogs.h"
#include "access/personnel/face/FaceRules.h"

#include "communication/tests/CommTestSupport.h"
#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace face;

namespace {

class FaceDialogs : public ::testing::Test {
protected:
    // Types characters one by one into the row's editor, as keys, then confirms it.
    static QString TypeKeys(CPropList& grid, CProperty* row, const QString& keys)
    {
        grid.SetCurSel(row);
        EXPECT_TRUE(grid.EditItem(row, nullptr));
        EXPECT_NE(row->GetEditor(), nullptr);
        if (!row->GetEditor())
            return {};
        row->GetEditor()->SetText(QString());
        for (QChar c : keys)
            row->GetEditor()->TypeChar(c);
        const QString typed = row->GetEditor()->GetText();
        grid.EndEditItem(true);
        return typed;
    }

    commtest::ProgramEnvironment environment;
};

} // namespace

TEST_F(FaceDialogs, PasswordsAreHexDigitsThatMustAgreeIgnoringCase)
{
    CDlgChangePassword dialog;
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    CProperty* first = dialog.Row(CDlgChangePassword::kNewRow);
    CProperty* second = dialog.Row(CDlgChangePassword::kConfirmRow);
    EXPECT_TRUE(first->IsPassword() && second->IsPassword());
    EXPECT_EQ(TypeKeys(dialog.PropList(), first, QStringLiteral("1g2Hz-aF")), QStringLiteral("12aF")) << "only hex digits";
    EXPECT_TRUE(dialog.OkButton()->isEnabled()) << "one changed row enables OK";

    // A mismatch is told and the dialog stays.
    {
        commtest::BoxAnswer ok(0);
        dialog.accept();
        EXPECT_EQ(ok.Text(), LangText(1, kPasswordCheckSection, 31));
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.NewPassword().isEmpty());

    TypeKeys(dialog.PropList(), second, QStringLiteral("12Af"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "letters differing in case only";
    EXPECT_EQ(dialog.NewPassword(), QStringLiteral("12aF"));
}

// A key a password row does not take is refused where the operator sees it (a hint at the
// editor), never dropped behind the stars without a sign.
TEST_F(FaceDialogs, AKeyThePasswordRowsDoNotTakeIsRefusedWhereTheOperatorSeesIt)
{
    CDlgChangePassword dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString hint = LangText(1, kTerminalSection, CDlgChangePassword::kHexOnlyText);
    ASSERT_FALSE(hint.isEmpty());
    for (uint32_t id : {CDlgChangePassword::kNewRow, CDlgChangePassword::kConfirmRow}) {
        SCOPED_TRACE(id);
        QToolTip::hideText();
        QLineEdit* edit = ClickRowValue(dialog.PropList(), dialog.Row(id));
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("2A"));
        EXPECT_FALSE(QToolTip::isVisible()) << "hex digits are taken without a word";
        QTest::keyClick(edit, Qt::Key_P, Qt::NoModifier);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), hint);
        EXPECT_EQ(edit->text(), QStringLiteral("2A")) << "the refused key is not in the value";
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QToolTip::hideText();
}

TEST_F(FaceDialogs, TheAddressDialogWaitsForTheAddressAndRefusesTextsThatAreNoAddresses)
{
    CDlgSetIPAddress dialog;
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    for (const auto& [row, text] : {std::pair{CDlgSetIPAddress::kMaskRow, "255.255.255.0"},
                                    std::pair{CDlgSetIPAddress::kGatewayRow, "10.0.0.1"},
                                    std::pair{CDlgSetIPAddress::kDnsRow, "9.9.9.9"}})
        commtest::TypeInRow(dialog.PropList(), dialog.Row(row), QString::fromLatin1(text));
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "mask, gateway and DNS alone do not enable OK";
    commtest::TypeInRow(dialog.PropList(), dialog.Row(CDlgSetIPAddress::kAddressRow), QStringLiteral("10.0.0.300"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    {
        commtest::BoxAnswer ok(0);
        dialog.accept();
        EXPECT_EQ(ok.Text(), LangText(1, kTerminalSection, 50));
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    commtest::TypeInRow(dialog.PropList(), dialog.Row(CDlgSetIPAddress::kAddressRow), QStringLiteral(" 10.0.0.30 "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Address(), QStringLiteral("10.0.0.30"));
    EXPECT_EQ(dialog.Mask(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(dialog.Gateway(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(dialog.Dns(), QStringLiteral("9.9.9.9"));
}

TEST_F(FaceDialogs, SkipIsShownForAllButTheLastOfTheSelectionAndResetAlwaysOffersBoth)
{
    CFaceEnrollInfo info;
    info.EmployeeID = 12;
    info.EmployeeName = QStringLiteral("Ann Lee");
    info.CardText = QStringLiteral("045 00321");
    // Three selected rows, not next to each other in the list: positions 0, 1 and 2 of the walk.
    info.SelectedCount = 3;
    for (int position : {0, 1, 2}) {
        info.Position = position;
        CDlgAddFace take(info);
        CDlgAddFacePhoto photo(info);
        EXPECT_EQ(!take.SecondButton()->isHidden(), position < 2) << position;
        EXPECT_EQ(!photo.SecondButton()->isHidden(), position < 2) << position;
        CDlgReset reset(info);
        EXPECT_FALSE(reset.SecondButton()->isHidden());
    }
    info.SelectedCount = 1;
    info.Position = 0;
    CDlgAddFace single(info);
    EXPECT_TRUE(single.SecondButton()->isHidden());
    CDlgReset reset(info);
    EXPECT_FALSE(reset.SecondButton()->isHidden());

    // The employee's text is built also without code and department.
    EXPECT_TRUE(single.Text().contains(QStringLiteral("Ann Lee")));
    EXPECT_TRUE(single.Text().contains(QStringLiteral("045 00321")));
    EXPECT_TRUE(single.Text().endsWith(LangText(1, kFaceSection, 9)));
    EXPECT_EQ(single.FirstButton()->text(), LangText(1, kFaceSection, 8));
    EXPECT_EQ(reset.FirstButton()->text(), LangText(1, kFaceSection, 36));
    // The buttons' answers: IDOK, 5; Esc gives IDCANCEL.
    single.SecondButton()->click();
    EXPECT_EQ(single.result(), kSkipAnswer);
    reset.FirstButton()->click();
    EXPECT_EQ(reset.result(), IDOK);
    CDlgAddFacePhoto photo(info);
    photo.reject();
    EXPECT_EQ(photo.result(), IDCANCEL);

    // Both dialogs share their instruction: it names no button that one of them lacks.
    for (const CFaceCaptureDialog* dialog : std::initializer_list<const CFaceCaptureDialog*>{&single, &photo})
        for (const QString& button : {single.FirstButton()->text(), photo.FirstButton()->text()})
            EXPECT_FALSE(dialog->Text().contains(button)) << button.toStdString() << " in " << dialog->Text().toStdString();
}
