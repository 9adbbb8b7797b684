// The in-place editors of a grid list: one opens over the clicked cell, and what it holds is
// stored when it closes.
#include "ui/grid/ExListCtrl.h"

#include "ui/TextFit.h"
#include "ui/propgrid/InplaceControls.h"
#include "ui/LineEditLimit.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr int kEditInset = 4;             // the editor starts this far right of the cell edge
constexpr int kDropDownExtra = 6;         // added to the widest option text
constexpr int kDefaultTextLimit = 32767;

// Values taken as "no date" by the date editor of a multi-value cell.
const QDateTime kNoDate(QDate(1752, 9, 14), QTime(0, 0));
// Shown when a cell's value gives no valid date. It lies above kNoDate, which OpenEditorAt sets as
// the picker's minimum, so the picker takes it unclamped.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// The default serves kGridHourMinute, the one other kind OpenEditorAt passes here.
const char* DateFormat(int kind)
{
    switch (kind) {
    case kGridDate: return "yyyy-MM-dd";
    case kGridMonthDay: return "MM-dd";
    case kGridTime: return "HH:mm:ss";
    default: return "HH:mm";
    }
}

// Climbs the parent chain from the widget itself, so a container counts as inside itself and a
// null widget is inside nothing. A popup counts too when its parents lead to the container.
bool IsInside(const QWidget* widget, const QWidget* container)
{
    for (; widget != nullptr; widget = widget->parentWidget())
        if (widget == container)
            return true;
    return false;
}

} // namespace

// The number editor: digits only, spin steps reported at once.
class GridSpinBox : public QSpinBox {
public:
    explicit GridSpinBox(QWidget* parent) : QSpinBox(parent) {}
    // Runs after each step once the event loop gets to it. It may be empty; CreateEditors points
    // it at OnSpinStep.
    std::function<void()> m_onStep;
    // Opens the protected lineEdit() to the list, which reads and writes the text there instead of
    // the box's number.
    QLineEdit* Edit() const { return lineEdit(); }

protected:
    // The typed number is taken as it stands and refused on commit when the cell cannot hold it,
    // so any digits are accepted.
    QValidator::State validate(QString& text, int&) const override
    {
        // An empty text and a lone minus also pass, so typing "-5" can go through "-". "1a" is
        // turned away as it is typed.
        static const QRegularExpression digits(QStringLiteral("^\\s*-?\\d*\\s*$"));
        return digits.match(text).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
    }
    int valueFromText(const QString& text) const override
    {
        // With a range of 1 to 50, a text read as 90 gives the box the value 50. The commits read
        // the line edit's text, not this value.
        return std::clamp(LeadingInt32(text), minimum(), maximum());
    }
    void fixup(QString&) const override {}
    // Leaving the box keeps the text typed: the list decides whether the cell takes it (the box
    // would put a number of its range in its place).
    void focusOutEvent(QFocusEvent* e) override
    {
        const QString typed = lineEdit()->text();
        QSpinBox::focusOutEvent(e);
        // Written back only when it changed, since setText drops the selection and the undo
        // history.
        if (lineEdit()->text() != typed)
            lineEdit()->setText(typed);
    }
    // Only the arrows and the arrow keys step, as on the platform's spin buttons: the wheel goes
    // on to the list (which ends the edit and scrolls), and the page keys do nothing.
    void wheelEvent(QWheelEvent* e) override { QApplication::sendEvent(parentWidget(), e); }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() != Qt::Key_PageUp && e->key() != Qt::Key_PageDown)
            QSpinBox::keyPressEvent(e);
    }
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        if (m_onStep)
            QMetaObject::invokeMethod(this, m_onStep, Qt::QueuedConnection);  // after the text is updated
    }
};

