// Input routing: keys, focus, mouse (selection, dividers, clicks into editors), tool tips and wheel.
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/PropListDetail.h"

#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/InplaceControls.h"
#include "ui/propgrid/PropEditors.h"
#include "ui/MouseButtons.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <utility>

using namespace proplist_detail;

bool CPropList::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && !m_rows.isEmpty()) {
            if (TabToNextRow())
                return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CPropList::keyPressEvent(QKeyEvent* e)
{
    HideToolTip(false);
    if (m_rows.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    CProperty* row = m_current;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // The neighbours may lie out of the list: the key brings them in.
    const auto rowAbove = [this](CProperty* r) { return RowAt(QPoint(RectRight(r->GetRect()) - 1, r->GetRect().top() - 2)); };
    const auto rowBelow = [this](CProperty* r) { return RowAt(QPoint(RectRight(r->GetRect()) - 1, RectBottom(r->GetRect()) + 2)); };
    const auto up = [&] {
        if (row == nullptr) {
            MoveSelection(FirstRow());
            ScrollTo(0);
        } else {
            MoveSelection(rowAbove(row));
        }
    };
    const auto down = [&] {
        if (row == nullptr) {
            MoveSelection(FirstRow());
            ScrollTo(0);
        } else {
            MoveSelection(rowBelow(row));
        }
    };
    // Alt+Down and Alt+Right on a row with a list or a "..." button open its editor and drop the
    // list or run the button; Alt+Down opens a date row's calendar too.
    if ((e->modifiers() & Qt::AltModifier) && row != nullptr
        && (e->key() == Qt::Key_Down || (e->key() == Qt::Key_Right && row->HasButton()))) {
        if (row->IsEnabled() && EditItem(row, nullptr) && row->IsInPlaceEditing())
            DropDownOf(row);
        return;
    }
    switch (e->key()) {
    case Qt::Key_F4:
        // The editor opens; a list drops, a "..." button acts (a picker opens its calendar on its own F4).
        if (row != nullptr && row->IsEnabled() && EditItem(row, nullptr) && row->IsInPlaceEditing() && row->HasButton())
            RunButtonAction(row);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row != nullptr && row->IsGroup() && !row->IsInPlaceEditing())
            row->Expand(!row->IsExpanded());
        else
            e->ignore();  // on to the dialog's default button
        return;
    case Qt::Key_Left:
        if (ctrl)
            MoveNameDivider(std::max(m_rowHeight, m_nameWidth - kDividerKeyStep));
        else if (row != nullptr && row->IsGroup() && row->IsExpanded())
            row->Expand(false);
        else
            up();
        return;
    case Qt::Key_Up:
        up();
        return;
    case Qt::Key_Right:
        if (ctrl)
            MoveNameDivider(m_nameWidth + kDividerKeyStep);
        else if (row != nullptr && row->IsGroup() && !row->IsExpanded())
            row->Expand(true);
        else
            down();
        return;
    case Qt::Key_Down:
        down();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool pageUp = e->key() == Qt::Key_PageUp;
        if (row != nullptr && m_page > 0) {
            EnsureVisible(row);
            const QRect r = row->GetRect();
            const int dy = m_page * m_rowHeight * (pageUp ? -1 : 1);
            // The middle of the row a page away: the slack below a row's edge answers for it too.
            CProperty* target = RowAt(QPoint(RectRight(r) - 1, r.center().y() + dy));
            ScrollTo(m_firstVisible + (pageUp ? -m_page : m_page));
            if (target == nullptr)
                target = pageUp ? FirstRow() : LastRow();
            MoveSelection(target);
        } else if (pageUp) {
            MoveSelection(FirstRow());
            ScrollTo(0);
        } else {
            MoveSelection(LastRow());
            ScrollTo(m_scrollRange);
        }
        return;
    }
    case Qt::Key_Home:
        SetCurSel(FirstRow(), true);
        ScrollTo(0);
        return;
    case Qt::Key_End:
        SetCurSel(LastRow(), true);
        ScrollTo(m_scrollRange);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if ((e->modifiers() & Qt::KeypadModifier) && row != nullptr && row->IsGroup() && !row->IsInPlaceEditing())
            row->Expand(e->key() == Qt::Key_Plus);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void CPropList::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    m_focused = true;
    m_pressLeftEditor = e->reason() == Qt::MouseFocusReason && m_current != nullptr && m_current->IsInPlaceEditing();
    if (m_current != nullptr)
        m_current->Redraw();
    // Tab into the grid opens an editor, as Tab onto a row does, so that the operator sees where
    // the keys go (once the focus has settled): on the current row when it takes input, else on
    // the next row that does (the first without a current row, or when none follows).
    if (e->reason() == Qt::TabFocusReason && !m_rows.isEmpty()) {
        QPointer<CPropList> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->hasFocus() && (self->m_current == nullptr || !self->m_current->IsInPlaceEditing()))
                self->TabIntoGrid();
        });
    }
}

