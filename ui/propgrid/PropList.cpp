#include "ui/propgrid/PropList.h"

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

namespace {

constexpr int kRowHeightExtra = 5;        // a row is the font's height plus this
constexpr int kDividerSlack = 2;          // the mouse is on a divider this close to it
constexpr int kDescriptionLineOffset = 4; // the description divider lies this far below the list
constexpr int kDescriptionInset = 4;
constexpr int kDividerKeyStep = 5;        // Ctrl+Left/Right move the column divider this far
constexpr int kDividerRightGap = 5;
constexpr int kMinDividerMove = 3;
constexpr int kLineEditInnerMargin = 2;   // a frameless line edit's own left margin
constexpr int kWheelStep = 120;

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool IsPlainGroup(const CProperty* row)
{
    return row->IsGroup() && !row->IsValueList();
}

} // namespace

CPropList::CPropList(QWidget* parent, int controlId) : QAbstractScrollArea(parent), m_controlId(controlId)
{
    m_trueLabel = LangText(0, 0, 5, QStringLiteral("True"));
    m_falseLabel = LangText(0, 0, 4, QStringLiteral("False"));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    Init();
}

CPropList::~CPropList()
{
    if (m_current != nullptr)
        m_current->OnEndEdit();
    m_current = nullptr;
    qDeleteAll(m_rows);
    m_rows.clear();
}

void CPropList::Init()
{
    setFont(UiFont());
    m_toolTip = new CInplaceToolTip(this);
    CalcEditMargin();
    AdjustLayout();
}

void CPropList::CalcEditMargin()
{
    m_editMargin = kLineEditInnerMargin;
    m_boldEditMargin = kLineEditInnerMargin;
}

QFont CPropList::GetGridFont(bool bold) const
{
    return bold ? UiBoldFont() : UiFont();
}

int CPropList::GetLogPixelsY() const
{
    return logicalDpiY();
}

// ---- rows ----

bool CPropList::ContainsProperty(const CProperty* row) const
{
    for (const CProperty* top : m_rows) {
        if (top == row || top->IsSubItem(row))
            return true;
    }
    return false;
}

int CPropList::AddProperty(CProperty* row, bool redraw, bool adjustLayout)
{
    if (row == nullptr || ContainsProperty(row) || row->GetParent() != nullptr)
        return -1;
    row->SetOwnerList(this);
    m_rows.append(row);
    if (adjustLayout) {
        AdjustLayout();
        if (redraw)
            row->Redraw();
    }
    return int(m_rows.size()) - 1;
}

bool CPropList::DeleteProperty(CProperty*& row, bool redraw, bool adjustLayout)
{
    if (row == nullptr || !ContainsProperty(row))
        return false;
    if (m_current == row || (m_current != nullptr && row->IsSubItem(m_current))) {
        if (m_current->IsInPlaceEditing())
            m_current->OnEndEdit();
        SetCurSel(nullptr, false);
    }
    m_alphabeticRows.clear();
    if (m_rows.removeOne(row)) {
        delete row;
        row = nullptr;
    } else {
        for (CProperty* top : m_rows) {
            if (top->IsSubItem(row)) {
                top->RemoveSubItem(row, true);
                break;
            }
        }
    }
    if (adjustLayout)
        AdjustLayout();
    if (redraw)
        viewport()->update();
    return true;
}

void CPropList::RemoveAll()
{
    if (m_current != nullptr && m_current->IsInPlaceEditing())
        m_current->OnEndEdit();
    m_current = nullptr;
    m_alphabeticRows.clear();
    qDeleteAll(m_rows);
    m_rows.clear();
}

