// Tool bars and buttons on the offscreen platform: clicks reach the owner, the update pass
// follows the owner's handlers, an operation disables the bar, a button lets go of a mouse that
// is taken away.
#include "tests/support/MouseTakers.h"
#include "ui/bars/DropDownButton.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/ExToolBar.h"
#include "ui/maskedit/MaskEdit.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/bars/TabTool.h"
#include "ui/UiServices.h"
#include "tests/support/HangLimit.h"

#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

// A pane that owns a bar and records the commands that reach it.
class OwnerPane : public QWidget, public CCommandTarget {
public:
    std::vector<unsigned> received;
    // Ids 10 to 12 get a command handler but no update handler. Any other id used in these tests
    // has no command handler unless the test adds one.
    OwnerPane()
    {
        for (unsigned id : {10u, 11u, 12u})
            AddCommand(id, [this, id] { received.push_back(id); });
        resize(400, 60);
    }
};

// Text source for the tests. Section 7 answers with the tab number, and section 9 has a two-part
// tip for command 10 only; 0 reports that there is no text.
int TabTexts(int type, unsigned mainId, unsigned stringId, QString& text)
{
    if (type == 1 && mainId == 7) {
        text = QStringLiteral("Tab %1").arg(stringId);
        return 1;
    }
    if (type == 1 && mainId == 9 && stringId == 10) {
        text = QStringLiteral("Start\tStop");
        return 1;
    }
    return 0;
}

}  // namespace

TEST(BarWidgets, CheckButtonTogglesAndAClickEndingOutsideDoesNothing)
{
    OwnerPane owner;
    // Declared after the owner, so the bar is destroyed first and does not outlive the pane it was
    // created on.
    CPaneToolBar bar;
    bar.Create(&owner, QRect(0, 0, 200, 25), 1);
    bar.AddButton(0, 359, 0, 10, 1);
    owner.show();
    CExButton* b = bar.GetButton(0);
    ASSERT_NE(b, nullptr);
    // No update pass runs in this test, so the button is enabled by hand.
    b->setEnabled(true);

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(b->GetCheck(), 1);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(b->GetCheck(), 0);
    // A check button sends the same command when it goes on and when it goes off; the receiver has
    // to look at the check state.
    EXPECT_EQ(owner.received, (std::vector<unsigned>{10, 10}));

    QTest::mousePress(b, Qt::LeftButton);
    // (40, 40) lies outside the 23 x 22 button, so the release must neither toggle nor send.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(b->GetCheck(), 0);
    EXPECT_EQ(owner.received.size(), 2u);

    EXPECT_EQ(bar.GetButton(-1), nullptr);
    EXPECT_EQ(bar.GetButton(1), nullptr);
    EXPECT_EQ(b->geometry(), QRect(2, 1, 23, 22));
}

