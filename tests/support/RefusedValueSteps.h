#pragma once

// A value that its row refuses, typed into a shown dialog or pane as the operator types it, then
// the command that would act on the rows (OK, Clear, Query ...) clicked and Enter pressed: the
// window stays as it is, the editor stays open on the value with its text red, and nothing is
// done; after Esc a good value typed goes through. Where the command says why it did nothing, its
// message box is answered and its text checked.

#include "tests/support/HangLimit.h"
#include "tests/support/ModalAnswer.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/frame/CommandTarget.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

struct RefusedValueInput {
    CPropList* grid = nullptr;
    uint32_t row = 0;  // the row's data word
    QString bad;       // a value the row refuses
    QString good;      // one it takes
    // Clicks the command that acts on the rows (a button where the operator clicks it).
    std::function<void()> act;
    // Whether the command did anything (stored, ran, asked or closed).
    std::function<bool()> done;
};

inline void TypeIntoRow(CPropList& grid, CProperty* row, const QString& text)
{
    ClickRowName(grid, row);
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// The steps, with failures named by `what`; `told` is the message the command shows on the refused
// value (empty: none).
inline void RefusedValueKeepsItsEditorAndDoesNothing(const char* what, const RefusedValueInput& in,
                                                     const QString& told = QString())
{
    SCOPED_TRACE(what);
    ASSERT_NE(in.grid, nullptr);
    QApplication::setActiveWindow(in.grid->window());
    CProperty* row = in.grid->FindItemByData(in.row);
    ASSERT_NE(row, nullptr);
    TypeIntoRow(*in.grid, row, in.bad);
    ASSERT_TRUE(row->IsInPlaceEditing());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(row->IsInPlaceEditing()) << "Enter";
    EXPECT_FALSE(in.done()) << "Enter";

    {
        QString said;
        ModalAnswer box("the message box", IsWindowOf<CExMessageBox>, [&said](QWidget* window) {
            said = static_cast<CExMessageBox*>(window)->Text();
            static_cast<CExMessageBox*>(window)->Button(0)->click();
            return true;
        });
        in.act();
        QApplication::processEvents();
        EXPECT_EQ(said, told) << "what the command says";
        // A closed box leaves no window active offscreen; the operator's window gets it back.
        if (!said.isEmpty()) {
            in.grid->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(in.grid->window(), korvtest::kHangMs));
        }
    }
    EXPECT_FALSE(in.done()) << "the command acted on a refused value";
    ASSERT_TRUE(row->IsInPlaceEditing()) << "the editor closed on a refused value";
    auto* editor = dynamic_cast<PropEditorWidgets*>(row->GetEditor());
    if (editor != nullptr && editor->LineEdit() != nullptr)
        EXPECT_EQ(editor->LineEdit()->palette().color(QPalette::Text), QColor(Qt::red)) << "the refusal is shown";
    ASSERT_TRUE(in.grid->isAncestorOf(QApplication::focusWidget())) << "the editor keeps the focus";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    TypeIntoRow(*in.grid, row, in.good);
    in.act();
    QApplication::processEvents();
    EXPECT_TRUE(in.done()) << "a good value goes through";
}

// The dialog's button with a control id (IDOK), or null.
inline QAbstractButton* ButtonWithId(QWidget& dialog, unsigned id)
{
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (ControlId(button) == id)
            return button;
    return nullptr;
}

inline void ClickButton(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace testsupport