CProperty* CPropList::GetProperty(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

CProperty* CPropList::FindItemByData(uint32_t data, bool searchSubItems) const
{
    for (CProperty* top : m_rows) {
        if (top->GetData() == data)
            return top;
        if (searchSubItems) {
            if (CProperty* found = top->FindSubItemByData(data))
                return found;
        }
    }
    return nullptr;
}

CProperty* CPropList::HitTest(QPoint point, ClickArea* area, bool rowsOnly) const
{
    if (m_listRect.contains(point)) {
        if (area != nullptr && std::abs(point.x() - (m_listRect.left() + m_nameWidth)) <= kDividerSlack) {
            *area = ClickDivider;
            return nullptr;
        }
        for (CProperty* row : m_alphabetic ? m_alphabeticRows : m_rows) {
            if (CProperty* hit = row->HitTest(point, area))
                return hit;
        }
        return nullptr;
    }
    if (!rowsOnly && m_descriptionArea && area != nullptr && point.y() >= RectBottom(m_listRect))
        *area = ClickDivider;
    return nullptr;
}

// ---- layout ----

int CPropList::GetTotalItems(bool includeHidden) const
{
    int count = 0;
    if (m_alphabetic) {
        for (const CProperty* row : m_alphabeticRows) {
            if (includeHidden || row->IsVisible())
                ++count;
        }
        return count;
    }
    for (const CProperty* row : m_rows) {
        count += row->GetExpandedSubItems(includeHidden);
        if (row->IsVisible() || includeHidden)
            ++count;
    }
    return count;
}

void CPropList::AdjustLayout()
{
    m_rowHeight = QFontMetrics(UiFont()).height() + kRowHeightExtra;
    const QRect client = viewport()->rect();
    m_listRect = client;
    if (m_descriptionArea && m_descriptionHeight != -1 && client.height() > 0) {
        m_descriptionHeight = std::clamp(m_descriptionHeight, m_rowHeight, std::max(m_rowHeight, client.height() - m_rowHeight));
        m_listRect.setHeight(std::max(0, client.height() - m_descriptionHeight));
    }
    SetScrollSizes();
    ReposProperties();
    if (m_current != nullptr && m_current->HasButton() && !m_current->GetButtonRect().isEmpty())
        m_current->AdjustButtonRect();
    viewport()->update();
}

void CPropList::SetScrollSizes()
{
    if (m_rowHeight > 0) {
        m_page = m_listRect.height() / m_rowHeight;
        m_scrollRange = GetTotalItems(false);
        m_rowCount = m_scrollRange;
        if (m_scrollRange <= m_page) {
            m_scrollRange = 0;
            m_page = 0;
        }
        m_firstVisible = std::clamp(m_firstVisible, 0, std::max(0, m_scrollRange - m_page));
    } else {
        m_firstVisible = m_scrollRange = m_page = 0;
    }
    // The scroll area shows and hides the bar on its range signals: only our own reaction to
    // the move is held back.
    QScrollBar* bar = verticalScrollBar();
    m_settingScrollBar = true;
    bar->setRange(0, std::max(0, m_scrollRange - m_page));
    bar->setPageStep(std::max(1, m_page));
    bar->setValue(m_firstVisible);
    m_settingScrollBar = false;
}

void CPropList::ReposProperties()
{
    if (m_repositioning)
        return;
    m_repositioning = true;
    m_alphabeticRows.clear();
    int y = m_listRect.top() - m_firstVisible * m_rowHeight - 1;
    if (m_alphabetic) {
        for (CProperty* row : m_rows)
            row->AddTerminalProp(m_alphabeticRows);
        for (CProperty* row : m_alphabeticRows)
            row->Repos(y);
    } else {
        for (CProperty* row : m_rows)
            row->Repos(y);
    }
    m_repositioning = false;
}

void CPropList::ScrollTo(int first)
{
    const int limited = std::clamp(first, 0, std::max(0, m_scrollRange - m_page));
    if (limited == m_firstVisible)
        return;
    m_firstVisible = limited;
    m_settingScrollBar = true;
    verticalScrollBar()->setValue(limited);
    m_settingScrollBar = false;
    ReposProperties();
    viewport()->update();
}

void CPropList::scrollContentsBy(int, int)
{
    if (m_settingScrollBar)
        return;
    // The scroll bar moved: the open editor closes with its value taken.
    m_toolTip->Hide();
    setFocus(Qt::OtherFocusReason);
    EndEditItem(true);
    const int first = verticalScrollBar()->value();
    if (first != m_firstVisible) {
        m_firstVisible = first;
        ReposProperties();
        viewport()->update();
    }
}

void CPropList::SetNameWidth(int width)
{
    m_nameWidth = width;
    ReposProperties();
    viewport()->update();
}

void CPropList::SetPropertyColumnWidth(int width)
{
    m_requestedNameWidth = width;
    SetNameWidth(width);
}

void CPropList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    EndEditItem(true);
    const int half = viewport()->width() / 2;
    m_nameWidth = (m_requestedNameWidth > 0 && half >= m_requestedNameWidth) ? m_requestedNameWidth : half;
    AdjustLayout();
}

