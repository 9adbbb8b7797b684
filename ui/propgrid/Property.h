#pragma once

#include "core/HarbixApi.h"
#include "ui/propgrid/PropVariant.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class CProperty;
class QPainter;

// Where a point falls on a row of the grid.
enum ClickArea { ClickExpandBox = 0, ClickLeftMargin = 1, ClickName = 2, ClickValue = 3, ClickDivider = 4 };

// Child window ids of an open editor, as the grid routes their notifications.
inline constexpr int kPropEditorId = 3;  // text editor, drop-down list or date-time picker
inline constexpr int kPropButtonId = 4;  // "..." or arrow button, spin buttons

// Row flags.
inline constexpr uint32_t kPropFlagList = 0x1;
inline constexpr uint32_t kPropFlagButton = 0x2;
inline constexpr uint32_t kPropFlagSpin = 0x4;

// What an open editor must look like; the grid builds the windows from it.
struct PropEditorPlan {
    enum class Kind { Text, Masked, DateTime };
    Kind kind = Kind::Text;
    QRect editRect;
    QRect spinRect;    // empty: no spin buttons
    QRect buttonRect;  // empty: no button
    QRect listRect;    // the drop-down list's place (left, top, right); its height is the grid's
    // text and masked editors
    QString mask, inputTemplate, validChars, invalidChars;
    QString refusedHint;   // shown at the editor when it refuses a key or a paste (empty: none)
    bool password = false;
    bool numbersOnly = false;
    bool readOnly = false;
    bool groupMode = false;  // masked editors step by whole groups
    bool homeEndWhole = false;  // masked editors: Home and End go to the first and the last group
    int maxLength = 0;       // 0: no limit
    bool bold = false;
    // drop-down list
    bool hasList = false;
    bool sortedList = true;
    QList<QPair<QString, uint32_t>> options;  // in the order the list shows them
    int listWidth = 0;  // at least the widest entry plus 6 pixels
    // button
    bool hasButton = false;
    bool dropDownButton = false;  // arrow instead of "..."
    // spin buttons
    bool hasSpin = false;
    int spinMin = 0, spinMax = 0;
    // date-time picker
    QString dateFormat;
    bool checkBox = false;
    bool upDown = false;
};

// The open in-place editor of a row, with its list, button and spin buttons. The grid makes
// it; the row drives it. Masked editors give and take their input characters only.
class HARBIX_API IInPlaceEditor {
public:
    virtual ~IInPlaceEditor() = default;
    virtual QString GetText() const = 0;
    virtual void SetText(const QString& text) = 0;
    // Selects the whole text, caret scrolled into view (a picker: its first field), so that the
    // first key typed replaces it.
    virtual void SelectAllText() = 0;
    // A grey hint shown while the text is empty; never part of the text.
    virtual void SetPlaceholder(const QString& hint) { (void)hint; }
    // The operator has changed the text (typed, pasted, cut) since it was last set.
    virtual bool IsEdited() const { return true; }
    // The editor holds input it cannot give as a value (a date typed that the picker cannot hold).
    virtual bool HoldsRefusedInput() const { return false; }
    // Marks the text as refused (shown in red) until the operator changes it.
    virtual void ShowRefused(bool refused) { (void)refused; }
    // The text as the editor shows it (literals included, a picker's typed text).
    virtual QString ShownText() const { return GetText(); }
    // Opens the editor's drop-down calendar; false when it has none.
    virtual bool DropCalendar() { return false; }
    virtual void SetBoldFont(bool bold) = 0;
    virtual QRect GetEditRect() const = 0;
    virtual void SetEditRect(const QRect& rect) = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;  // the editor, its list or its picker has the focus
    // Date-time pickers: false when the picker holds no date (check box cleared).
    virtual bool GetDate(QDateTime& date) const
    {
        (void)date;
        return false;
    }
    virtual void SetDate(const QDateTime& date) { (void)date; }
    virtual void SetNoDate() {}
    // Drop-down list.
    virtual bool IsListDropped() const { return false; }
    virtual void DropList(const QString& selectText) { (void)selectText; }
    virtual void CloseList() {}
    // The entry chosen in the list; false when none.
    virtual bool GetListSelection(QString& text, uint32_t& data) const
    {
        (void)text;
        (void)data;
        return false;
    }
    // Tab moved the keyboard focus mark onto the "..." button (or back).
    virtual void SetButtonFocus(bool focused) { (void)focused; }
    // A left click at a point of the grid: to the spin buttons when it lies on them, else to the
    // part of the editor under it (the editor itself when it lies beside it).
    virtual void ClickAt(QPoint gridPoint) { (void)gridPoint; }
    // A left click at the editor's own top-left corner: the caret at the start of the text, nothing
    // selected (a picker: its first field).
    virtual void ClickAtStart() {}
    // A character as if typed by the user (masked editors check it).
    virtual void TypeChar(QChar c) { SetText(GetText() + c); }
};