// Builds the editors once; m_edit doubles as the sign that they exist. All cells share them, so
// OpenEditorAt refills one at each opening and uses the pointers unchecked: this must have run
// before. As children of the viewport they can be placed with the rectangles visualRect returns.
void ExListView::CreateEditors()
{
    if (m_edit != nullptr)
        return;
    QWidget* parent = viewport();
    m_edit = new QLineEdit(parent);
    m_edit->setFrame(false);
    // Quotes would end up in statements and files built from the cell texts.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"']*")), m_edit));

    m_spin = new GridSpinBox(parent);
    m_spin->setFrame(false);
    // A separator, as in 1,000, would fail the digits pattern of GridSpinBox::validate.
    m_spin->setGroupSeparatorShown(false);
    m_spin->m_onStep = [this] { OnSpinStep(); };
    // Every change of the text takes the refusal mark off, changes made by setText included. Code
    // that wants the mark must set it after the text.
    connect(m_spin->Edit(), &QLineEdit::textChanged, this, [this] { ShowTextRefused(m_spin->Edit(), false); });

    // An option cell shows a read-only field and a button. The combo box is not part of this
    // widget and stays hidden; it supplies the drop-down list that OnClickButton opens.
    m_optionBox = new QWidget(parent);
    m_optionBox->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(m_optionBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_optionEdit = new QLineEdit(m_optionBox);
    m_optionEdit->setFrame(false);
    m_optionEdit->setReadOnly(true);
    m_button = new QToolButton(m_optionBox);
    m_button->setText(QStringLiteral("..."));
    // A click on the button must leave the focus in m_optionEdit, so that the edit goes on.
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_optionEdit, 1);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { OnClickButton(); });
    m_combo = new QComboBox(parent);
    m_combo->setFocusPolicy(Qt::NoFocus);
    // activated comes only from the user's choice, so filling the combo box and setting its index
    // in OpenEditorAt do not commit anything.
    connect(m_combo, &QComboBox::activated, this, &ExListView::OnOptionChosen);

    m_date = new CInplaceDateTime(parent);

    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_spin), m_optionBox,
                            static_cast<QWidget*>(m_combo), static_cast<QWidget*>(m_date)}) {
        editor->hide();
        editor->installEventFilter(this);
        // In the compound editors the inner line edit is what gets the focus and the keys, so the
        // filter has to watch it as well as the outer widget.
        for (QLineEdit* inner : editor->findChildren<QLineEdit*>())
            inner->installEventFilter(this);
    }
}

// Goes by m_editKind and gives null when no edit is open. For an option cell it returns
// m_optionBox, so the combo box must be tested apart, as FocusStaysInEditor does.
QWidget* ExListView::OpenEditor() const
{
    switch (m_editKind) {
    case kGridText: return m_edit;
    case kGridNumber: return m_spin;
    case kGridOption: return m_optionBox;
    case kGridDate:
    case kGridMonthDay:
    case kGridTime:
    case kGridHourMinute: return m_date;
    default: return nullptr;
    }
}

void ExListView::OnClickButton()
{
    if (m_combo == nullptr || m_editKind != kGridOption)
        return;
    m_combo->showPopup();
}

// Callers set the focus after this, when the editor is visible.
void ExListView::PlaceEditor(QWidget* editor, const QRect& rect)
{
    editor->setGeometry(rect);
    editor->show();
    editor->raise();
}