void CPropList::EnableDescriptionArea(bool enable)
{
    m_descriptionArea = enable;
    AdjustLayout();
}

void CPropList::SetDescriptionRows(int rows)
{
    m_descriptionRows = rows;
    AdjustLayout();
}

void CPropList::SetAlphabeticMode(bool alphabetic)
{
    if (m_alphabetic == alphabetic)
        return;
    m_alphabetic = alphabetic;
    m_firstVisible = 0;
    SetCurSel(nullptr, false);
    ReposProperties();
    AdjustLayout();
}

void CPropList::ExpandAll(bool expand)
{
    if (m_alphabetic)
        return;
    for (CProperty* row : m_rows)
        row->ExpandDeep(expand);
    AdjustLayout();
}

void CPropList::SetBoolLabels(const QString& trueLabel, const QString& falseLabel)
{
    m_trueLabel = trueLabel;
    m_falseLabel = falseLabel;
    viewport()->update();
}

void CPropList::MarkModifiedProperties(bool mark, bool redraw)
{
    m_markModified = mark;
    if (redraw)
        viewport()->repaint();
}

void CPropList::ResetOriginalValues(bool redraw)
{
    for (CProperty* row : m_rows)
        row->ResetOriginalValue();
    if (redraw)
        viewport()->repaint();
}

void CPropList::CommitModifiedValues(bool redraw)
{
    for (CProperty* row : m_rows)
        row->CommitModifiedValue();
    if (redraw)
        viewport()->repaint();
}

void CPropList::SetGroupNameFullWidth(bool full, bool redraw)
{
    m_groupNameFullWidth = full;
    if (redraw)
        viewport()->repaint();
}

int CPropList::CompareProps(const CProperty* a, const CProperty* b) const
{
    return ComparePropNames(a->GetName(), b->GetName());
}

// ---- selection ----

void CPropList::SetCurSel(CProperty* row, bool redraw)
{
    if (row == m_current)
        return;
    CProperty* old = m_current;
    if (old != nullptr && old->IsInPlaceEditing())
        EndEditItem(true);
    m_current = row;
    OnChangeSelection(row, old);
    if (old != nullptr) {
        old->OnKillSelection(row);
        old->ClearButtonRect();
    }
    if (row != nullptr) {
        row->OnSetSelection(old);
        if (row->HasButton())
            row->AdjustButtonRect();
    }
    if (redraw)
        viewport()->update();
}

void CPropList::OnChangeSelection(CProperty*, CProperty*) {}