// Rectangles with exclusive right and bottom edges, as the layout rules count them.
inline QRect RectLTRB(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }
inline int RectRight(const QRect& r) { return r.x() + r.width(); }
inline int RectBottom(const QRect& r) { return r.y() + r.height(); }

// Order of rows by name in alphabetic mode: the user's collation, letter case ignored.
HARBIX_API int ComparePropNames(const QString& a, const QString& b);

// What a row reads of its grid and calls back into. The property grid implements it; tests use
// a small fake.
class HARBIX_API IPropGrid {
public:
    virtual ~IPropGrid() = default;
    virtual QString GetTrueLabel() const = 0;
    virtual QString GetFalseLabel() const = 0;
    virtual QChar GetListDelimiter() const = 0;
    virtual bool IsMarkModifiedProperties() const = 0;
    virtual bool IsAlphabeticMode() const = 0;
    virtual bool IsGridEnabled() const = 0;
    virtual bool IsGridFocused() const = 0;
    virtual bool HasWindow() const = 0;
    virtual int GetRowHeight() const = 0;
    virtual QRect GetListRect() const = 0;
    virtual int GetLeftColumnWidth() const = 0;
    virtual int GetEditMargin(bool bold) const = 0;
    virtual int GetLogPixelsY() const = 0;
    virtual QFont GetGridFont(bool bold) const = 0;
    virtual QPalette GetGridPalette() const = 0;
    virtual CProperty* GetCurSel() const = 0;
    virtual void ClearSelection() = 0;
    // The row is a top-level row of the grid or anywhere below one.
    virtual bool ContainsProperty(const CProperty* row) const = 0;
    virtual int CompareProps(const CProperty* a, const CProperty* b) const = 0;
    // Recomputes the row's modified mark and tells the grid's owner.
    virtual void OnPropertyChanged(CProperty* row) = 0;
    virtual bool EditItem(CProperty* row, const QPoint* point) = 0;
    virtual void AdjustLayout() = 0;
    virtual void InvalidateRect(const QRect& rect) = 0;
    virtual void UpdateWindow() = 0;
    // A double click at (-1, -1): the grid takes the editor's text, closes and reopens it.
    virtual void DoubleClickNowhere() = 0;
    virtual void ReleaseMouseCapture() = 0;
    virtual void SetGridFocus() = 0;
    virtual std::unique_ptr<IInPlaceEditor> CreateEditor(CProperty& row, const PropEditorPlan& plan) = 0;
};

// One row of the property grid: a named value of a simple type, or a group of rows.
// Rows are plain objects; the grid owns the top-level rows and every row owns its sub-rows and
// its open editor.
class HARBIX_API CProperty {
public:
    // A value row. The value and the original value both start as `value`.
    CProperty(const QString& name, const PropVariant& value, const QString& description = QString(), uint32_t data = 0,
              const QString& editMask = QString(), const QString& editTemplate = QString(),
              const QString& validChars = QString(), const QString& invalidChars = QString());
    // A group row. A plain group starts expanded, a value list collapsed.
    CProperty(const QString& groupName, uint32_t data, bool valueList);
    virtual ~CProperty();
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    // Class-wide formats of the numeric types; the application may change them.
    static QString m_strFormatChar;
    static QString m_strFormatShort;
    static QString m_strFormatLong;
    static QString m_strFormatUShort;
    static QString m_strFormatULong;
    static QString m_strFormatFloat;
    static QString m_strFormatDouble;

    // Structure.
    bool AddSubItem(CProperty* row);
    bool RemoveSubItem(CProperty*& row, bool deleteRow = true);
    int GetSubItemsCount() const { return int(m_subItems.size()); }
    CProperty* GetSubItem(int index) const;
    CProperty* GetParent() const { return m_parent; }
    int GetHierarchyLevel() const;
    bool IsParentExpanded() const;
    bool IsSubItem(const CProperty* row) const;
    CProperty* FindSubItemByData(uint32_t data) const;
    int GetExpandedSubItems(bool includeHidden = true) const;
    void Expand(bool expand = true);
    void ExpandDeep(bool expand = true);
    void Show(bool show = true, bool adjustLayout = true);
    void Enable(bool enable = true);