// Fills the shared editor for the cell's kind, places it, gives it the focus and flags the cell as
// in edit. It does not set m_editRow and m_editColumn, which CloseEditor and the step and option
// handlers read, so those must name this same cell.
void ExListView::OpenEditorAt(int row, int column)
{
    const ItemType* type = m_cells->CellType(row, column);
    if (type == nullptr)
        return;
    const int kind = type->m_kind;
    // Scrolling comes first because it moves the cell: a rectangle taken before it would be out of
    // date.
    scrollTo(model()->index(row, column));
    const QRect label = visualRect(model()->index(row, column));
    // A cell 80 wide and 20 high at x 100 gives an editor at x 104, 75 wide and 19 high.
    const QRect rect = label.adjusted(kEditInset, 0, -1, -1);
    const bool modified = m_cells->CellModified(row, column);
    // A multi-value cell that was modified shows its own value instead of the placeholder.
    const bool multiShown = m_cells->CellMultiValue(row, column) && !modified;
    const QFont font = modified ? BoldFont() : NormalFont();
    const QString shown = multiShown ? PlaceholderText() : FormatGridValue(uint8_t(kind), m_cells->CellValue(row, column));

    // Set before the setFocus calls below, since OpenEditor and EditorLeft judge a focus change by
    // it.
    m_editKind = kind;
    switch (kind) {
    case kGridText:
        m_edit->setFont(font);
        // For a text cell m_maximum is a length; zero or less means the cell sets no limit of its
        // own.
        SetMaxLengthWhole(m_edit, type->m_maximum > 0 ? type->m_maximum : kDefaultTextLimit);
        m_edit->setText(shown);
        m_edit->selectAll();
        PlaceEditor(m_edit, rect);
        m_edit->setFocus(Qt::MouseFocusReason);
        break;
    case kGridNumber: {
        m_spin->setFont(font);
        // Equal bounds, such as 0 and 0, mean that no range is set, and the whole int range is
        // allowed. Bounds given in reverse order are sorted for setRange.
        if (type->m_minimum != type->m_maximum) {
            m_spin->setRange(std::min(type->m_minimum, type->m_maximum), std::max(type->m_minimum, type->m_maximum));
            m_spin->Edit()->setMaxLength(DecimalDigits(type->m_maximum));
        } else {
            m_spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            m_spin->Edit()->setMaxLength(kDefaultTextLimit);
        }
        // The text goes straight into the line edit because a multi-value cell shows the
        // placeholder, which is not a number.
        m_spin->Edit()->setText(shown);
        ShowTextRefused(m_spin->Edit(), false);
        m_spin->selectAll();
        PlaceEditor(m_spin, rect);
        m_spin->setFocus(Qt::MouseFocusReason);
        // Shown, the box writes its own number: what the cell refused goes in after.
        if (const auto refused = m_refused.find({row, column}); refused != m_refused.end()) {
            m_spin->Edit()->setText(refused->second);
            // Must follow setText, whose textChanged signal would take the mark off again.
            ShowTextRefused(m_spin->Edit(), true);
            m_spin->selectAll();
        }
        break;
    }
    case kGridOption: {
        m_optionEdit->setFont(font);
        m_optionEdit->setText(shown);
        m_combo->setFont(NormalFont());
        // The one combo box serves every option cell, so the entries of the last cell go first.
        m_combo->clear();
        for (int i = 0; i < type->m_optionTexts.size(); ++i)
            m_combo->addItem(type->m_optionTexts[i],
                             size_t(i) < type->m_optionData.size() ? QVariant(type->m_optionData[size_t(i)]) : QVariant());
        // The placeholder of a multi-value cell matches no option unless one bears the same text.
        // The index is then -1, which CommitOption takes as no choice, leaving the cell alone.
        m_combo->setCurrentIndex(m_combo->findText(shown, Qt::MatchExactly));
        int width = type->m_dropDownWidth;
        // Zero or less asks for measuring: if the widest option takes 90 pixels, the width becomes
        // 96. A positive width is used as given.
        if (width <= 0) {
            const QFontMetrics metrics(m_combo->font());
            for (const QString& text : type->m_optionTexts)
                width = std::max(width, metrics.horizontalAdvance(text));
            width += kDropDownExtra;
            const_cast<ItemType*>(type)->m_dropDownWidth = width;  // kept for later openings
        }
        m_button->setFixedWidth(rect.height());
        // The hidden combo box is still given a place, since its list opens from there. The list
        // is at least as wide as the cell's editor, wider when the options need it.
        m_combo->setGeometry(label.left(), label.top(), std::max(width, rect.right() - label.left() + 1), label.height());
        PlaceEditor(m_optionBox, rect);
        m_optionEdit->setFocus(Qt::MouseFocusReason);
        break;
    }
    case kGridDate:
    case kGridMonthDay:
    case kGridTime:
    case kGridHourMinute: {
        m_date->setFont(font);
        m_date->setCalendarPopup(kind == kGridDate || kind == kGridMonthDay);
        m_date->setDisplayFormat(QString::fromLatin1(DateFormat(kind)));
        // A time cell pins the picker's dates to its own day: a date cell takes them all back.
        m_date->setMinimumDateTime(kNoDate);
        m_date->clearMaximumDateTime();
        if (multiShown) {
            // Qt shows the special text whenever the value equals the minimum, so setting the date
            // to kNoDate makes the picker show the placeholder. CloseEditor recognises an
            // untouched picker by the same pair.
            m_date->setSpecialValueText(PlaceholderText());
            m_date->setDateTime(kNoDate);
        } else {
            // Without a special text CloseEditor counts whatever the picker holds as a date,
            // kNoDate included.
            m_date->setSpecialValueText(QString());
            const QDateTime value = GridValueAsDate(m_cells->CellValue(row, column));
            m_date->setDateTime(value.isValid() ? value : kZeroDate);
        }
        PlaceEditor(m_date, kind == kGridHourMinute ? rect.adjusted(0, 0, -1, -1) : rect);
        m_date->setFocus(Qt::MouseFocusReason);
        m_date->StartTyping();
        if (const auto refused = m_refused.find({row, column}); refused != m_refused.end())
            m_date->ShowRefusedText(refused->second);
        break;
    }
    default:
        // This kind has no editor, so the state goes back to "none open" and the cell is not
        // flagged as in edit.
        m_editKind = -1;
        return;
    }
    m_cells->SetCellInEdit(row, column, true);
}

