// The edit session of a row: opening and closing its in-place editor, the editor's notices,
// and the keys that editors hand to the grid.
#include "ui/propgrid/PropList.h"
#include "ui/dock/TabStops.h"
#include "ui/propgrid/PropListDetail.h"

#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/InplaceControls.h"
#include "ui/propgrid/PropEditors.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

using namespace proplist_detail;

// The row's edit plan decides what the widgets hold. Ownership passes to the caller, and being
// virtual, this is where a derived grid can supply another IInPlaceEditor.
std::unique_ptr<IInPlaceEditor> CPropList::CreateEditor(CProperty& row, const PropEditorPlan& plan)
{
    return std::make_unique<PropEditorWidgets>(this, row, plan);
}

// EndEditItem, OnPropertyChangedTest and OnPickerDateChanged ask this before the row's own
// OnUpdateValue, so a refusal here means the row never reads the text.
bool CPropList::ValidateItemData(CProperty*)
{
    return true;
}

// True does not promise an open editor: a row whose OnEdit declines also gives true, so callers
// test IsInPlaceEditing or GetEditor afterwards.
bool CPropList::EditItem(CProperty* row, const QPoint* point)
{
    // EndEditItem works on m_current, so the old edit must end before SetCurSel moves the
    // selection. This holds for the same row too: its value is taken and the editor opens afresh.
    if (!EndEditItem(true))
        return false;
    if (row == nullptr || IsPlainGroup(row))
        return false;
    if (!row->OnEdit(point))
        return true;
    row->Redraw();
    SetCurSel(row, true);
    if (IInPlaceEditor* editor = row->GetEditor())
        editor->SetFocus();
    return true;
}

// True means that no edit stands in the way, including when none was open or one is already being
// closed further up the call stack. False means the editor is still there.
bool CPropList::EndEditItem(bool update)
{
    CProperty* row = m_current;
    if (row == nullptr || !row->IsInPlaceEditing() || m_ending)
        return true;
    // Set before the checks, because they or the closing may move the focus; OnEditorKillFocus
    // returns at once while this is set. Each way out below must clear it.
    m_ending = true;
    // With update false (Esc) neither check runs and the typed text is dropped.
    if (update && (!ValidateItemData(row) || !row->OnUpdateValue())) {
        m_ending = false;
        // The editor stays with what was typed, marked as refused.
        if (IInPlaceEditor* editor = row->GetEditor())
            editor->ShowRefused(true);
        return false;
    }
    // The row can still decline to close here, after its value was taken.
    const bool closed = row->OnEndEdit();
    m_ending = false;
    if (!closed)
        return false;
    ReleaseMouseCapture();
    row->Redraw();
    return true;
}

bool CPropList::EndEditForCommand()
{
    if (EndEditItem(true))
        return true;
    // After a refusal m_current is still the row being edited, so its editor gets the focus back.
    if (m_current != nullptr)
        if (IInPlaceEditor* editor = m_current->GetEditor())
            editor->SetFocus();
    return false;
}

// The typed text goes into the row first, so that the button's action starts from it; a refused
// value stops the action. The editor is not closed.
void CPropList::OnClickButton()
{
    CProperty* row = m_current;
    if (row == nullptr || !row->OnUpdateValue())
        return;
    RunButtonAction(row);
}

void CPropList::OnButtonPressed()
{
    // RunButtonAction sets a wait cursor as well. Qt stacks override cursors, so each object takes
    // off just its own.
    WaitCursor wait;
    OnClickButton();
}

void CPropList::RunButtonAction(CProperty* row)
{
    WaitCursor wait;
    // The action runs first and the selection is compared after it: if the action moved the
    // selection, no change is reported for the row.
    if (row->ClickButtonChangesValue() && m_current == row)
        OnPropertyChanged(row);
}

void CPropList::DropDownOf(CProperty* row)
{
    if (row->HasButton())
        RunButtonAction(row);
    else if (IInPlaceEditor* editor = row->GetEditor())
        editor->DropCalendar();
}

