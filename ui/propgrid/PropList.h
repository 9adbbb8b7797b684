#pragma once

#include "core/HarbixApi.h"
#include "ui/MouseCaptureWatch.h"
#include "ui/propgrid/Property.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>

class CInplaceToolTip;

// The window that receives the grid's notices. A send on the user-interface thread is a direct
// call here: WM_PROPERTY_MODIFIED becomes OnPropertyModified, WM_CONTEXT_HELP OnContextHelp.
class HARBIX_API IPropListOwner {
public:
    virtual ~IPropListOwner() = default;
    // A row's value changed (its modified mark is already recomputed). The answer is ignored.
    virtual int OnPropertyModified(int controlId, CProperty* row) = 0;
    // A click in the list, before it is handled: the row's data word, 0xFFFFFFFF for no row.
    virtual void OnContextHelp(uint32_t data) { (void)data; }
};

inline constexpr uint32_t kContextHelpNoRow = 0xFFFFFFFFu;

// The property grid: rows of CProperty in a name and a value column, with groups, an optional
// description area, in-place editors and a vertical scroll bar.
class HARBIX_API CPropList : public QAbstractScrollArea, public IPropGrid {
    Q_OBJECT
public:
    explicit CPropList(QWidget* parent = nullptr, int controlId = 0);
    ~CPropList() override;

    // The owner gets the notices; without one the parent widget does when it implements
    // IPropListOwner.
    void SetOwner(IPropListOwner* owner) { m_owner = owner; }
    int GetDlgCtrlID() const { return m_controlId; }
    void SetDlgCtrlID(int id) { m_controlId = id; }

    // Rows.
    int AddProperty(CProperty* row, bool redraw = true, bool adjustLayout = true);
    bool DeleteProperty(CProperty*& row, bool redraw = true, bool adjustLayout = true);
    void RemoveAll();
    CProperty* GetProperty(int index) const;
    int GetPropertyCount() const { return int(m_rows.size()); }
    CProperty* FindItemByData(uint32_t data, bool searchSubItems = true) const;
    CProperty* HitTest(QPoint point, ClickArea* area = nullptr, bool rowsOnly = false) const;

    // Selection and display.
    void SetCurSel(CProperty* row, bool redraw = true);
    void EnsureVisible(CProperty* row, bool expandParents = false);
    void ExpandAll(bool expand = true);
    void SetBoolLabels(const QString& trueLabel, const QString& falseLabel);
    void SetListDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    void EnableDescriptionArea(bool enable = true);
    bool IsDescriptionArea() const { return m_descriptionArea; }
    void SetDescriptionRows(int rows);
    int GetDescriptionRows() const { return m_descriptionRows; }
    int GetDescriptionHeight() const { return m_descriptionHeight; }
    void SetAlphabeticMode(bool alphabetic = true);
    void MarkModifiedProperties(bool mark = true, bool redraw = true);
    void ResetOriginalValues(bool redraw = true);
    void CommitModifiedValues(bool redraw = true);
    void SetGroupNameFullWidth(bool full = true, bool redraw = true);
    bool IsGroupNameFullWidth() const { return m_groupNameFullWidth; }
    void AlwaysShowUserToolTip(bool show = true) { m_alwaysShowToolTip = show; }
    bool IsAlwaysShowUserToolTip() const { return m_alwaysShowToolTip; }
    void SetPropertyColumnWidth(int width);
    int GetPropertyColumnWidth() const { return m_nameWidth; }
    // What the name column needs to show every name whole.
    int NamesWidth() const;
    // What the value column needs to show every value shown whole.
    int ValuesWidth() const;
    int GetFirstVisible() const { return m_firstVisible; }
    int GetScrollRange() const { return m_scrollRange; }
    int GetPage() const { return m_page; }
    int GetTotalItems(bool includeHidden = true) const;
    CInplaceToolTip* GetToolTip() const { return m_toolTip; }

    // Editing.
    virtual bool EndEditItem(bool update = true);
    // Before a command acts on the rows' values (OK, Save, a query, a selection change): ends the
    // open editor with its value. False when the row refuses it: the editor stays open with the
    // refusal shown and the focus, and the command must not act.
    bool EndEditForCommand();
    virtual void OnClickButton();
    // Hook for derived grids: false refuses the typed value and keeps the editor open.
    virtual bool ValidateItemData(CProperty* row);
    virtual void OnChangeSelection(CProperty* newRow, CProperty* oldRow);
    // Takes the editor's text of that row without closing the editor.
    int OnPropertyChangedTest(CProperty* row);