TEST(BarWidgets, UpdatePassFollowsHandlersAndOperationDisablesAll)
{
    OwnerPane owner;
    // Command 11 has a handler as well, so this shows that the update handler's answer beats the
    // mere presence of a command handler.
    owner.AddUpdate(11, [](CCmdUI& ui) { ui.Enable(0); });
    CExPaneToolBar bar;
    bar.Create(&owner, QRect(0, 0, 400, 25), 1);
    CExButton* handled = bar.AddButton(359, 0, 10, 0);
    CExButton* vetoed = bar.AddButton(382, 0, 11, 0);
    bar.AddSeparator();
    CExButton* orphan = bar.AddButton(405, 0, 99, 0);
    CMaskEdit* edit = bar.AddEdit(60, 98, 1, 0);
    bar.Relayout(400);
    owner.show();

    bar.RunIdleUpdate();
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_FALSE(vetoed->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
    EXPECT_TRUE(edit->isEnabled());  // not a button: never disabled for lack of a handler

    // With 0 no control is exempt. The update pass runs afterwards because it must not enable
    // again what the operation has disabled.
    bar.DisableForOp(0, 1);
    bar.RunIdleUpdate();
    // The list can hold null entries, such as the place of a separator, hence the test of w.
    for (QWidget* w : bar.Controls())
        EXPECT_FALSE(w && w->isEnabled());
    // The first argument names the command that stays usable during the operation; the edit box
    // with id 98 stays disabled.
    bar.DisableForOp(10, 1);
    bar.RunIdleUpdate();
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_FALSE(edit->isEnabled());

    EXPECT_EQ(bar.GetCtrl(-1), nullptr);
    EXPECT_EQ(bar.GetCtrl(2), nullptr);  // the separator
    EXPECT_EQ(bar.GetCtrl(bar.CtrlCount()), nullptr);
    EXPECT_EQ(bar.GetCtrlByID(98), edit);
    // The separator counts as a control index but takes only the 7-pixel gap: two buttons stand
    // before this one, three before the edit box.
    EXPECT_EQ(orphan->pos(), QPoint(2 + 46 + 7, 1));
    EXPECT_EQ(edit->pos(), QPoint(2 + 69 + 7, 4));
}

TEST(BarWidgets, MainToolBarDisablesPlainButtonsWithoutUpdateHandlerAndSplitsTips)
{
    // The lookup is global to the process, so the test puts it back to null at its end.
    SetUiTextLookup(&TabTexts);
    OwnerPane owner;
    owner.AddUpdate(12, [](CCmdUI& ui) { ui.Enable(1); });
    owner.AddUpdate(13, [](CCmdUI& ui) { ui.Enable(0); });
    CExToolBar bar;
    bar.Create(&owner, 130);
    // Section 9 is where the tips are looked up; TabTexts knows only command 10 there.
    bar.SetResourceID(9);
    struct Case {
        unsigned id;
        int check;
        bool enabled;
    };
    // Ids 10 and 11 both have a command handler and no update handler, so only the check flag
    // tells them apart.
    const Case cases[] = {
        {10, 1, true},   // a check button without update handler stays usable
        {11, 0, false},  // a plain one is disabled
        {12, 0, true},   // with a handler, the handler decides
        {13, 1, false},
    };
    std::vector<CExButton*> buttons;
    for (const Case& c : cases)
        buttons.push_back(bar.AddButton(359, 154, c.id, c.check));
    EXPECT_EQ(bar.Relayout(), kMainToolBarHeight);
    owner.show();
    bar.RunIdleUpdate();
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->isEnabled(), cases[i].enabled) << cases[i].id;

    CExButton* check = buttons[0];
    EXPECT_EQ(bar.ToolTipFor(check), QStringLiteral("Start"));
    check->SetCheck(1);
    EXPECT_EQ(bar.ToolTipFor(check), QStringLiteral("Stop"));
    bar.ClearAll();
    EXPECT_EQ(bar.CtrlCount(), 0);
    EXPECT_EQ(bar.ResourceID(), 0xFFFFFFFFu);
    EXPECT_EQ(bar.Relayout(), 0);
    SetUiTextLookup(nullptr);
}

TEST(BarWidgets, TabToolSelectsSendsAndVetoes)
{
    SetUiTextLookup(&TabTexts);
    // The tab tool asks its host through CTabClickHost, so the host has to be both a command
    // target and a click host. A nonzero veto refuses the click.
    struct Host : OwnerPane, CTabClickHost {
        int veto = 0;
        Host() { AddCommandRange(0xDD00, 0xDDFF, [this](unsigned id) { received.push_back(id); }); }
        int OnTabClicking(unsigned) override { return veto; }
    } host;
    CTabTool tabs;
    tabs.Create(&host, 131);
    EXPECT_EQ(tabs.sizeHint().height(), kTabToolEmptyHeight);
    // Tab numbers may have gaps. These become the commands 0xDD00, 0xDD02 and 0xDD05.
    const int list[] = {0, 2, 5};
    tabs.SetTool(7, 3, list);
    EXPECT_EQ(tabs.sizeHint().height(), kTabToolHeight);
    EXPECT_EQ(tabs.Current(), nullptr);
    EXPECT_TRUE(tabs.SetCurrent(0));
    // Tab 4 has no button. The failed call must leave tab 0 current, which the next check
    // confirms.
    EXPECT_FALSE(tabs.SetCurrent(4));
    EXPECT_EQ(tabs.Current(), tabs.Button(0));
    host.show();

    CExTabButton* second = tabs.Button(2);
    EXPECT_EQ(second->y(), 4);
    EXPECT_EQ(tabs.Button(0)->y(), 2);
    // right() is x + width - 1, so one less is the 2-pixel overlap of neighbouring tabs.
    EXPECT_EQ(second->x(), tabs.Button(0)->geometry().right() - 1);

    QTest::mouseClick(tabs.Button(0), Qt::LeftButton);  // the selected tab sends nothing
    // The refused click comes first, so that one empty check covers both it and the click on the
    // selected tab.
    host.veto = 1;
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(host.received.empty());
    host.veto = 0;
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(host.received, std::vector<unsigned>{0xDD02});
    EXPECT_EQ(second->Caption(), QStringLiteral("Tab 2"));
    SetUiTextLookup(nullptr);
}

