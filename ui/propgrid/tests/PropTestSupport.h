/*
 * Stands in for the property grid and its in-place editor so that CProperty rows can be driven
 * with no window. The grid fake owns the top-level rows and a single editor state; each editor it
 * creates is a thin view that reads and writes that state. A test plays the operator by changing
 * the state, calls the row, then looks at the state, the row and the list of change notices.
 * Because the state is shared, one editor at a time is meaningful, and EditItem closes the current
 * one before it opens another.
 */
#pragma once

// A grid and an editor without windows, for the tests of the row model.

#include "ui/propgrid/Property.h"

#include <QFont>
#include <vector>

// Lives in the grid, not in the editor, so a test can still read it after the row has closed its
// editor.
struct FakeEditorState {
    QString text;
    QString placeholder;
    bool edited = false;  // the operator changed the text since it was set
    // The operator's typing: the editor's whole text becomes `typed`.
    void Type(const QString& typed)
    {
        text = typed;
        edited = true;
    }
    bool hasDate = false;
    QDateTime date;
    bool listDropped = false;
    bool buttonFocus = false;
    int listChoice = -1;  // index into the plan's options, -1 = none
    PropEditorPlan plan;
};

// Holds only a reference to the state, so the grid that owns the state must outlive the editor.
class FakeEditor : public IInPlaceEditor {
public:
    explicit FakeEditor(FakeEditorState& state) : m_state(state) {}
    QString GetText() const override { return m_state.text; }
    void SetText(const QString& text) override
    {
        // Text set by the row is not typing, so the edited mark is dropped; Type() is what raises
        // it.
        m_state.text = text;
        m_state.edited = false;
    }
    void SetPlaceholder(const QString& hint) override { m_state.placeholder = hint; }
    bool IsEdited() const override { return m_state.edited; }
    void SelectAllText() override {}
    void SetBoldFont(bool) override {}
    QRect GetEditRect() const override { return m_state.plan.editRect; }
    void SetEditRect(const QRect& rect) override { m_state.plan.editRect = rect; }
    void SetFocus() override {}
    bool HasFocus() const override { return true; }
    bool GetDate(QDateTime& date) const override
    {
        date = m_state.date;
        return m_state.hasDate;
    }
    void SetDate(const QDateTime& date) override
    {
        m_state.date = date;
        m_state.hasDate = true;
    }
    void SetNoDate() override
    {
        // Without a check box in the plan the date cannot be emptied, and the call leaves the
        // state as it was.
        if (m_state.plan.checkBox)
            m_state.hasDate = false;
    }
    bool IsListDropped() const override { return m_state.listDropped; }
    void DropList(const QString&) override { m_state.listDropped = true; }
    bool GetListSelection(QString& text, uint32_t& data) const override
    {
        // A choice outside the options, -1 included, gives false and leaves both output arguments
        // untouched.
        if (m_state.listChoice < 0 || m_state.listChoice >= m_state.plan.options.size())
            return false;
        text = m_state.plan.options[m_state.listChoice].first;
        data = m_state.plan.options[m_state.listChoice].second;
        return true;
    }
    void SetButtonFocus(bool focused) override { m_state.buttonFocus = focused; }

private:
    FakeEditorState& m_state;
};

class FakeGrid : public IPropGrid {
public:
    QString GetTrueLabel() const override { return QStringLiteral("Yes"); }
    QString GetFalseLabel() const override { return QStringLiteral("No"); }
    QChar GetListDelimiter() const override { return u','; }
    bool IsMarkModifiedProperties() const override { return markModified; }
    bool IsAlphabeticMode() const override { return alphabetic; }
    bool IsGridEnabled() const override { return true; }
    bool IsGridFocused() const override { return true; }
    bool HasWindow() const override { return false; }
    int GetRowHeight() const override { return 18; }
    QRect GetListRect() const override { return QRect(0, 0, 300, 400); }
    int GetLeftColumnWidth() const override { return 150; }
    int GetEditMargin(bool bold) const override { return bold ? 3 : 2; }
    int GetLogPixelsY() const override { return dpi; }
    QFont GetGridFont(bool bold) const override
    {
        QFont f;
        f.setBold(bold);
        return f;
    }
    QPalette GetGridPalette() const override { return QPalette(); }
    CProperty* GetCurSel() const override { return current; }
    void ClearSelection() override { current = nullptr; }
    // Finds a row at any depth that IsSubItem covers, not just among the top-level rows.
    bool ContainsProperty(const CProperty* row) const override
    {
        for (const CProperty* top : rows) {
            if (top == row || top->IsSubItem(row))
                return true;
        }
        return false;
    }
    int CompareProps(const CProperty* a, const CProperty* b) const override
    {
        return ComparePropNames(a->GetName(), b->GetName());
    }
    void OnPropertyChanged(CProperty* row) override
    {
        // The modified mark is worked out here, on the notice. A test that calls SetValue directly
        // gets no such step and calls SetModifiedFlag itself.
        row->SetModifiedFlag();
        changed.push_back(row);
    }
    bool EditItem(CProperty* row, const QPoint* point) override
    {
        // The row being left must take its editor's text first. If it refuses, its editor stays
        // open, the selection does not move and the caller gets false.
        if (current != nullptr && current != row && current->IsInPlaceEditing()) {
            if (!current->OnUpdateValue())
                return false;
            current->OnEndEdit();
        }
        current = row;
        // A row that is already being edited keeps its editor and the text in it.
        if (!row->IsInPlaceEditing())
            row->OnEdit(point);
        return true;
    }
    void AdjustLayout() override {}
    void InvalidateRect(const QRect&) override {}
    void UpdateWindow() override {}
    void DoubleClickNowhere() override
    {
        ++nowhereClicks;
        // Commits and reopens the editor of the current row. The result of the update is not
        // looked at, so a refused text is dropped with the old editor.
        if (current != nullptr && current->IsInPlaceEditing()) {
            current->OnUpdateValue();
            current->OnEndEdit();
            current->OnEdit(nullptr);
        }
    }
    void ReleaseMouseCapture() override {}
    void SetGridFocus() override {}
    std::unique_ptr<IInPlaceEditor> CreateEditor(CProperty&, const PropEditorPlan& plan) override
    {
        // Text, placeholder and the edited mark start afresh for each editor. The date, list and
        // button fields keep what the previous editor or the test left in them.
        editor.plan = plan;
        editor.text.clear();
        editor.placeholder.clear();
        editor.edited = false;
        return std::make_unique<FakeEditor>(editor);
    }

    // Adds a top-level row as the grid would.
    CProperty* Add(CProperty* row)
    {
        // The grid takes ownership here: the row must come from new and must not be deleted by the
        // test.
        row->SetOwnerList(this);
        rows.push_back(row);
        return row;
    }
    // The body runs before the members are destroyed, so the editor state still exists while the
    // rows are being deleted.
    ~FakeGrid() override
    {
        for (CProperty* row : rows)
            delete row;
    }

    bool markModified = false;
    bool alphabetic = false;
    int dpi = 96;
    int nowhereClicks = 0;
    CProperty* current = nullptr;
    std::vector<CProperty*> rows;
    // Rows in the order of their notices; a row that changes twice is listed twice.
    std::vector<CProperty*> changed;
    FakeEditorState editor;
};