    // IPropGrid
    QString GetTrueLabel() const override { return m_trueLabel; }
    QString GetFalseLabel() const override { return m_falseLabel; }
    QChar GetListDelimiter() const override { return m_delimiter; }
    bool IsMarkModifiedProperties() const override { return m_markModified; }
    bool IsAlphabeticMode() const override { return m_alphabetic; }
    bool IsGridEnabled() const override { return isEnabled(); }
    bool IsGridFocused() const override { return m_focused; }
    bool HasWindow() const override { return true; }
    int GetRowHeight() const override { return m_rowHeight; }
    QRect GetListRect() const override { return m_listRect; }
    int GetLeftColumnWidth() const override { return m_nameWidth; }
    int GetEditMargin(bool bold) const override { return bold ? m_boldEditMargin : m_editMargin; }
    int GetLogPixelsY() const override;
    QFont GetGridFont(bool bold) const override;
    QPalette GetGridPalette() const override { return palette(); }
    CProperty* GetCurSel() const override { return m_current; }
    void ClearSelection() override { SetCurSel(nullptr, true); }
    bool ContainsProperty(const CProperty* row) const override;
    int CompareProps(const CProperty* a, const CProperty* b) const override;
    void OnPropertyChanged(CProperty* row) override;
    bool EditItem(CProperty* row, const QPoint* point) override;
    void AdjustLayout() override;
    // Where neither the code nor the operator placed the divider: it moves left of half the
    // width, never into the names, as far as a value shown cut needs. True when it moved.
    bool FitDividerToValues();
    void InvalidateRect(const QRect& rect) override;
    void UpdateWindow() override;
    void DoubleClickNowhere() override;
    void ReleaseMouseCapture() override;
    void SetGridFocus() override;
    std::unique_ptr<IInPlaceEditor> CreateEditor(CProperty& row, const PropEditorPlan& plan) override;

    // Called by the editor windows (their notifications to the grid).
    void OnEditorKillFocus();
    void OnListSelected();
    void OnListClosed();
    void OnSpinDelta();
    // A press on a row's "..." button: the button action under the wait cursor.
    void OnButtonPressed();
    void OnPickerDateChanged();
    // Keys that reach an editor window first; true when the grid used the key.
    bool HandleEditorKey(QKeyEvent* e);
    // A pop-up or a box takes the mouse: the divider drags end where they are (the description
    // line is dropped), the capture and the tool tip go, and the open editor closes with its value.
    void OnCancelMode();

signals:
    void propertyModified(int controlId, CProperty* row);
    void contextHelp(uint32_t data);

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

    virtual void OnDrawList(QPainter& painter);
    virtual bool OnDrawProperty(QPainter& painter, CProperty* row);
    virtual void OnDrawDescription(QPainter& painter, const QRect& rect);

private:
    void Init();
    void CalcEditMargin();
    void SetScrollSizes();
    void ReposProperties();
    // The row placed at the point, in the list or scrolled out of it.
    CProperty* RowAt(QPoint point, ClickArea* area = nullptr) const;
    void ScrollTo(int first);
    // Rows the list shows at once; a row counts as shown when all of it but its bottom grid line is.
    int RowsInView() const;
    bool IsRowInView(const QRect& rowRect) const;
    // The scroll position that shows the last row as the lowest row in view.
    int LastFirstVisible() const;
    void SetNameWidth(int width);
    // The operator moves the column divider (mouse or keys): the width is his from then on.
    void MoveNameDivider(int width);
    void StartDrag(bool description, QPoint p);
    // Ends a divider drag without taking the description line.
    void EndDrags();
    bool IsOnDivider(QPoint p) const;
    bool IsOnDescriptionDivider(QPoint p) const;
    void TrackToolTip(QPoint p);
    // The tip goes (forget: with its text and place), and the mouse it held for the grid with it.
    void HideToolTip(bool forget);
    void SendContextHelp(CProperty* row);
    IPropListOwner* NotifyOwner() const;
    // Runs the current row's button under the wait cursor and tells the owner about a change.
    void RunButtonAction(CProperty* row);
    // Alt+Down on a row whose editor is open: its list drops, its "..." button acts, or its picker
    // opens the calendar.
    void DropDownOf(CProperty* row);
    bool TabToNextRow();
    // The focus came into the grid by Tab: an editor opens where the keys are to go.
    void TabIntoGrid();
    bool FocusInsideGrid() const;
    void MoveSelection(CProperty* row);
    CProperty* FirstRow() const;
    CProperty* LastRow() const;

    int m_controlId;
    IPropListOwner* m_owner = nullptr;
    int m_requestedNameWidth = 0;
    bool m_nameWidthByOperator = false;
    int m_rowCount = 0;
    bool m_descriptionArea = false;
    int m_descriptionHeight = -1;
    int m_descriptionRows = 3;
    CInplaceToolTip* m_toolTip = nullptr;  // owned by the rows' window, where its mouse input goes
    bool m_tipHoldsMouse = false;          // the rows' window holds the mouse while a tip shows
    bool m_alwaysShowToolTip = true;
    bool m_alphabetic = false;
    QString m_trueLabel;
    QString m_falseLabel;
    QChar m_delimiter = u',';
    int m_editMargin = 0;
    int m_boldEditMargin = 0;
    QRect m_listRect;
    int m_rowHeight = 0;
    int m_nameWidth = 0;
    int m_firstVisible = 0;
    int m_scrollRange = 0;
    int m_page = 0;
    bool m_markModified = false;
    bool m_draggingDivider = false;
    bool m_draggingDescription = false;
    int m_descriptionDragY = 0;
    int m_dragStartX = 0;
    MouseCaptureWatch m_dragWatch;
    QList<CProperty*> m_rows;
    QList<CProperty*> m_alphabeticRows;
    CProperty* m_current = nullptr;
    bool m_focused = false;
    bool m_groupNameFullWidth = true;
    bool m_ending = false;  // EndEditItem is closing an editor: its focus loss is no new request
    bool m_passingPress = false;  // a click on a value goes on into the editor it opened
    // The press under way took the focus from the open editor (the toolkit gives the grid the
    // focus before the grid sees the press).
    bool m_pressLeftEditor = false;
    bool m_repositioning = false;
    bool m_settingScrollBar = false;
};