void CPropList::TabIntoGrid()
{
    CProperty* current = m_current;
    if (current != nullptr && !current->IsGroup() && current->IsVisible() && current->IsEnabled()
        && (!m_alphabetic || m_alphabeticRows.contains(current))) {
        EnsureVisible(current, true);
        current->OnActivateByTab();
        return;
    }
    if (current != nullptr && TabToNextRow())
        return;
    SetCurSel(nullptr, true);
    TabToNextRow();
}

void CPropList::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    m_pressLeftEditor = false;
    QPointer<CPropList> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->FocusInsideGrid() || QApplication::activePopupWidget() != nullptr)
            return;
        CProperty* row = self->m_current;
        if (row != nullptr && !row->OnKillFocus())
            return;
        if (!self->EndEditItem(true)) {
            if (row != nullptr && row->GetEditor() != nullptr)
                row->GetEditor()->SetFocus();
            return;
        }
        self->m_focused = false;
        if (row != nullptr)
            row->Redraw();
    });
}

void CPropList::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        viewport()->update();
}

// ---- mouse ----

bool CPropList::viewportEvent(QEvent* e)
{
    // The tip coming up under the mouse is a leave too; while it shows, the grid holds the mouse
    // and sees every move away from the text.
    if (e->type() == QEvent::Leave && !m_tipHoldsMouse)
        HideToolTip(true);
    return QAbstractScrollArea::viewportEvent(e);
}

void CPropList::mousePressEvent(QMouseEvent* e)
{
    // The press this grid passes on to an editor comes back only through a fault: it opens nothing.
    if (m_passingPress)
        return;
    HideToolTip(false);
    const QPoint p = e->position().toPoint();
    ClickArea area = ClickName;
    CProperty* row = HitTest(p, &area, false);
    CProperty* current = m_current;
    // A press on the editing row beside its editor (its name, margin or value) goes into the
    // editor as a left press: the edit goes on, what was typed stays and Esc still drops it.
    const bool editorFocused = std::exchange(m_pressLeftEditor, false)
                               || (current != nullptr && current->GetEditor() != nullptr && current->GetEditor()->HasFocus());
    if (current != nullptr && row == current && area != ClickExpandBox && current->IsInPlaceEditing()
        && current->GetEditor() != nullptr && editorFocused && e->button() != Qt::RightButton) {
        if (IsControlButton(e->button()))
            SendContextHelp(row);
        current->GetEditor()->ClickAt(p);
        return;
    }
    if (current != nullptr && current->IsInPlaceEditing() && row != current) {
        // Leaving the row takes its value first; a refused value keeps the editor and the click
        // goes nowhere.
        if (!EndEditItem(true)) {
            if (current->GetEditor() != nullptr)
                current->GetEditor()->SetFocus();
            return;
        }
    }
    // The middle and extra buttons select nothing: elsewhere than on the editing row they only end
    // the edit (above).
    if (!IsControlButton(e->button()))
        return;
    setFocus(Qt::MouseFocusReason);
    if (m_descriptionArea && IsOnDescriptionDivider(p) && e->button() == Qt::LeftButton) {
        StartDrag(true, p);
        return;
    }
    if (m_descriptionArea && p.y() >= RectBottom(m_listRect))
        return;
    if (IsOnDivider(p)) {
        if (e->button() == Qt::LeftButton)
            StartDrag(false, p);
        return;
    }
    SendContextHelp(row);
    if (row == nullptr)
        return;
    SetCurSel(row, true);
    EnsureVisible(row);
    if (e->button() != Qt::LeftButton) {
        if (area == ClickName)
            row->OnRClickName(p);
        return;
    }
    switch (area) {
    case ClickExpandBox:
        row->Expand(!row->IsExpanded());
        break;
    case ClickName:
        row->OnClickName(p);
        [[fallthrough]];
    case ClickLeftMargin:
        // The editor opens and takes the press at its own top-left corner: the caret at the start.
        if (row->IsEnabled() && EditItem(row, &p) && row->IsInPlaceEditing() && row->GetEditor() != nullptr) {
            m_passingPress = true;
            row->GetEditor()->ClickAtStart();
            m_passingPress = false;
        }
        break;
    case ClickValue:
        if (row->IsEnabled() && EditItem(row, &p)) {
            m_passingPress = true;
            row->OnClickValue(p);
            m_passingPress = false;
        }
        break;
    default:
        break;
    }
}