void CPropList::EnsureVisible(CProperty* row, bool expandParents)
{
    if (m_rowHeight == 0 || row == nullptr)
        return;
    if (expandParents) {
        for (CProperty* p = row->GetParent(); p != nullptr; p = p->GetParent())
            p->Expand(true);
        AdjustLayout();
    }
    const QRect r = row->GetRect();
    if (r.isEmpty())
        return;
    if (r.top() >= m_listRect.top() - 1 && RectBottom(r) <= RectBottom(m_listRect))
        return;
    // Scroll so that the row shows: one row when it straddles an edge, else to the row itself.
    int first = m_firstVisible;
    if (r.top() < m_listRect.top() - 1 && RectBottom(r) > m_listRect.top())
        first -= 1;
    else if (r.top() < RectBottom(m_listRect) && RectBottom(r) > RectBottom(m_listRect))
        first += 1;
    else if (r.top() < m_listRect.top())
        first += (r.top() - m_listRect.top() + 1) / m_rowHeight;
    else
        first += (RectBottom(r) - RectBottom(m_listRect) + m_rowHeight - 1) / m_rowHeight;
    ScrollTo(first);
    if (row == m_current && row->HasButton())
        row->AdjustButtonRect();
}

CProperty* CPropList::FirstRow() const
{
    if (m_alphabetic)
        return m_alphabeticRows.isEmpty() ? nullptr : m_alphabeticRows.first();
    for (CProperty* row : m_rows) {
        if (row->IsVisible())
            return row;
    }
    return nullptr;
}

CProperty* CPropList::LastRow() const
{
    if (m_alphabetic)
        return m_alphabeticRows.isEmpty() ? nullptr : m_alphabeticRows.last();
    CProperty* row = m_rows.isEmpty() ? nullptr : m_rows.last();
    while (row != nullptr && row->IsExpanded() && row->GetSubItemsCount() > 0)
        row = row->GetSubItem(row->GetSubItemsCount() - 1);
    return row;
}

void CPropList::MoveSelection(CProperty* row)
{
    if (row == nullptr)
        return;
    SetCurSel(row, true);
    EnsureVisible(row);
}

// ---- notices ----

IPropListOwner* CPropList::NotifyOwner() const
{
    if (m_owner != nullptr)
        return m_owner;
    return dynamic_cast<IPropListOwner*>(parentWidget());
}

void CPropList::OnPropertyChanged(CProperty* row)
{
    row->SetModifiedFlag();
    if (IPropListOwner* owner = NotifyOwner())
        owner->OnPropertyModified(m_controlId, row);
    emit propertyModified(m_controlId, row);
}

void CPropList::SendContextHelp(CProperty* row)
{
    const uint32_t data = row != nullptr ? row->GetData() : kContextHelpNoRow;
    if (IPropListOwner* owner = NotifyOwner())
        owner->OnContextHelp(data);
    emit contextHelp(data);
}

// ---- editing ----

std::unique_ptr<IInPlaceEditor> CPropList::CreateEditor(CProperty& row, const PropEditorPlan& plan)
{
    return std::make_unique<PropEditorWidgets>(this, row, plan);
}

bool CPropList::ValidateItemData(CProperty*)
{
    return true;
}

