#pragma once

// Clicks in a property grid as the operator does, for widget tests of the grid and of the pages
// built on it.

#include "ui/propgrid/PropEditors.h"
#include "ui/propgrid/PropList.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// Clicks the middle of a row's value: the grid opens the row's editor and leaves the caret where
// the click fell (past the text of a short value). The editor's line, or null.
inline QLineEdit* ClickRowValue(CPropList& grid, CProperty* row)
{
    grid.EnsureVisible(row);
    const QRect rect = row->GetRect();
    const int valueStart = grid.GetListRect().left() + grid.GetLeftColumnWidth();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint((valueStart + rect.right()) / 2, rect.center().y()));
    auto* editor = dynamic_cast<PropEditorWidgets*>(row->GetEditor());
    return editor ? editor->LineEdit() : nullptr;
}

// Clicks a row's name and takes its whole value with Ctrl+A, as the operator does to type a new
// one: the click leaves the caret at the start of a text (a picker's first field selected; a list
// that takes no typing chooses by the keys typed). The focus widget (the editor) afterwards.
inline QWidget* ClickRowName(CPropList& grid, CProperty* row)
{
    grid.EnsureVisible(row, true);
    const QRect rect = row->GetRect();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(rect.left() + grid.GetRowHeight() + 4, rect.center().y()));
    QApplication::processEvents();
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()); line != nullptr && !line->isReadOnly())
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    return QApplication::focusWidget();
}

// Types into the focus widget and confirms with Enter, as the operator does.
inline void TypeAndEnter(const QString& text)
{
    if (!text.isEmpty())
        QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
}