void CPropList::StartDrag(bool description, QPoint p)
{
    if (m_draggingDivider || m_draggingDescription)
        return;
    if (description) {
        m_draggingDescription = true;
        m_descriptionDragY = p.y();
    } else {
        m_draggingDivider = true;
        m_dragStartX = p.x();
    }
    viewport()->grabMouse();
    m_dragWatch.Start();
}

void CPropList::EndDrags()
{
    m_dragWatch.Stop();
    if (m_draggingDescription)
        viewport()->update();  // the line goes
    m_draggingDivider = false;
    m_draggingDescription = false;
    ReleaseMouseCapture();
}

void CPropList::OnCancelMode()
{
    EndDrags();
    HideToolTip(true);
    EndEditItem(true);
}

void CPropList::mouseReleaseEvent(QMouseEvent* e)
{
    HideToolTip(false);
    // A divider drag ends with the left button that began it.
    if (e->button() != Qt::LeftButton)
        return;
    const bool description = m_draggingDescription;
    EndDrags();
    if (description) {
        const int y = e->position().toPoint().y();
        m_descriptionHeight = std::max(m_rowHeight, viewport()->height() - std::max(y, m_rowHeight) + 2);
        AdjustLayout();
    }
}

void CPropList::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Only the left button's double click acts; another one is no press either.
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    if (IsOnDivider(p)) {
        SetNameWidth(viewport()->width() / 2);
        return;
    }
    CProperty* row = m_current;
    if (row == nullptr)
        return;
    // Anywhere in the grid: the current group folds or unfolds.
    if (IsPlainGroup(row) || (row->IsValueList() && p.x() < m_listRect.left() + m_nameWidth)) {
        row->Expand(!row->IsExpanded());
        return;
    }
    if (!row->IsEnabled())
        return;
    if (!row->IsInPlaceEditing())
        EditItem(row, nullptr);
    if (row->GetEditor() != nullptr) {
        row->GetEditor()->SetFocus();
        if (row->GetRect().contains(p))
            row->OnDblClick(p);
    }
}

void CPropList::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // The release went where the grid could not see it.
    if ((m_draggingDivider || m_draggingDescription) && !(e->buttons() & Qt::LeftButton))
        EndDrags();
    if (m_draggingDivider) {
        if (std::abs(p.x() - m_dragStartX) < kMinDividerMove && m_nameWidth == viewport()->width() / 2)
            return;
        const int maxWidth = viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - kDividerRightGap;
        MoveNameDivider(std::clamp(p.x(), m_rowHeight, std::max(m_rowHeight, maxWidth)));
        return;
    }
    if (m_draggingDescription) {
        m_descriptionDragY = std::clamp(p.y(), m_rowHeight, viewport()->height() - m_rowHeight);
        viewport()->update();
        return;
    }
    if (e->buttons() == Qt::NoButton)
        TrackToolTip(p);
    if (IsOnDescriptionDivider(p))
        viewport()->setCursor(Qt::SplitVCursor);
    else if (IsOnDivider(p))
        viewport()->setCursor(Qt::SplitHCursor);
    else if (m_current != nullptr && m_current->GetRect().contains(p) && p.x() > m_listRect.left() + m_nameWidth
             && !m_current->GetButtonRect().contains(p) && m_current->OnSetCursor())
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->unsetCursor();
}

