/*
 * Implements a row of a property grid: its place in the tree of rows, its layout and hit testing,
 * its drawing, and the life of its in-place editor. Layout, search and visibility calls recurse
 * through m_subItems, while m_grid supplies metrics, fonts, the selection and repainting. Editing
 * starts in OnEdit, which fills a plan and has the grid build m_editor from it; keys, wheel steps,
 * double clicks and list choices then act on that editor until OnEndEdit drops it. Repos has to
 * place a row first, because drawing, hit testing and the editor rectangles depend on m_rect.
 */
#include "ui/propgrid/Property.h"
#include "ui/propgrid/PropListDetail.h"

#include "core/Language.h"
#include "core/TextFormat.h"

#include <QCollator>
#include <QFontMetrics>
#include <QPainter>
#include <functional>

using proplist_detail::kCellTextInset;

namespace {

// An odd size leaves a middle pixel for the plus and minus strokes: 9 / 2 is 4, and 4 + 1 + 4
// makes 9 again.
constexpr int kExpandBoxSize = 9;     // the plus/minus box of a group, in pixels
constexpr int kListWidthExtra = 6;    // the drop-down list is this much wider than its widest entry
constexpr int kHitSlackBelow = 2;     // a row answers clicks this far below its rectangle

} // namespace

CProperty::CProperty(const QString& name, const PropVariant& value, const QString& description, uint32_t data,
                     const QString& editMask, const QString& editTemplate, const QString& validChars,
                     const QString& invalidChars)
    : m_name(name),
      m_value(value),
      m_originalValue(value),
      m_data(data),
      m_description(description),
      m_editMask(editMask),
      m_editTemplate(editTemplate),
      m_validChars(validChars),
      m_invalidChars(invalidChars)
{
    // Init has to run before SetFlags: it sets m_allowEdit to true and m_flags to 0, which would
    // undo what SetFlags chooses for a VT_BOOL value.
    Init();
    SetFlags();
}

CProperty::CProperty(const QString& groupName, uint32_t data, bool valueList)
    : m_name(groupName), m_data(data), m_group(true), m_valueList(valueList)
{
    // Init reads m_valueList to choose the starting expansion, so the initialiser list must have
    // set it by now.
    Init();
    SetFlags();
}

// The row does not unlink itself from its parent. A sub-row has to leave through RemoveSubItem, or
// the parent would delete it a second time. The virtual call in the body runs this class's
// OnDestroyWindow, since derived parts are already gone.
CProperty::~CProperty()
{
    OnDestroyWindow();
    qDeleteAll(m_subItems);
}

void CProperty::Init()
{
    m_inPlaceEdit = false;
    m_editor.reset();
    m_rect = QRect();
    m_buttonRect = QRect();
    m_buttonFocused = false;
    m_expanded = !m_valueList;
    m_enabled = true;
    m_allowEdit = true;
    m_flags = 0;
    m_nameTruncated = false;
    m_valueTruncated = false;
    m_spinMin = 0;
    m_spinMax = 0;
    m_textLimit = 0;
    m_modified = false;
    m_visible = true;
}

// Derives the flags from the type of the value and drops any flag set before. A VT_BOOL row
// becomes a fixed two-entry list with data word 1 for true and 0 for false, and takes no typing.
void CProperty::SetFlags()
{
    m_flags = 0;
    if (m_value.vt() == VT_BOOL) {
        // The texts come from the grid's labels when the list opens.
        m_optionOrder = {1, 0};
        m_optionTexts = {{1, QString()}, {0, QString()}};
        m_flags = kPropFlagList;
        m_allowEdit = false;
        // Without sorting, true stays ahead of false whatever labels the grid gives them.
        m_sortedList = false;
    }
}

// ---- structure ----

void CProperty::SetOwnerList(IPropGrid* grid)
{
    m_grid = grid;
    for (CProperty* child : m_subItems)
        child->SetOwnerList(grid);
}