    // Attributes.
    void SetName(const QString& name, bool redraw = true);
    const QString& GetName() const { return m_name; }
    const QString& GetDescription() const { return m_description; }
    void SetDescription(const QString& text) { m_description = text; }
    uint32_t GetData() const { return m_data; }
    void SetData(uint32_t data) { m_data = data; }
    bool IsGroup() const { return m_group; }
    bool IsValueList() const { return m_valueList; }
    bool IsExpanded() const { return m_expanded; }
    bool IsEnabled() const { return m_enabled; }
    bool IsVisible() const { return m_visible; }
    const QRect& GetRect() const { return m_rect; }
    const QRect& GetButtonRect() const { return m_buttonRect; }
    bool IsModified() const;
    bool IsInPlaceEditing() const { return m_inPlaceEdit; }
    void AllowEdit(bool allow = true) { m_allowEdit = allow; }
    bool IsAllowEdit() const { return m_allowEdit; }
    void EnablePassword(bool enable = true) { m_password = enable; }
    // What the editor says, where it is, when it refuses a character (its valid or invalid lists).
    void SetRefusedHint(const QString& hint) { m_refusedHint = hint; }
    bool IsPassword() const { return m_password; }
    // The value is drawn bold (a modified row where the grid marks them).
    bool UseBoldFont() const;
    void ForceNumber(bool force = true) { m_numbersOnly = force; }
    void ForceNoCase(bool noCase = true) { m_noCase = noCase; }
    void EnableSpace(bool keep = true) { m_keepSpaces = keep; }
    bool IsNeedSpace() const { return m_keepSpaces; }
    void SetSortList(bool sort = true) { m_sortedList = sort; }
    bool IsSortList() const { return m_sortedList; }
    void SetLimitText(int limit) { m_textLimit = limit; }
    void ToggleModify(bool modified = true) { m_toggleModified = modified; }
    bool IsToggle() const { return m_toggleModified; }
    void SetMultiValue(bool multi = true);
    bool IsMultiValue() const { return m_multiValue && !m_multiValueReplaced; }
    void ClearMultiValue() { m_multiValueReplaced = true; }
    const PropVariant& GetOrgiginalValue() const { return m_originalValue; }
    uint32_t GetCurOptionItemData() const { return m_curOptionData; }
    void SetCurOptionItemData(uint32_t data) { m_curOptionData = data; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsNameTruncated() const { return m_nameTruncated; }
    bool IsValueTruncated() const { return m_valueTruncated; }
    bool IsButtonFocused() const { return m_buttonFocused; }
    int GetSpinMin() const { return m_spinMin; }
    int GetSpinMax() const { return m_spinMax; }
    IInPlaceEditor* GetEditor() const { return m_editor.get(); }
    IPropGrid* GetOwnerList() const { return m_grid; }

    void Redraw();
    void SetOriginalValue(const PropVariant& value);
    void SetModifiedFlag();
    void EnableSpinControl(bool enable = true, int min = 0, int max = 0);

    // Drop-down entries.
    bool AddOption(const QString& text, uint32_t data);
    QString GetOption(int index, bool* found = nullptr) const;
    QString GetOptionByData(uint32_t data, bool* found = nullptr) const;
    int GetOptionCount() const { return int(m_optionOrder.size()); }
    void RemoveAllOptions();

    // Value and editing.
    virtual void ResetOriginalValue();
    virtual void CommitModifiedValue();
    virtual void OnDrawName(QPainter& painter, QRect rect);
    virtual void OnDrawValue(QPainter& painter, QRect rect);
    virtual void OnDrawExpandBox(QPainter& painter, QRect rect);
    virtual void OnDrawDescription(QPainter& painter, QRect rect);
    virtual QString FormatProperty(const PropVariant& value) const;
    virtual QString FormatProperty() const;
    // The value as the row draws it; the text the editor opens with by default.
    virtual QString DrawnText() const { return FormatProperty(); }
    virtual bool OnUpdateValue();
    virtual bool UpdateValue(const QString& text);
    virtual bool OnEdit(const QPoint* point);
    // Fills in the editor part of the plan; false when the row's type has no editor.
    virtual bool CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText);
    // Runs once the editor exists: kinds without default text fill it here.
    virtual void OnInPlaceEditCreated() {}
    virtual bool OnEndEdit();
    virtual void OnClickButton();
    // Runs the button's action; true when it changed the value (or chose one for several records),
    // which the grid is then told.
    bool ClickButtonChangesValue();
    // The click on the value cell that opened the editor goes on to it; false without an editor.
    virtual bool OnClickValue(QPoint point);
    virtual bool OnDblClick(QPoint point);
    virtual void OnSelectCombo();
    virtual void OnCloseCombo();
    virtual bool OnSetCursor() const;
    virtual bool PushChar(QChar c);
    virtual void OnClickName(QPoint) {}
    virtual void OnRClickName(QPoint) {}
    virtual void OnPosSizeChanged(QRect) {}
    virtual void OnSetSelection(CProperty*) {}
    virtual void OnKillSelection(CProperty*) {}
    virtual void AdjustButtonRect();
    virtual void AdjustInPlaceEditRect(QRect& edit, QRect& spin);
    virtual void OnDestroyWindow();
    virtual bool OnKillFocus() { return true; }
    virtual bool OnEditKillFocus() { return true; }
    virtual bool HasButton() const { return (m_flags & (kPropFlagList | kPropFlagButton)) != 0; }
    virtual bool IsProcessFirstClick() const { return true; }
    virtual bool HasValueField() const { return true; }
    virtual bool TextToVar(const QString& text);
    virtual bool IsValueChanged() const;
    virtual bool OnActivateByTab();
    virtual bool OnRotateListValue(bool backward);
    virtual bool OnCommand() { return false; }
    virtual const PropVariant& GetValue() const { return m_value; }
    virtual void SetValue(const PropVariant& value);
    virtual bool IsSelected() const;