void CPropList::HideToolTip(bool forget)
{
    if (forget)
        m_toolTip->Deactivate();
    else
        m_toolTip->Hide();
    if (m_tipHoldsMouse) {
        m_tipHoldsMouse = false;
        ReleaseMouseCapture();
    }
}

void CPropList::TrackToolTip(QPoint p)
{
    if (m_draggingDivider || m_draggingDescription)
        return;
    if (m_toolTip->isVisible() && m_toolTip->geometry().contains(viewport()->mapToGlobal(p)))
        return;
    // A hidden tip forgets where it was, so that it shows again over the same text.
    if (!m_toolTip->isVisible())
        m_toolTip->Deactivate();
    if (m_tipHoldsMouse) {
        m_tipHoldsMouse = false;
        ReleaseMouseCapture();
    }
    ClickArea area = ClickName;
    CProperty* row = HitTest(p, &area, true);
    if (row == nullptr || IsOnDivider(p)) {
        HideToolTip(true);
        return;
    }
    if (row->IsInPlaceEditing())
        return;
    const int valueStart = m_listRect.left() + m_nameWidth;
    QString text;
    int left = row->GetRect().left();
    bool boldValue = false;
    if (p.x() < valueStart) {
        if (row->IsGroup() && p.x() < row->GetRect().left() + m_rowHeight) {
            HideToolTip(true);
            return;
        }
        if (row->IsNameTruncated())
            text = row->GetName() + (row->IsModified() ? QStringLiteral("*") : QString());
    } else if (row->IsValueTruncated()) {
        text = row->IsMultiValue() ? CProperty::MultiValueText() : row->DrawnText();
        if (row->IsPassword())
            text = QString(text.size(), u'*');
        left = valueStart + 1;
        boldValue = row->IsModified() && m_markModified;
    }
    if (text.isEmpty()) {
        m_toolTip->SetTipFont(nullptr);
        HideToolTip(true);
        return;
    }
    const QRect r = row->GetRect();
    QRect screen(viewport()->mapToGlobal(QPoint(left, r.top() + 1)), QSize(RectRight(r) - left, r.height()));
    if (screen.topLeft() != m_toolTip->GetLastRect().topLeft()) {
        m_toolTip->SetTextMargin(4);
        const QFont font = GetGridFont(boldValue);
        m_toolTip->SetTipFont(&font);
        m_toolTip->Track(screen, text);
    }
    // Moves off the text come back here while the mouse is over the tip or has left the grid.
    if (m_toolTip->isVisible()) {
        if (QWidget::mouseGrabber() != viewport())
            viewport()->grabMouse();
        m_tipHoldsMouse = true;
    }
}

void CPropList::wheelEvent(QWheelEvent* e)
{
    m_pressLeftEditor = false;
    const int delta = e->angleDelta().y();
    CProperty* row = m_current;
    if (row != nullptr && row->IsInPlaceEditing() && row->GetEditor() != nullptr && row->GetEditor()->HasFocus()
        && row->GetOptionCount() >= 2) {
        row->OnRotateListValue(delta > 0);
        return;
    }
    if (m_scrollRange > 0 && delta != 0) {
        setFocus(Qt::OtherFocusReason);
        HideToolTip(false);
        EndEditItem(true);
        const int steps = std::max(1, std::abs(delta) / kWheelStep);
        ScrollTo(m_firstVisible + (delta < 0 ? steps : -steps));
    }
}

// ---- painting ----