// Takes ownership of the row when it returns true; a refused row stays the caller's.
bool CProperty::AddSubItem(CProperty* row)
{
    // The last test prevents a cycle, which would make the recursive calls endless. If A holds B,
    // then B refuses A: A has no parent, but A->IsSubItem(B) is true.
    if (!m_group || row == nullptr || row == this || row->m_parent != nullptr || row->IsSubItem(this))
        return false;
    // A top-level row has no parent although the grid owns it, so only the grid can tell that it
    // is already taken. A removed row keeps its old m_grid, which is why the pointer alone does
    // not refuse it.
    if (row->m_grid != nullptr && row->m_grid->ContainsProperty(row))
        return false;
    row->m_parent = this;
    row->SetOwnerList(m_grid);
    m_subItems.append(row);
    return true;
}

// Finds the row at any depth and takes it out of its direct parent, which need not be this row.
// The layout is not recomputed here.
bool CProperty::RemoveSubItem(CProperty*& row, bool deleteRow)
{
    if (row == nullptr || !IsSubItem(row))
        return false;
    CProperty* parent = row->m_parent;
    parent->m_subItems.removeOne(row);
    row->m_parent = nullptr;
    if (m_grid != nullptr) {
        CProperty* selected = m_grid->GetCurSel();
        // A selection inside the removed branch would be left dangling.
        if (selected == row || (selected != nullptr && row->IsSubItem(selected)))
            m_grid->ClearSelection();
    }
    // Deletion comes after the selection is cleared, so the grid can still reach the selected row
    // during that call. With deleteRow false the caller becomes the owner and its pointer stays
    // set.
    if (deleteRow) {
        delete row;
        row = nullptr;
    }
    return true;
}

CProperty* CProperty::GetSubItem(int index) const
{
    return index >= 0 && index < m_subItems.size() ? m_subItems[index] : nullptr;
}

// A top-level row has level 0. Repos multiplies the level by the row height to get the indent.
int CProperty::GetHierarchyLevel() const
{
    int level = 0;
    for (const CProperty* p = m_parent; p != nullptr; p = p->m_parent)
        ++level;
    return level;
}

// Looks at the ancestors alone: the row's own expansion and the visibility of its parents play no
// part.
bool CProperty::IsParentExpanded() const
{
    for (const CProperty* p = m_parent; p != nullptr; p = p->m_parent) {
        if (!p->m_expanded)
            return false;
    }
    return true;
}

bool CProperty::IsSubItem(const CProperty* row) const
{
    for (const CProperty* child : m_subItems) {
        if (child == row || child->IsSubItem(row))
            return true;
    }
    return false;
}

// Searches depth first and returns the first match, so a duplicate data word further down is not
// reached. The row itself is not tested. Rows made without a data word carry 0.
CProperty* CProperty::FindSubItemByData(uint32_t data) const
{
    for (CProperty* child : m_subItems) {
        if (child->m_data == data)
            return child;
        if (CProperty* found = child->FindSubItemByData(data))
            return found;
    }
    return nullptr;
}

// Counts the rows that open below this one. An expanded group with one plain row and one expanded
// subgroup of three rows gives 1 + (1 + 3) = 5. When hidden rows are left out, a hidden row takes
// its whole branch with it.
int CProperty::GetExpandedSubItems(bool includeHidden) const
{
    if (!m_expanded)
        return 0;
    int count = 0;
    for (const CProperty* child : m_subItems) {
        if (child->m_visible || includeHidden)
            count += 1 + child->GetExpandedSubItems(includeHidden);
    }
    return count;
}

void CProperty::Expand(bool expand)
{
    if (m_expanded == expand || m_subItems.isEmpty())
        return;
    m_expanded = expand;
    if (m_grid != nullptr && m_grid->HasWindow()) {
        // The layout must be redone before the repaint. Rows above keep their place, so the area
        // from this row's top to the end of the list is enough.
        m_grid->AdjustLayout();
        const QRect list = m_grid->GetListRect();
        m_grid->InvalidateRect(RectLTRB(list.left(), m_rect.top(), RectRight(list), RectBottom(list)));
    }
}

// Sets the flag even on rows without sub-rows, unlike Expand, and neither lays out nor repaints;
// the caller has to do that.
void CProperty::ExpandDeep(bool expand)
{
    m_expanded = expand;
    for (CProperty* child : m_subItems)
        child->ExpandDeep(expand);
}