bool CPropList::EditItem(CProperty* row, const QPoint* point)
{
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

bool CPropList::EndEditItem(bool update)
{
    CProperty* row = m_current;
    if (row == nullptr || !row->IsInPlaceEditing() || m_ending)
        return true;
    m_ending = true;
    if (update && (!ValidateItemData(row) || !row->OnUpdateValue())) {
        m_ending = false;
        return false;
    }
    const bool closed = row->OnEndEdit();
    m_ending = false;
    if (!closed)
        return false;
    ReleaseMouseCapture();
    row->Redraw();
    return true;
}

void CPropList::OnClickButton()
{
    CProperty* row = m_current;
    if (row == nullptr || !row->OnUpdateValue())
        return;
    const QString before = row->FormatProperty();
    row->OnClickButton();
    if (m_current == row && row->FormatProperty() != before)
        OnPropertyChanged(row);
}

void CPropList::RunButtonAction(CProperty* row)
{
    WaitCursor wait;
    const QString before = row->FormatProperty();
    row->OnClickButton();
    if (row->FormatProperty() != before)
        OnPropertyChanged(row);
}

int CPropList::OnPropertyChangedTest(CProperty* row)
{
    if (row != nullptr && row == m_current && row->IsInPlaceEditing() && row->IsEnabled() && FocusInsideGrid()) {
        const bool before = row->IsModified();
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
    QTimer::singleShot(0, this, [this, row] {
        if (m_current == row && EditItem(row, nullptr) && row->GetEditor() != nullptr)
            row->GetEditor()->SetFocus();
    });
}

void CPropList::ReleaseMouseCapture()
{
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
    return focus != nullptr && (focus == this || isAncestorOf(focus));
}

void CPropList::OnEditorKillFocus()
{
    CProperty* row = m_current;
    if (m_ending || row == nullptr || !row->IsInPlaceEditing() || !row->IsEnabled())
        return;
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
    if (row->OnEditKillFocus() && ValidateItemData(row) && row->OnUpdateValue())
        row->Redraw();
}

// ---- keyboard ----

bool CPropList::TabToNextRow()
{
    CProperty* current = m_current;
    if (current != nullptr && current->IsInPlaceEditing() && (current->GetFlags() & kPropFlagButton)
        && !current->IsButtonFocused()) {
        return current->OnActivateByTab();
    }
    CProperty* next = nullptr;
    if (m_alphabetic) {
        const int at = m_alphabeticRows.indexOf(current);
        for (int i = at < 0 ? int(m_alphabeticRows.size()) : at + 1; i < m_alphabeticRows.size(); ++i) {
            if (m_alphabeticRows[i]->IsVisible() && m_alphabeticRows[i]->IsEnabled()) {
                next = m_alphabeticRows[i];
                break;
            }
        }
    } else {
        bool found = false;
        for (CProperty* top : m_rows) {
            if (top == current) {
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
    EnsureVisible(next, true);
    next->OnActivateByTab();
    return true;
}

bool CPropList::HandleEditorKey(QKeyEvent* e)
{
    CProperty* row = m_current;
    if (row == nullptr)
        return false;
    m_toolTip->Hide();
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        if (TabToNextRow())
            return true;
        // No next row: the focus moves on past the grid.
        QWidget* next = nextInFocusChain();
        while (next != nullptr && next != this && (isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)
                                                  || !next->isVisibleTo(window()) || !next->isEnabled()))
            next = next->nextInFocusChain();
        if (next != nullptr && next != this)
            next->setFocus(Qt::TabFocusReason);
        return true;
    }
    if ((e->modifiers() & Qt::AltModifier) && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right)
        && row->IsEnabled() && (row->GetFlags() & kPropFlagButton)) {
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
        if (row->GetOptionCount() >= 2 && (editor == nullptr || !editor->IsListDropped())) {
            row->OnRotateListValue(e->key() == Qt::Key_Up);
            return true;
        }
        return false;
    default:
        if (!row->IsAllowEdit()) {
            if (!e->text().isEmpty() && e->text()[0].isPrint())
                row->PushChar(e->text()[0]);
            return true;
        }
        return false;  // the editor itself handles copy, cut and paste
    }
}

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
    m_toolTip->Hide();
    if (m_rows.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    CProperty* row = m_current;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const auto rowAbove = [this](CProperty* r) { return HitTest(QPoint(RectRight(r->GetRect()) - 1, r->GetRect().top() - 2), nullptr, true); };
    const auto rowBelow = [this](CProperty* r) { return HitTest(QPoint(RectRight(r->GetRect()) - 1, RectBottom(r->GetRect()) + 2), nullptr, true); };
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
    switch (e->key()) {
    case Qt::Key_F4:
        if (row != nullptr && row->IsEnabled() && EditItem(row, nullptr) && row->IsInPlaceEditing()
            && (row->GetFlags() & kPropFlagButton))
            RunButtonAction(row);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row != nullptr && row->IsGroup() && !row->IsInPlaceEditing())
            row->Expand(!row->IsExpanded());
        return;
    case Qt::Key_Left:
        if (ctrl)
            SetPropertyColumnWidth(std::max(m_rowHeight, m_nameWidth - kDividerKeyStep));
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
            SetPropertyColumnWidth(m_nameWidth + kDividerKeyStep);
        else if (row != nullptr && row->IsGroup() && !row->IsExpanded())
            row->Expand(true);
        else
            down();
        return;
    case Qt::Key_Down:
        if (row != nullptr && (e->modifiers() & Qt::AltModifier)) {
            if (row->IsEnabled() && (row->GetFlags() & kPropFlagButton))
                RunButtonAction(row);
            return;
        }
        down();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool pageUp = e->key() == Qt::Key_PageUp;
        if (row != nullptr && m_page > 0) {
            EnsureVisible(row);
            const QRect r = row->GetRect();
            const int dy = m_page * m_rowHeight * (pageUp ? -1 : 1);
            CProperty* target = HitTest(QPoint(RectRight(r) - 1, r.top() + dy + 1), nullptr, true);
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
    if (m_current != nullptr)
        m_current->Redraw();
}

void CPropList::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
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

bool CPropList::IsOnDivider(QPoint p) const
{
    return p.y() < RectBottom(m_listRect) && std::abs(p.x() - (m_listRect.left() + m_nameWidth)) <= kDividerSlack;
}

bool CPropList::IsOnDescriptionDivider(QPoint p) const
{
    return m_descriptionArea && std::abs(p.y() - (RectBottom(m_listRect) + kDescriptionLineOffset)) <= kDividerSlack;
}

bool CPropList::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Leave)
        m_toolTip->Deactivate();
    return QAbstractScrollArea::viewportEvent(e);
}

void CPropList::mousePressEvent(QMouseEvent* e)
{
    m_toolTip->Hide();
    const QPoint p = e->position().toPoint();
    ClickArea area = ClickName;
    CProperty* row = HitTest(p, &area, false);
    CProperty* current = m_current;
    if (current != nullptr && current->IsInPlaceEditing() && row != current) {
        // Leaving the row takes its value first; a refused value keeps the editor and the click
        // goes nowhere.
        if (!EndEditItem(true)) {
            if (current->GetEditor() != nullptr)
                current->GetEditor()->SetFocus();
            return;
        }
    }
    setFocus(Qt::MouseFocusReason);
    if (m_descriptionArea && IsOnDescriptionDivider(p) && e->button() == Qt::LeftButton) {
        m_draggingDescription = true;
        m_descriptionDragY = p.y();
        viewport()->grabMouse();
        return;
    }
    if (m_descriptionArea && p.y() >= RectBottom(m_listRect))
        return;
    if (IsOnDivider(p)) {
        if (e->button() == Qt::LeftButton) {
            m_draggingDivider = true;
            m_dragStartX = p.x();
            viewport()->grabMouse();
        }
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
        if (row->IsEnabled() && EditItem(row, &p)) {
            if (auto* editor = dynamic_cast<PropEditorWidgets*>(row->GetEditor()); editor && editor->LineEdit())
                editor->LineEdit()->setCursorPosition(0);
        }
        break;
    case ClickValue:
        if (row->IsEnabled() && EditItem(row, &p)) {
            if (auto* editor = dynamic_cast<PropEditorWidgets*>(row->GetEditor()); editor && editor->LineEdit()) {
                QLineEdit* line = editor->LineEdit();
                line->setCursorPosition(line->cursorPositionAt(line->mapFrom(viewport(), p)));
            }
        }
        break;
    default:
        break;
    }
}

void CPropList::mouseReleaseEvent(QMouseEvent* e)
{
    m_toolTip->Hide();
    if (m_draggingDivider) {
        m_draggingDivider = false;
        viewport()->releaseMouse();
    }
    if (m_draggingDescription) {
        m_draggingDescription = false;
        viewport()->releaseMouse();
        const int y = e->position().toPoint().y();
        m_descriptionHeight = std::max(m_rowHeight, viewport()->height() - std::max(y, m_rowHeight) + 2);
        AdjustLayout();
    }
}

void CPropList::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (IsOnDivider(p)) {
        SetNameWidth(viewport()->width() / 2);
        return;
    }
    CProperty* row = m_current;
    if (row == nullptr)
        return;
    if (IsPlainGroup(row) || (row->IsValueList() && p.x() < m_listRect.left() + m_nameWidth)) {
        if (row->GetRect().contains(p))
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
    if (m_draggingDivider) {
        if (std::abs(p.x() - m_dragStartX) < kMinDividerMove && m_nameWidth == viewport()->width() / 2)
            return;
        const int maxWidth = viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - kDividerRightGap;
        SetPropertyColumnWidth(std::clamp(p.x(), m_rowHeight, std::max(m_rowHeight, maxWidth)));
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

void CPropList::TrackToolTip(QPoint p)
{
    if (m_draggingDivider || m_draggingDescription)
        return;
    if (m_toolTip->isVisible() && m_toolTip->geometry().contains(viewport()->mapToGlobal(p)))
        return;
    ClickArea area = ClickName;
    CProperty* row = HitTest(p, &area, true);
    if (row == nullptr || IsOnDivider(p)) {
        m_toolTip->Deactivate();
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
            m_toolTip->Deactivate();
            return;
        }
        if (row->IsNameTruncated())
            text = row->GetName() + (row->IsModified() ? QStringLiteral("*") : QString());
    } else if (row->IsValueTruncated()) {
        text = row->IsMultiValue() ? CProperty::MultiValueText() : row->FormatProperty();
        if (row->IsPassword())
            text = QString(text.size(), u'*');
        left = valueStart + 1;
        boldValue = row->IsModified() && m_markModified;
    }
    if (text.isEmpty()) {
        m_toolTip->SetTipFont(nullptr);
        m_toolTip->Deactivate();
        return;
    }
    const QRect r = row->GetRect();
    QRect screen(viewport()->mapToGlobal(QPoint(left, r.top() + 1)), QSize(RectRight(r) - left, r.height()));
    if (screen.topLeft() == m_toolTip->GetLastRect().topLeft())
        return;
    m_toolTip->SetTextMargin(4);
    const QFont font = GetGridFont(boldValue);
    m_toolTip->SetTipFont(&font);
    m_toolTip->Track(screen, text);
}

void CPropList::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    CProperty* row = m_current;
    if (row != nullptr && row->IsInPlaceEditing() && row->GetEditor() != nullptr && row->GetEditor()->HasFocus()
        && row->GetOptionCount() >= 2) {
        row->OnRotateListValue(delta > 0);
        return;
    }
    if (m_scrollRange > 0 && delta != 0) {
        setFocus(Qt::OtherFocusReason);
        m_toolTip->Hide();
        EndEditItem(true);
        const int steps = std::max(1, std::abs(delta) / kWheelStep);
        ScrollTo(m_firstVisible + (delta < 0 ? steps : -steps));
    }
}

// ---- painting ----

void CPropList::paintEvent(QPaintEvent*)
{
    if (m_descriptionArea && m_descriptionHeight == -1 && m_rowHeight > 0) {
        m_descriptionHeight = m_descriptionRows * m_rowHeight + m_rowHeight / 2;
        AdjustLayout();
    }
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, palette().color(isEnabled() ? QPalette::Base : QPalette::Button));
    painter.setFont(UiFont());
    painter.setPen(palette().color(QPalette::Text));
    OnDrawList(painter);
    if (m_descriptionArea)
        OnDrawDescription(painter, RectLTRB(client.left(), RectBottom(m_listRect), RectRight(client), RectBottom(client)));
    if (m_draggingDescription) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(0, m_descriptionDragY, client.width(), 2), Qt::white);
    }
}