// The null test lets this run before CreateEditors.
void ExListView::HideEditors()
{
    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_spin), m_optionBox,
                            static_cast<QWidget*>(m_combo), static_cast<QWidget*>(m_date)})
        if (editor != nullptr)
            editor->hide();
}

// Needs m_editKind still set, as it picks the test by it. Text and option cells refuse nothing
// here.
bool ExListView::EditorValueFits()
{
    switch (m_editKind) {
    case kGridNumber: {
        const bool fits = !EditorShowsRefusal();
        ShowTextRefused(m_spin->Edit(), !fits);
        return fits;
    }
    case kGridDate:
    case kGridMonthDay:
    case kGridTime:
    case kGridHourMinute:
        return m_date->TakeTypedValue();  // the picker shows its own refusal
    default:
        return true;
    }
}

// Gives the text as it stands, unparsed, so that a refused entry can be shown again at the next
// opening. Without an open edit the result is empty.
QString ExListView::EditorText() const
{
    switch (m_editKind) {
    case kGridText: return m_edit->text();
    case kGridNumber: return m_spin->Edit()->text();
    case kGridOption: return m_optionEdit->text();
    case kGridDate:
    case kGridMonthDay:
    case kGridTime:
    case kGridHourMinute: return m_date->ShownText();
    default: return QString();
    }
}

bool ExListView::EditorShowsRefusal() const
{
    switch (m_editKind) {
    case kGridNumber: {
        const QString text = m_spin->Edit()->text();
        const ItemType* type = m_cells->CellType(m_editRow, m_editColumn);
        // A placeholder left untouched is not a refused number; CommitNumber treats it as
        // unchanged.
        return type != nullptr && text != PlaceholderText() && !GridNumberFits(*type, text);
    }
    case kGridDate:
    case kGridMonthDay:
    case kGridTime:
    case kGridHourMinute: return m_date->ShowsRefusal();
    default: return false;
    }
}

void ExListView::DropRefusedCells()
{
    if (m_refused.empty())
        return;
    m_refused.clear();
    viewport()->update();
}