void CProperty::Show(bool show, bool adjustLayout)
{
    // Compares this row's own flag alone. Showing a row that is already visible leaves a
    // separately hidden sub-row hidden, whereas hiding the row and showing it again brings that
    // sub-row back.
    if (m_visible == show)
        return;
    std::function<void(CProperty*)> setAll = [&](CProperty* row) {
        row->m_visible = show;
        for (CProperty* child : row->m_subItems)
            setAll(child);
    };
    setAll(this);
    // Passing adjustLayout as false lets a caller change many rows and lay out once at the end.
    if (adjustLayout && m_grid != nullptr && m_grid->HasWindow())
        m_grid->AdjustLayout();
}

void CProperty::Enable(bool enable)
{
    if (m_enabled == enable)
        return;
    m_enabled = enable;
    if (m_grid != nullptr)
        m_grid->InvalidateRect(m_rect);
}

void CProperty::SetName(const QString& name, bool redraw)
{
    // A null string means no change; an empty but non-null string does clear the name.
    if (name.isNull())
        return;
    m_name = name;
    if (redraw)
        Redraw();
}

// Two flags describe a row that stands for several records: m_multiValue marks it, and
// m_multiValueReplaced records that one value has since been given for all of them. Setting the
// mark again starts over with the placeholder.
void CProperty::SetMultiValue(bool multi)
{
    m_multiValue = multi;
    m_multiValueReplaced = false;
}

bool CProperty::IsModified() const
{
    // For several records, giving a value is itself the change, even if that value equals the
    // original one.
    if (m_multiValue)
        return m_multiValueReplaced;
    return m_modified || m_toggleModified;
}

bool CProperty::IsSelected() const
{
    return m_grid != nullptr && m_grid->GetCurSel() == this;
}

void CProperty::Redraw()
{
    if (m_grid == nullptr)
        return;
    m_grid->InvalidateRect(m_rect);
    // A value list and its sub-rows are repainted together, in both directions, so that neither
    // keeps showing an outdated value.
    if (m_parent != nullptr && m_parent->m_valueList)
        m_grid->InvalidateRect(m_parent->m_rect);
    if (m_valueList) {
        for (const CProperty* child : m_subItems)
            m_grid->InvalidateRect(child->m_rect);
    }
    m_grid->UpdateWindow();
}

// ---- values ----

void CProperty::EnableSpinControl(bool enable, int min, int max)
{
    // Types other than these integers leave both the flag and the range untouched.
    switch (m_value.vt()) {
    case VT_I2:
    case VT_I4:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        break;
    default:
        return;
    }
    // The range is stored even when the buttons are switched off, and CreateInPlaceEdit uses it
    // without looking at the flag. A call with false and the default 0, 0 removes the range as
    // well.
    m_spinMin = min;
    m_spinMax = max;
    if (enable)
        m_flags |= kPropFlagSpin;
    else
        m_flags &= ~kPropFlagSpin;
}

void CProperty::AdjustButtonRect()
{
    const int h = m_grid != nullptr ? m_grid->GetRowHeight() : m_rect.height();
    m_buttonRect = RectLTRB(RectRight(m_rect) - h, m_rect.top() + 1, RectRight(m_rect), RectBottom(m_rect));
}

// Works from the right edge inwards: button, then spin buttons, then text. With a row from y 40 to
// 60 ending at x 300, row height 20, list left 0, left column 100 and margin 2, the button takes x
// 280 to 300, the spin buttons 260 to 280, and the text x 103 to 260 and y 43 to 58.
void CProperty::AdjustInPlaceEditRect(QRect& edit, QRect& spin)
{
    const int rowHeight = m_grid != nullptr ? m_grid->GetRowHeight() : m_rect.height();
    const int valueStart = m_grid != nullptr ? m_grid->GetListRect().left() + m_grid->GetLeftColumnWidth() : 0;
    const int margin = m_grid != nullptr ? m_grid->GetEditMargin(UseBoldFont()) : 0;
    const int left = valueStart - margin + 5;
    int right = RectRight(m_rect);
    if (HasButton()) {
        AdjustButtonRect();
        right = m_buttonRect.left();
    }
    if (m_flags & kPropFlagSpin) {
        spin = RectLTRB(right - rowHeight, m_rect.top() + 1, right, RectBottom(m_rect));
        right = spin.left();
    } else {
        spin = QRect();
    }
    edit = RectLTRB(left, m_rect.top() + 3, right, RectBottom(m_rect) - 2);
}