    // Used by the grid.
    void SetOwnerList(IPropGrid* grid);
    void Repos(int& y);
    void AddTerminalProp(QList<CProperty*>& list);
    CProperty* HitTest(QPoint point, ClickArea* area = nullptr);
    CProperty* GetNextFocus(const CProperty* current, bool& found);
    void ClearButtonRect() { m_buttonRect = QRect(); }
    void SetButtonFocusMark(bool focused) { m_buttonFocused = focused; }
    // True when the value's type is one the row shows and edits.
    static bool IsEditableType(VarType vt);
    // Language text (0, 0, 6), the placeholder of a row that stands for several values.
    static QString MultiValueText();

protected:
    void Init();
    void SetFlags();
    // A text with the grid's font drawn in one line, centred, with an ellipsis; true when cut.
    bool DrawCellText(QPainter& painter, const QRect& rect, const QString& text) const;
    bool IsEditableValue() const { return m_valueList || IsEditableType(m_value.vt()); }
    // The entries' data words in the order the drop-down list shows them: the order of adding,
    // or by text when the list sorts (entries alike keep their order).
    QList<uint32_t> ListedOptions() const;
    // Steps the editor to entry `index` of the listed order and takes it as the value.
    void TakeOption(int index);
    // A list row that takes typing takes only a text that names one of its entries.
    bool TakesTypedChoice() const;
    // The entry a text names: the current one when its text is the text, else the first listed
    // with that text, else the first with that text in another letter case. False for none.
    bool NamedOption(const QString& text, uint32_t& data) const;
    // A row of several differing values whose editor holds nothing typed, set or chosen.
    bool NothingGiven() const;
    // The text a "..." button gave becomes the value (and the editor's text).
    void TakePickedText(const QString& text);
    // The entry of the listed order whose text is `text`; -1 for none.
    int FindOptionByText(const QList<uint32_t>& listed, const QString& text) const;
    // The listed entry the editor shows; -1 for none (a row of several values before a choice).
    int CurrentOption(const QList<uint32_t>& listed) const;
    // The text of the open editor, trimmed unless spaces are kept.
    QString EditorText() const;
    bool UpdateValueFromText(QString text, bool fromEditor);

    bool m_keepSpaces = false;
    bool m_password = false;
    bool m_numbersOnly = false;
    bool m_noCase = false;
    bool m_multiValue = false;
    bool m_multiValueReplaced = false;
    bool m_sortedList = true;
    bool m_toggleModified = false;
    QString m_name;
    PropVariant m_value;
    PropVariant m_originalValue;
    IPropGrid* m_grid = nullptr;
    uint32_t m_data = 0;
    QString m_description;
    QString m_editMask;
    QString m_editTemplate;
    QString m_validChars;
    QString m_invalidChars;
    QString m_refusedHint;
    QList<uint32_t> m_optionOrder;
    QMap<uint32_t, QString> m_optionTexts;
    uint32_t m_curOptionData = 0;
    bool m_inPlaceEdit = false;
    bool m_choiceTaken = false;  // an entry of the list was taken in this edit
    std::unique_ptr<IInPlaceEditor> m_editor;
    QRect m_rect;
    QRect m_buttonRect;
    bool m_buttonFocused = false;
    bool m_group = false;
    bool m_expanded = true;
    bool m_enabled = true;
    bool m_allowEdit = true;
    bool m_valueList = false;
    uint32_t m_flags = 0;
    CProperty* m_parent = nullptr;
    QList<CProperty*> m_subItems;
    bool m_nameTruncated = false;
    bool m_valueTruncated = false;
    int m_spinMin = 0;
    int m_spinMax = 0;
    int m_textLimit = 0;
    bool m_modified = false;
    bool m_visible = true;
};