void CPropList::OnDrawList(QPainter& painter)
{
    const QColor lineColor = palette().color(QPalette::Midlight).darker(110);
    const int x = m_listRect.left() + m_nameWidth;
    painter.setPen(lineColor);
    painter.drawLine(x, m_listRect.top() - 1, x, std::min(RectBottom(m_listRect), (m_rowCount - m_firstVisible) * m_rowHeight));
    painter.setPen(palette().color(QPalette::Text));
    for (CProperty* row : m_alphabetic ? m_alphabeticRows : m_rows) {
        if (!OnDrawProperty(painter, row))
            break;
    }
}

bool CPropList::OnDrawProperty(QPainter& painter, CProperty* row)
{
    const QRect r = row->GetRect();
    const bool inView = !r.isEmpty() && RectBottom(r) > m_listRect.top();
    if (!r.isEmpty() && r.top() >= RectBottom(m_listRect))
        return false;
    if (inView) {
        const QPalette pal = palette();
        const QColor lineColor = pal.color(QPalette::Midlight).darker(110);
        const int valueStart = m_listRect.left() + m_nameWidth;
        const int listBottom = RectBottom(m_listRect);
        const bool plainGroup = IsPlainGroup(row);
        int marginRight = std::min(r.left(), valueStart);
        if (plainGroup)
            marginRight = RectRight(r);
        else if (row->IsValueList())
            marginRight = r.left() + m_rowHeight - 1;
        painter.fillRect(RectLTRB(m_listRect.left(), r.top() + 1, marginRight, std::min(RectBottom(r), listBottom) + 1),
                         UiPaneTitleColor(0));
        painter.save();
        const QColor textColor = (!row->IsEnabled() || !isEnabled()) ? pal.color(QPalette::Disabled, QPalette::Text)
                                                                     : pal.color(QPalette::Text);
        painter.setPen(textColor);
        QRect nameCell = RectLTRB(r.left(), r.top(), RectRight(r), RectBottom(r));
        if (row->HasValueField() && !(plainGroup && m_groupNameFullWidth))
            nameCell.setRight(valueStart - 1);
        if (row->IsGroup()) {
            QRect box(nameCell.left(), nameCell.top(), m_rowHeight, m_rowHeight);
            painter.setClipRect(box.intersected(m_listRect));
            row->OnDrawExpandBox(painter, box);
            painter.setClipping(false);
            nameCell.setLeft(nameCell.left() + m_rowHeight);
        }
        if (!row->HasValueField())
            painter.fillRect(nameCell, pal.color(QPalette::Button));
        if (!nameCell.isEmpty()) {
            painter.setClipRect(nameCell.intersected(RectLTRB(0, 0, RectRight(m_listRect), listBottom)));
            if (plainGroup)
                painter.setFont(UiBoldFont());
            row->OnDrawName(painter, nameCell);
            painter.setFont(UiFont());
            painter.setPen(textColor);
            painter.setClipping(false);
        }
        const QRect valueCell = RectLTRB(valueStart + 1, r.top() + 1, RectRight(r), RectBottom(r));
        painter.setClipRect(valueCell.intersected(RectLTRB(0, 0, RectRight(m_listRect), listBottom)));
        row->OnDrawValue(painter, valueCell);
        painter.setClipping(false);
        painter.setPen(lineColor);
        painter.drawLine(r.left(), RectBottom(r) - 1, RectRight(m_listRect), RectBottom(r) - 1);
        painter.restore();
    }
    if (row->IsExpanded() || m_alphabetic) {
        for (int i = 0; i < row->GetSubItemsCount(); ++i) {
            if (!OnDrawProperty(painter, row->GetSubItem(i)))
                return false;
        }
    }
    return true;
}

void CPropList::OnDrawDescription(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect.left(), rect.top() + kDescriptionLineOffset, RectRight(rect), rect.top() + kDescriptionLineOffset);
    if (m_current == nullptr)
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect text = RectLTRB(rect.left() + kDescriptionInset, rect.top() + kDescriptionLineOffset + kDescriptionInset,
                                RectRight(rect) - kDescriptionInset, RectBottom(rect) - kDescriptionInset);
    m_current->OnDrawDescription(painter, text);
}