bool CProperty::CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText)
{
    if (!IsEditableValue())
        return false;
    const bool hasRange = m_spinMin != 0 || m_spinMax != 0;
    // A mask needs its template too; with just one of them the row gets a plain text editor.
    if (!m_editMask.isEmpty() && !m_editTemplate.isEmpty()) {
        plan.kind = PropEditorPlan::Kind::Masked;
        plan.mask = m_editMask;
        plan.inputTemplate = m_editTemplate;
    } else {
        plan.kind = PropEditorPlan::Kind::Text;
    }
    plan.validChars = m_validChars;
    plan.invalidChars = m_invalidChars;
    plan.refusedHint = m_refusedHint;
    plan.password = m_password;
    plan.numbersOnly = hasRange || m_value.vt() == VT_UI8 || m_numbersOnly;
    // A disabled row still opens an editor, in read-only form.
    plan.readOnly = !m_enabled || !m_allowEdit;
    // The upper bound sets the length: a maximum of 250 allows 3 characters. A positive
    // m_textLimit below takes precedence.
    if (hasRange)
        plan.maxLength = int(Fmt(QStringLiteral("%d"), m_spinMax).size());
    if (m_textLimit > 0)
        plan.maxLength = m_textLimit;
    defaultText = true;
    return true;
}

