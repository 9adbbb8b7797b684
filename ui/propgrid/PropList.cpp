/*
 * Keeps the rows of a property grid widget, tracks the current row and reports value changes. The
 * widget owns its top-level rows in m_rows and reaches nested rows through their parents, while
 * m_current is a plain pointer to a row that may sit at either level. Code that deletes rows
 * therefore has to end editing and let go of m_current first. Selection changes go through
 * SetCurSel, which fixes the order of the row callbacks, and changed values leave through
 * OnPropertyChanged to the owner interface and a Qt signal.
 */
#include "ui/propgrid/PropList.h"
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

CPropList::CPropList(QWidget* parent, int controlId)
    : QAbstractScrollArea(parent), m_controlId(controlId), m_dragWatch(viewport(), [this] { OnCancelMode(); })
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
    // Qt no longer erases the viewport before a paint event, so painting has to cover the whole
    // exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    Init();
}

CPropList::~CPropList()
{
    // The edit ends while the row and the viewport still exist; the rows are deleted just below.
    if (m_current != nullptr)
        m_current->OnEndEdit();
    m_current = nullptr;
    qDeleteAll(m_rows);
    m_rows.clear();
}

void CPropList::Init()
{
    setFont(UiFont());
    m_toolTip = new CInplaceToolTip(viewport());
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
    // A refused row (null, already in the list, or nested under a parent) gives -1 and stays with
    // the caller. An accepted one is deleted by the list later.
    if (row == nullptr || ContainsProperty(row) || row->GetParent() != nullptr)
        return -1;
    row->SetOwnerList(this);
    m_rows.append(row);
    // Without adjustLayout the redraw flag has no effect, so a caller adding many rows can lay out
    // once at the end.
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
    // The current row may be the deleted one or lie beneath it. Deselecting calls back into that
    // row, so it must happen before the delete.
    if (m_current == row || (m_current != nullptr && row->IsSubItem(m_current))) {
        if (m_current->IsInPlaceEditing())
            m_current->OnEndEdit();
        SetCurSel(nullptr, false);
    }
    m_alphabeticRows.clear();
    // removeOne succeeds for a top-level row; a nested one is removed through the top-level row
    // that contains it.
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
    // Bypasses SetCurSel, so no selection callbacks run, and layout and repainting are left to the
    // caller.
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
    // Searches a row and then its sub-items before the next top-level row, so with duplicate data
    // the first match in that order wins.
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
    // Expansion is left untouched in alphabetic mode.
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
    // repaint() draws before returning, whereas update() elsewhere queues the paint.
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
    // Editing ends while m_current still names the old row.
    if (old != nullptr && old->IsInPlaceEditing())
        EndEditItem(true);
    // Set before the callbacks, so they already see the new selection. The order is
    // OnChangeSelection, OnKillSelection on the old row, then OnSetSelection on the new one.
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

void CPropList::MoveSelection(CProperty* row)
{
    // Null is ignored here; clearing the selection takes SetCurSel(nullptr).
    if (row == nullptr)
        return;
    SetCurSel(row, true);
    // Runs even if the row was already current, which brings a scrolled-away selection back into
    // view.
    EnsureVisible(row);
}

// ---- notices ----

IPropListOwner* CPropList::NotifyOwner() const
{
    // An explicitly set owner wins over the parent widget; the result is null if neither
    // implements the interface.
    if (m_owner != nullptr)
        return m_owner;
    return dynamic_cast<IPropListOwner*>(parentWidget());
}

void CPropList::OnPropertyChanged(CProperty* row)
{
    // The flag is set first, so the owner and then the signal's receivers find the row already
    // marked.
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

#include "moc_PropList.cpp"