int CPropList::OnPropertyChangedTest(CProperty* row)
{
    if (row != nullptr && row == m_current && row->IsInPlaceEditing() && row->IsEnabled() && FocusInsideGrid()) {
        const bool before = row->IsModified();
        // Redraws only when the modified state flips: the first differing text repaints the row,
        // further typing that leaves it modified does not.
        if (ValidateItemData(row) && row->OnUpdateValue() && row->IsModified() != before)
            row->Redraw();
    }
    return 0;
}

void CPropList::DoubleClickNowhere()
{
    CProperty* row = m_current;
    if (row == nullptr || !row->IsEnabled())
        return;
    // Waits until the current mouse event is done. The selection may change meanwhile, so the row
    // is compared with m_current before it is used.
    QTimer::singleShot(0, this, [this, row] {
        if (m_current == row && EditItem(row, nullptr) && row->GetEditor() != nullptr)
            row->GetEditor()->SetFocus();
    });
}

void CPropList::ReleaseMouseCapture()
{
    // A grab held by another widget, such as an editor, is left alone.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void CPropList::SetGridFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void CPropList::InvalidateRect(const QRect& rect)
{
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void CPropList::UpdateWindow()
{
    // Painting happens in the next pass of the event loop; rows need no synchronous repaint.
}

bool CPropList::FocusInsideGrid() const
{
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf covers child widgets within the same window. A pop-up is a window of its own,
    // which is why callers ask for activePopupWidget separately.
    return focus != nullptr && (focus == this || isAncestorOf(focus));
}

void CPropList::OnEditorKillFocus()
{
    CProperty* row = m_current;
    if (m_ending || row == nullptr || !row->IsInPlaceEditing() || !row->IsEnabled())
        return;
    // Focus moving to another part of the grid, or to a dropped list or calendar, does not end the
    // edit.
    if (FocusInsideGrid() || QApplication::activePopupWidget() != nullptr)
        return;
    if (!row->OnEditKillFocus() || !row->OnKillFocus())
        return;
    if (!EndEditItem(true)) {
        // A refused value keeps the editor, and the focus comes back to it.
        if (IInPlaceEditor* editor = row->GetEditor())
            editor->SetFocus();
        return;
    }
    m_focused = false;
    row->Redraw();
}

void CPropList::OnListSelected()
{
    if (m_current != nullptr && m_current->IsInPlaceEditing())
        m_current->OnSelectCombo();
}

void CPropList::OnListClosed()
{
    if (m_current != nullptr && m_current->IsInPlaceEditing())
        m_current->OnCloseCombo();
}

void CPropList::OnSpinDelta()
{
    // The spin buttons have written the number; the row reads it once they are done.
    QTimer::singleShot(0, this, [this] {
        // The edit may have ended before the timer fires, so the state is tested again.
        if (m_current != nullptr && m_current->IsInPlaceEditing() && m_current->IsEnabled())
            m_current->OnUpdateValue();
    });
}

void CPropList::OnPickerDateChanged()
{
    CProperty* row = m_current;
    if (row == nullptr || !row->IsInPlaceEditing() || !row->IsEnabled())
        return;
    // A day picked in the drop-down calendar counts at once; typing waits for Enter or focus loss.
    if (QApplication::activePopupWidget() == nullptr)
        return;
    // The value is taken while the editor stays open.
    if (row->OnEditKillFocus() && ValidateItemData(row) && row->OnUpdateValue())
        row->Redraw();
}

// ---- keyboard ----

bool CPropList::TabToNextRow()
{
    // On a row with a button, the first Tab stays in the row and a second one, with the button
    // focused, goes on to the next row.
    CProperty* current = m_current;
    if (current != nullptr && current->IsInPlaceEditing() && (current->GetFlags() & kPropFlagButton)
        && !current->IsButtonFocused()) {
        return current->OnActivateByTab();
    }
    // Without a current row (the grid came into the focus by Tab) the first row takes it.
    CProperty* next = nullptr;
    if (m_alphabetic) {
        const int at = current == nullptr ? -1 : int(m_alphabeticRows.indexOf(current));
        // With the current row at index 4 the search starts at 5, and without one at 0. A current
        // row missing from the list starts at the end, so nothing is found.
        for (int i = current != nullptr && at < 0 ? int(m_alphabeticRows.size()) : at + 1; i < m_alphabeticRows.size();
             ++i) {
            if (m_alphabeticRows[i]->IsVisible() && m_alphabeticRows[i]->IsEnabled()) {
                next = m_alphabeticRows[i];
                break;
            }
        }
    } else {
        bool found = current == nullptr;
        for (CProperty* top : m_rows) {
            if (top == current) {
                // No break here: if the current row is a group, its members are searched next,
                // below.
                found = true;
            } else if (found && !top->IsGroup() && top->IsVisible() && top->IsEnabled()) {
                next = top;
                break;
            }
            if (top->IsGroup()) {
                if ((next = top->GetNextFocus(current, found)) != nullptr)
                    break;
            }
        }
    }
    if (current != nullptr && current->IsButtonFocused())
        current->OnActivateByTab();  // the focus mark goes back before the row is left
    if (next == nullptr) {
        EnsureVisible(current, true);
        return false;
    }
    // Comes before the activation, since the row may lie in a folded group or out of view.
    EnsureVisible(next, true);
    next->OnActivateByTab();
    return true;
}

bool CPropList::HandleEditorKey(QKeyEvent* e)
{
    CProperty* row = m_current;
    if (row == nullptr)
        return false;
    HideToolTip(false);
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        if (TabToNextRow())
            return true;
        // No next row: the focus moves on past the grid, to the next control the operator sees.
        if (QWidget* next = NextTabStop(this, true))
            next->setFocus(Qt::TabFocusReason);
        // Used up even when no next control exists, so the editor never sees the Tab.
        return true;
    }
    // Alt+Down, Alt+Right and F4 drop a list and run a "..." button (a picker opens its calendar
    // itself).
    const bool altDrop = (e->modifiers() & Qt::AltModifier) && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right);
    // Alt+F4 and Ctrl+F4 are left for others to handle.
    const bool f4 = e->key() == Qt::Key_F4 && !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
    if ((altDrop || f4) && row->IsEnabled() && row->HasButton()) {
        // EditItem closes the open editor with its value and opens it again, so the button acts on
        // the value just typed; after a refusal it does not run.
        if (EditItem(row, nullptr) && row->IsInPlaceEditing())
            RunButtonAction(row);
        return true;
    }
    if (!row->IsInPlaceEditing() || !row->IsEnabled())
        return false;
    IInPlaceEditor* editor = row->GetEditor();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row->IsButtonFocused()) {
            RunButtonAction(row);
        } else if (editor != nullptr && editor->IsListDropped()) {
            // Enter in a dropped list takes the choice and keeps the edit open; another Enter,
            // with the list closed, ends it.
            row->OnSelectCombo();
            editor->SetFocus();
        } else {
            if (!EndEditItem(true)) {
                QApplication::beep();
                return true;
            }
            setFocus(Qt::OtherFocusReason);
        }
        return true;
    case Qt::Key_Escape:
        EndEditItem(false);
        setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A dropped list needs the arrows itself, and with fewer than two options there is nothing
        // to rotate, so the editor gets the key.
        if (row->GetOptionCount() >= 2 && (editor == nullptr || !editor->IsListDropped())) {
            row->OnRotateListValue(e->key() == Qt::Key_Up);
            return true;
        }
        return false;
    default:
        // Rows without free typing get printable characters through PushChar; other keys are
        // swallowed too, so none reaches the editor.
        if (!row->IsAllowEdit()) {
            if (!e->text().isEmpty() && e->text()[0].isPrint())
                row->PushChar(e->text()[0]);
            return true;
        }
        return false;  // the editor itself handles copy, cut and paste
    }
}