bool CProperty::OnEdit(const QPoint* point)
{
    (void)point;
    if (!HasValueField() || m_grid == nullptr)
        return false;
    PropEditorPlan plan;
    // The rectangles go into the plan before the virtual CreateInPlaceEdit, so an override can
    // read or change them.
    AdjustInPlaceEditRect(plan.editRect, plan.spinRect);
    bool defaultText = false;
    if (!CreateInPlaceEdit(plan, defaultText))
        return false;
    if (m_flags & kPropFlagList) {
        if (m_value.vt() == VT_BOOL) {
            m_optionTexts[1] = m_grid->GetTrueLabel();
            m_optionTexts[0] = m_grid->GetFalseLabel();
        }
        plan.hasList = true;
        plan.sortedList = m_sortedList;
        plan.listRect = RectLTRB(plan.editRect.left() - 4, m_rect.top(), RectRight(m_rect), RectBottom(m_rect));
        const QFontMetrics metrics(m_grid->GetGridFont(false));
        int widest = 0;
        // The list shows the entries in the order the keys and the wheel step through them.
        for (uint32_t data : ListedOptions()) {
            const QString text = m_optionTexts.value(data);
            plan.options.append({text, data});
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        // With a row part 150 pixels wide, a widest entry of 100 keeps 150, while one of 160 gives
        // 166.
        plan.listWidth = std::max(plan.listRect.width(), widest + kListWidthExtra);
        AdjustButtonRect();
        plan.hasButton = true;
        plan.dropDownButton = true;
        plan.buttonRect = m_buttonRect;
    }
    if (m_flags & kPropFlagSpin) {
        plan.hasSpin = true;
        plan.spinMin = m_spinMin;
        plan.spinMax = m_spinMax;
    }
    // Runs after the list part, so a row with both flags gets the "..." button rather than the
    // arrow.
    if (m_flags & kPropFlagButton) {
        AdjustButtonRect();
        plan.hasButton = true;
        plan.dropDownButton = false;
        plan.buttonRect = m_buttonRect;
    }
    plan.bold = UseBoldFont();
    m_editor = m_grid->CreateEditor(*this, plan);
    if (!m_editor)
        return false;
    // A row of several differing values opens empty: its placeholder is a hint, never a value.
    if (defaultText) {
        m_editor->SetText(IsMultiValue() ? QString() : FormatProperty());
        if (IsMultiValue())
            m_editor->SetPlaceholder(MultiValueText());
    }
    m_choiceTaken = false;
    m_inPlaceEdit = true;
    // Selection comes after this hook so that text filled in by an override is selected too. The
    // hook is virtual and may drop the editor, hence the new test of m_editor.
    OnInPlaceEditCreated();
    if (m_editor)
        m_editor->SelectAllText();
    return true;
}

// Does not read the editor. Its text has to be taken before this call, because it is lost with the
// editor.
bool CProperty::OnEndEdit()
{
    m_inPlaceEdit = false;
    m_buttonFocused = false;
    OnDestroyWindow();
    return true;
}

void CProperty::OnDestroyWindow()
{
    m_editor.reset();
}

bool CProperty::OnClickValue(QPoint point)
{
    if (!m_editor)
        return false;
    m_editor->ClickAt(point);
    return true;
}

bool CProperty::OnDblClick(QPoint point)
{
    (void)point;
    if (!m_editor)
        return false;
    // Rows that accept typing, or have fewer than two entries, do not step. They run the button's
    // action if they have one, or else pass the double click to the grid.
    if (m_optionOrder.size() < 2 || m_allowEdit) {
        if (!(m_flags & kPropFlagButton)) {
            if (m_grid != nullptr)
                m_grid->DoubleClickNowhere();
        } else if (ClickButtonChangesValue() && m_grid != nullptr) {
            m_grid->OnPropertyChanged(this);
        }
        return true;
    }
    const int current = CurrentOption(ListedOptions());
    // Wraps around: with three entries, 2 goes to 0. When no entry is current, -1 also leads to 0.
    const int next = current < 0 || current + 1 >= m_optionOrder.size() ? 0 : current + 1;
    TakeOption(next);
    return true;
}

bool CProperty::ClickButtonChangesValue()
{
    // Compares formatted texts rather than raw values, so a change too small for the format to
    // show counts as none.
    const QString before = FormatProperty();
    const bool multi = IsMultiValue();
    OnClickButton();
    // A value chosen for several records counts even when it shows as the hidden one did.
    return FormatProperty() != before || (multi && !IsMultiValue());
}

bool CProperty::OnRotateListValue(bool backward)
{
    if (!m_editor || m_optionOrder.isEmpty())
        return false;
    const int count = int(m_optionOrder.size());
    // Having no current entry is treated as standing just past the end. With three entries,
    // stepping back gives 2, and stepping forward gives 4, which wraps to 0.
    int current = CurrentOption(ListedOptions());
    if (current < 0)
        current = count;
    int next = backward ? current - 1 : current + 1;
    if (next < 0)
        next = count - 1;
    if (next >= count)
        next = 0;
    TakeOption(next);
    if (m_editor)
        m_editor->SelectAllText();
    return true;
}

void CProperty::OnSelectCombo()
{
    QString text;
    uint32_t data = 0;
    if (!m_editor || !m_editor->GetListSelection(text, data))
        return;
    // The data word is stored and the choice marked before OnUpdateValue runs. The text alone
    // cannot tell apart two entries that read the same, nor show that a row of several values has
    // been given one.
    m_curOptionData = data;
    m_editor->SetText(text);
    m_choiceTaken = true;
    OnUpdateValue();
}

void CProperty::OnCloseCombo()
{
    Redraw();
    if (m_editor)
        m_editor->SetFocus();
}

void CProperty::OnClickButton()
{
    // A row with just a "..." button does nothing here; its action belongs in an override.
    if ((m_flags & kPropFlagList) && m_editor)
        m_editor->DropList(m_editor->GetText());
}

bool CProperty::OnSetCursor() const
{
    if (m_inPlaceEdit)
        return false;
    return m_valueList || (IsEditableType(m_value.vt()) && m_value.vt() != VT_BOOL);
}

// Returns true only when the character went into the editor. Choosing a list entry by its first
// letter also returns false.
bool CProperty::PushChar(QChar c)
{
    if (m_allowEdit) {
        const bool typeable = m_enabled && m_editor
                              && (m_valueList ? (c != u'+' && c != u'-')
                                              : (IsEditableType(m_value.vt()) && m_value.vt() != VT_BOOL));
        if (typeable) {
            // Emptying the text first makes the typed character replace the old value instead of
            // extending it.
            m_editor->SetText(QString());
            m_editor->TypeChar(c);
            return true;
        }
    } else if (m_editor) {
        if (c == u' ') {
            OnDblClick(QPoint(-1, -1));
        } else if (m_optionOrder.size() >= 2) {
            const QList<uint32_t> listed = ListedOptions();
            const int count = int(listed.size());
            const int current = CurrentOption(listed);
            // A current entry is left out of its own search; without one, all entries are tried
            // from the first. With Blue, Black, Red and Blue current, "b" takes Black, and "b"
            // again passes Red and wraps to Blue.
            const int tries = current < 0 ? count : count - 1;
            for (int k = 1; k <= tries; ++k) {
                const int i = current < 0 ? k - 1 : (current + k) % count;
                const QString text = m_optionTexts.value(listed[i]);
                if (!text.isEmpty() && text[0].toCaseFolded() == c.toCaseFolded()) {
                    TakeOption(i);
                    break;
                }
            }
        }
    }
    if (m_grid != nullptr)
        m_grid->ReleaseMouseCapture();
    return false;
}

bool CProperty::OnActivateByTab()
{
    // While editing, Tab switches the focus mark between text and button. A row without a "..."
    // button returns false, leaving the key to the caller.
    if (m_inPlaceEdit) {
        if (!(m_flags & kPropFlagButton))
            return false;
        m_buttonFocused = !m_buttonFocused;
        if (m_editor)
            m_editor->SetButtonFocus(m_buttonFocused);
        if (m_grid != nullptr)
            m_grid->InvalidateRect(m_buttonRect);
        return true;
    }
    if (!m_enabled || m_grid == nullptr || !m_grid->EditItem(this, nullptr))
        return false;
    if (m_editor)
        m_editor->SelectAllText();
    return true;
}

// ---- layout ----

void CProperty::Repos(int& y)
{
    // The caller's y is the running top edge: a row that is shown takes it and moves it down by
    // one row height, and a hidden row leaves it alone.
    const QRect oldRect = m_rect;
    const bool alphabetic = m_grid != nullptr && m_grid->IsAlphabeticMode();
    bool shown = m_visible && (alphabetic || IsParentExpanded());
    // Alphabetic mode ignores collapsed groups, except that the parts of a collapsed value list
    // stay hidden.
    if (alphabetic && m_parent != nullptr && m_parent->m_valueList && !m_parent->m_expanded)
        shown = false;
    if (shown && m_grid != nullptr) {
        const int h = m_grid->GetRowHeight();
        const QRect list = m_grid->GetListRect();
        const int indent = alphabetic ? (m_valueList ? 0 : h) : h * GetHierarchyLevel();
        m_rect = RectLTRB(list.left() + indent, y, RectRight(list), y + h);
        y += h;
        // Only the vertical place follows the row; the button keeps its left and right edges.
        if (!m_buttonRect.isEmpty())
            m_buttonRect = RectLTRB(m_buttonRect.left(), m_rect.top() + 1, RectRight(m_buttonRect), RectBottom(m_rect));
    } else {
        m_rect = QRect();
        m_buttonRect = QRect();
    }
    // Sub-rows are visited even when this row is hidden, so that their old rectangles are cleared
    // too.
    for (CProperty* child : m_subItems)
        child->Repos(y);
    OnPosSizeChanged(oldRect);
}

// Builds the flat list for alphabetic order by insertion. Plain groups dissolve into their rows,
// while a value list enters as one row without its parts. Rows that compare equal keep the order
// in which they arrive.
void CProperty::AddTerminalProp(QList<CProperty*>& list)
{
    if (m_group && !m_valueList) {
        // An empty rectangle keeps HitTest from finding the group at its former place.
        m_rect = QRect();
        for (CProperty* child : m_subItems)
            child->AddTerminalProp(list);
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        if (m_grid != nullptr && m_grid->CompareProps(list[i], this) > 0) {
            list.insert(i, this);
            return;
        }
    }
    list.append(this);
}

CProperty* CProperty::HitTest(QPoint point, ClickArea* area)
{
    if (!m_rect.isEmpty() && m_grid != nullptr) {
        const int h = m_grid->GetRowHeight();
        // The extra pixels overlap the next row. With rows at 40 to 60 and 60 to 80, a click at y
        // 61 goes to the upper one, because in tree order it is tested first.
        const QRect hit = RectLTRB(m_rect.left(), m_rect.top(), RectRight(m_rect), RectBottom(m_rect) + kHitSlackBelow);
        if (hit.contains(point)) {
            if (area != nullptr) {
                const int valueStart = m_grid->GetListRect().left() + m_grid->GetLeftColumnWidth();
                if (m_group && point.x() < m_rect.left() + h + 2)
                    *area = ClickExpandBox;
                else if (HasValueField() && point.x() > valueStart)
                    *area = ClickValue;
                else
                    *area = ClickName;
            }
            return this;
        }
        // The rectangle begins after the indent, so a click in the margin beside a nested row
        // misses it. Such a click still counts for the row, without the extra pixels below.
        if (m_grid->GetListRect().contains(point) && point.y() >= m_rect.top() && point.y() < RectBottom(m_rect)
            && point.x() <= h) {
            if (area != nullptr)
                *area = ClickLeftMargin;
            return this;
        }
    }
    for (CProperty* child : m_subItems) {
        if (CProperty* found = child->HitTest(point, area))
            return found;
    }
    return nullptr;
}

// The found flag carries the search across levels and calls: once current has been passed, the
// next visible, enabled row that is not a group is returned. A null result with found set tells
// the caller to go on in the next branch. Collapsed groups are searched as well.
CProperty* CProperty::GetNextFocus(const CProperty* current, bool& found)
{
    for (CProperty* child : m_subItems) {
        if (child == current) {
            found = true;
        } else if (found && !child->m_group && child->m_visible && child->m_enabled) {
            return child;
        }
        if (child->m_group) {
            if (CProperty* next = child->GetNextFocus(current, found))
                return next;
        }
    }
    return nullptr;
}

// ---- drawing ----

bool CProperty::DrawCellText(QPainter& painter, const QRect& rect, const QString& text) const
{
    const QRect inner = rect.adjusted(kCellTextInset, 0, -kCellTextInset, 0);
    // Measures with the painter's font, so callers must set the font before the call.
    const QFontMetrics metrics(painter.font());
    const bool cut = metrics.horizontalAdvance(text) > inner.width();
    const QString shown = cut ? metrics.elidedText(text, Qt::ElideRight, inner.width()) : text;
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return cut;
}

void CProperty::OnDrawName(QPainter& painter, QRect rect)
{
    // An unselected row that is not a plain group gets no pen here and is drawn with the one the
    // painter brings.
    const QPalette palette = m_grid != nullptr ? m_grid->GetGridPalette() : QPalette();
    const bool plainGroup = m_group && !m_valueList;
    const bool gridEnabled = m_grid == nullptr || m_grid->IsGridEnabled();
    if (gridEnabled && IsSelected() && !plainGroup) {
        const bool focused = m_grid->IsGridFocused();
        if (focused && m_enabled) {
            painter.fillRect(rect, palette.color(QPalette::Highlight));
            painter.setPen(palette.color(QPalette::HighlightedText));
        } else {
            painter.fillRect(rect, palette.color(QPalette::Button));
            painter.setPen(m_enabled ? palette.color(QPalette::WindowText)
                                     : palette.color(QPalette::Disabled, QPalette::Text));
        }
    }
    if (plainGroup) {
        painter.setPen(gridEnabled ? palette.color(QPalette::Dark) : palette.color(QPalette::Disabled, QPalette::Text));
    }
    if (m_parent != nullptr && m_parent->m_valueList && m_grid != nullptr)
        rect.setLeft(rect.left() + m_grid->GetRowHeight());
    // The asterisk is added before measuring, so it can be what makes a name count as truncated.
    QString text = m_name;
    if (m_grid != nullptr && m_grid->IsMarkModifiedProperties() && IsModified())
        text += u'*';
    m_nameTruncated = DrawCellText(painter, rect, text);
    if (plainGroup && IsSelected()) {
        const QFontMetrics metrics(painter.font());
        const int width = std::min(metrics.horizontalAdvance(text), rect.width());
        const int height = metrics.height();
        QRect focus(rect.left() + kCellTextInset, rect.top() + (rect.height() - height) / 2, width, height);
        focus.adjust(-2, -2, 2, 2);
        QPen pen(palette.color(QPalette::WindowText), 1, Qt::DotLine);
        painter.save();
        painter.setPen(pen);
        // A one-pixel pen draws the right and bottom lines just outside the given size, so the
        // rectangle is reduced by one to stay within the frame.
        painter.drawRect(focus.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

void CProperty::OnDrawValue(QPainter& painter, QRect rect)
{
    if ((m_group && !m_valueList) || !HasValueField())
        return;
    painter.save();
    if (m_grid != nullptr)
        painter.setFont(m_grid->GetGridFont(UseBoldFont()));
    QString text;
    if (IsMultiValue()) {
        text = MultiValueText();
        painter.setPen(QColor(Qt::gray));
    } else {
        text = DrawnText();
        // One asterisk per character, so the length of the value remains visible.
        if (m_password)
            text = QString(text.size(), u'*');
    }
    m_valueTruncated = DrawCellText(painter, rect, text);
    painter.restore();
}

void CProperty::OnDrawExpandBox(QPainter& painter, QRect rect)
{
    const QPalette palette = m_grid != nullptr ? m_grid->GetGridPalette() : QPalette();
    // For a 20 by 20 rectangle at 0, 0 the centre is 10 and the half size 4, so the box covers
    // pixels 6 to 14 and the horizontal stroke runs from 8 to 12.
    const QPoint centre(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
    const int h = std::min(rect.width(), kExpandBoxSize) / 2;
    const QRect box = RectLTRB(centre.x() - h, centre.y() - h, centre.x() + h + 1, centre.y() + h + 1);
    painter.save();
    if (m_valueList)
        painter.fillRect(box, palette.color(QPalette::Base));
    painter.setPen(QPen(palette.color(QPalette::ButtonText), 1));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const int inset = 2;
    painter.drawLine(box.left() + inset, centre.y(), RectRight(box) - 1 - inset, centre.y());
    // The vertical stroke turns the minus into a plus, so a group without sub-rows shows a minus
    // even when collapsed.
    if (!m_subItems.isEmpty() && !m_expanded)
        painter.drawLine(centre.x(), box.top() + inset, centre.x(), RectBottom(box) - 1 - inset);
    painter.restore();
}

void CProperty::OnDrawDescription(QPainter& painter, QRect rect)
{
    painter.save();
    const QFont bold = m_grid != nullptr ? m_grid->GetGridFont(true) : painter.font();
    painter.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    const int nameHeight = boldMetrics.height();
    painter.drawText(RectLTRB(rect.left(), rect.top(), RectRight(rect), rect.top() + nameHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     boldMetrics.elidedText(m_name, Qt::ElideRight, rect.width()));
    if (m_grid != nullptr)
        painter.setFont(m_grid->GetGridFont(false));
    const QRect body = RectLTRB(rect.left(), rect.top() + nameHeight + 2, RectRight(rect), RectBottom(rect));
    const QFontMetrics metrics(painter.font());
    // Wrap, then cut the last line that fits with an ellipsis.
    QStringList lines;
    const QStringList words = m_description.split(u' ');
    QString line;
    for (const QString& word : words) {
        const QString tryLine = line.isEmpty() ? word : line + u' ' + word;
        // A word wider than the area gets a line of its own, since an empty line accepts any word.
        if (!line.isEmpty() && metrics.horizontalAdvance(tryLine) > body.width()) {
            lines.append(line);
            line = word;
        } else {
            line = tryLine;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    // Gives at least one line however low the area is, and avoids dividing by zero. A height of 50
    // with a spacing of 16 gives 3 lines.
    const int fit = std::max(1, body.height() / std::max(1, metrics.lineSpacing()));
    for (int i = 0; i < lines.size() && i < fit; ++i) {
        QString text = lines[i];
        // Adding the next line makes the text too wide for certain, because its first word did not
        // fit here. That forces the ellipsis even when the line alone would have fitted.
        if (i == fit - 1 && i + 1 < lines.size())
            text = metrics.elidedText(text + u' ' + lines[i + 1], Qt::ElideRight, body.width());
        painter.drawText(QRect(body.left(), body.top() + i * metrics.lineSpacing(), body.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter.restore();
}