// A box, a pop-up or another window takes the mouse from a pressed button: its pressed and hot
// look ends at once, and the release that follows over it is no click. A hovered button that is
// not pressed loses its hot look the same way.
TEST(BarWidgets, AButtonLetsGoWhenTheMouseIsTaken)
{
    SetUiTextLookup(&TabTexts);
    struct Host : OwnerPane, CTabClickHost {
        Host() { AddCommandRange(0xDD00, 0xDDFF, [this](unsigned id) { received.push_back(id); }); }
        int OnTabClicking(unsigned) override { return 0; }
    };
    // One row per button class: make builds the button inside the host, and the two probes read
    // its look, so one loop can run the same steps on unrelated classes.
    struct Kind {
        const char* name;
        std::function<QWidget*(Host&)> make;
        std::function<bool(QWidget*)> pressed;
        std::function<bool(QWidget*)> hot;
    };
    const Kind kinds[] = {
        {"tool-bar button",
         [](Host& host) -> QWidget* {
             auto* bar = new CPaneToolBar;
             bar->Create(&host, QRect(0, 0, 200, 25), 1);
             bar->AddButton(0, 359, 0, 10, 0);
             bar->GetButton(0)->setEnabled(true);
             return bar->GetButton(0);
         },
         [](QWidget* w) { return static_cast<CExButton*>(w)->StateIndex() == 2; },
         [](QWidget* w) { return static_cast<CExButton*>(w)->IsHover() != 0; }},
        {"drop-down button",
         [](Host& host) -> QWidget* {
             auto* button = new CDropDownButton;
             button->Create(QString(), &host, QRect(10, 10, 17, 17), 11, true);
             // This button reports through a signal, while the bars use the command route. Both
             // end in host.received, so the final check is the same for all kinds.
             QObject::connect(button, &CDropDownButton::commandSent,
                              [&host](unsigned id) { host.received.push_back(id); });
             return button;
         },
         [](QWidget*) { return false; },
         [](QWidget* w) { return static_cast<CDropDownButton*>(w)->IsHover() != 0; }},
        {"tab button",
         [](Host& host) -> QWidget* {
             auto* tabs = new CTabTool;
             tabs->Create(&host, 131);
             const int list[] = {0, 2};
             tabs->SetTool(7, 2, list);
             // Tab 0 is selected so that the button under test is an unselected one, whose click
             // would send a command.
             tabs->SetCurrent(0);
             return tabs->Button(2);
         },
         [](QWidget*) { return false; },
         [](QWidget* w) { return static_cast<CExTabButton*>(w)->IsHot() != 0; }},
    };
    QWidget other;
    other.setGeometry(500, 300, 120, 80);
    for (const Kind& kind : kinds) {
        for (const testsupport::MouseTaker& taker : testsupport::MouseTakers(other)) {
            const bool moveOnly = std::string(taker.what) == "a move without the button";
            for (const bool press : {true, false}) {
                if (!press && moveOnly)
                    continue;  // a hover that moves on over the button stays a hover
                SCOPED_TRACE(std::string(kind.name) + ", " + taker.what + (press ? ", pressed" : ", hovered"));
                // The previous round may have left this window showing, and each round has to
                // start with the mouse free to reach the host.
                other.hide();
                // A fresh host per round gives an empty command list and a button without leftover
                // state.
                Host host;
                QWidget* button = kind.make(host);
                host.show();
                host.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&host, korvtest::kHangMs));
                const QPoint at = button->rect().center();
                // The mouse is first put away from the button, so that the next move enters it and
                // makes it hot.
                QTest::mouseMove(&host, QPoint(300, 50));
                QTest::mouseMove(button, at);
                ASSERT_TRUE(kind.hot(button));
                if (press)
                    QTest::mousePress(button, Qt::LeftButton, {}, at);

                taker.take(button, at);
                EXPECT_FALSE(kind.pressed(button));
                // In the move without the button the mouse is still over the widget: the press
                // ends, but the hover may stay.
                if (!moveOnly) {
                    EXPECT_FALSE(kind.hot(button));
                }
                if (press) {
                    // The release lands inside the button, where it would complete a click if the
                    // press were still remembered.
                    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
                    EXPECT_TRUE(host.received.empty()) << "the release is no click";
                }
            }
        }
    }
    SetUiTextLookup(nullptr);
}