// Ends the edit and returns whether the value fitted; with nothing open, or when called again
// while closing, it returns true. The value is tested and the refused text read while m_editKind
// is still set, then the value is stored, the editor hidden and the focus settled, and GridEndEdit
// is sent last.
bool ExListView::CloseEditor()
{
    if (m_editKind < 0 || m_closing)
        return true;
    // The edit ends either way: a refused value stays with its cell, not in the editor.
    const bool fits = EditorValueFits();
    m_closing = true;  // hiding moves the focus, which would close again
    const int row = m_editRow;
    const int column = m_editColumn;
    const int kind = m_editKind;
    if (fits)
        m_refused.erase({row, column});
    else
        m_refused[{row, column}] = EditorText();
    // From here on OpenEditor and the step and option handlers see no open edit; the switch below
    // uses the copy in kind.
    m_editKind = -1;
    const QString placeholder = PlaceholderText();
    bool stored = false;
    // A refused value takes the empty case, so nothing is stored, but the hiding and focus steps
    // below still run.
    switch (fits ? kind : -1) {
    case -1:
        break;
    case kGridText:
        stored = m_cells->CommitText(row, column, m_edit->text(), placeholder);
        break;
    case kGridNumber:
        stored = m_cells->CommitNumber(row, column, m_spin->Edit()->text(), placeholder);
        break;
    case kGridOption:
        stored = m_cells->CommitOption(row, column, m_combo->currentIndex());
        break;
    default: {
        m_date->interpretText();  // a last field still being typed counts, as on leaving the picker
        // False only when the picker was opened with the placeholder and still stands on kNoDate.
        const bool hasDate = m_date->dateTime() != kNoDate || m_date->specialValueText().isEmpty();
        stored = m_cells->CommitDate(row, column, m_date->dateTime(), hasDate);
        break;
    }
    }
    HideEditors();
    m_cells->SetCellInEdit(row, column, false);
    // The list takes the focus back only if it had it, nobody has it, or it is still within the
    // viewport. A click into a field elsewhere keeps its focus.
    if (hasFocus() || QApplication::focusWidget() == nullptr || IsInside(QApplication::focusWidget(), viewport()))
        setFocus(Qt::OtherFocusReason);
    // Cleared only after setFocus, which moves the focus as hiding does.
    m_closing = false;
    viewport()->update();
    // Sent when all edit state is reset, so a slot may open another edit.
    if (stored)
        emit GridEndEdit(row, column);
    return fits;
}

// Stores each step while the editor stays open, so the owner hears of it before the edit ends.
void ExListView::OnSpinStep()
{
    // The call comes through the event queue, and the edit may have ended in the meantime.
    if (m_editKind != kGridNumber)
        return;
    if (!m_cells->CommitNumber(m_editRow, m_editColumn, m_spin->Edit()->text(), PlaceholderText()))
        return;
    emit GridEndEdit(m_editRow, m_editColumn);
    // A step can change the mark both ways: stepping back to the original value may return the
    // font to normal.
    m_spin->setFont(m_cells->CellModified(m_editRow, m_editColumn) ? BoldFont() : NormalFont());
    viewport()->update();
}

void ExListView::OnOptionChosen(int index)
{
    if (m_editKind != kGridOption)
        return;
    // No choice leaves a multi-value cell as it is; only the focus goes back to the field.
    if (index < 0 && m_cells->CellMultiValue(m_editRow, m_editColumn)) {
        m_optionEdit->setFocus();
        return;
    }
    if (!m_cells->CommitOption(m_editRow, m_editColumn, index))
        return;
    emit GridEndEdit(m_editRow, m_editColumn);
    m_optionEdit->setText(m_combo->itemText(index));
    m_optionEdit->setFont(m_cells->CellModified(m_editRow, m_editColumn) ? BoldFont() : NormalFont());
    m_optionEdit->setFocus();
    viewport()->update();
}

bool ExListView::FocusStaysInEditor(QWidget* next) const
{
    // No focus widget, as when another application is activated, counts as leaving the editor.
    if (next == nullptr)
        return false;
    // The drop-down list, the date calendar and the "..." button belong to the open editor.
    QWidget* editor = OpenEditor();
    return (editor != nullptr && IsInside(next, editor)) || (m_combo != nullptr && IsInside(next, m_combo));
}

// Judges by the widget that has the focus now, so it must run after the focus has moved.
void ExListView::EditorLeft()
{
    if (m_editKind >= 0 && !FocusStaysInEditor(QApplication::focusWidget()))
        CloseEditor();
}
