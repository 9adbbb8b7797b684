#include "ui/grid/ExListCtrl.h"

#include "core/Language.h"
#include "ui/TextFit.h"
#include "ui/panes/WorkerSlot.h"
#include "ui/propgrid/InplaceControls.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace {

constexpr int kEditInset = 4;             // the editor starts this far right of the cell edge
constexpr int kDropDownExtra = 6;         // added to the widest option text
constexpr int kTextPadding = 6;           // cell text from the cell's left edge
constexpr int kTruncateSlack = 12;        // a text wider than the cell less this is cut
constexpr int kTruncateSlackFirst = 8;    // ... in the first column
constexpr int kTipMargin = 7;             // text margin of the tip over a cell (1 pixel left of it)
constexpr int kTipMarginFirst = 8;        // ... over the first column
constexpr int kDefaultTextLimit = 32767;

// Values taken as "no date" by the date editor of a multi-value cell.
const QDateTime kNoDate(QDate(1752, 9, 14), QTime(0, 0));
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

const char* DateFormat(int kind)
{
    switch (kind) {
    case kGridDate: return "yyyy-MM-dd";
    case kGridMonthDay: return "MM-dd";
    case kGridTime: return "HH:mm:ss";
    default: return "HH:mm";
    }
}

bool IsInside(const QWidget* widget, const QWidget* container)
{
    for (; widget != nullptr; widget = widget->parentWidget())
        if (widget == container)
            return true;
    return false;
}

} // namespace

// The texts of a report list: column titles and rows of cell texts.
class ListTextModel : public QAbstractTableModel {
public:
    explicit ListTextModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_titles.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        return Text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
            return m_titles[section];
        return {};
    }

    QString Text(int row, int column) const
    {
        if (row < 0 || row >= int(m_rows.size()) || column < 0)
            return {};
        return m_rows[size_t(row)].cells.value(column);
    }
    bool SetText(int row, int column, const QString& text)
    {
        if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_titles.size())
            return false;
        QStringList& cells = m_rows[size_t(row)].cells;
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = text;
        emit dataChanged(index(row, column), index(row, column));
        return true;
    }
    int InsertColumn(int column, const QString& title)
    {
        column = std::clamp(column, 0, int(m_titles.size()));
        beginInsertColumns({}, column, column);
        m_titles.insert(column, title);
        for (Row& r : m_rows)
            if (r.cells.size() >= column)
                r.cells.insert(column, QString());
        endInsertColumns();
        return column;
    }
    bool DeleteColumn(int column)
    {
        if (column < 0 || column >= m_titles.size())
            return false;
        beginRemoveColumns({}, column, column);
        m_titles.removeAt(column);
        for (Row& r : m_rows)
            if (r.cells.size() > column)
                r.cells.removeAt(column);
        endRemoveColumns();
        return true;
    }
    int InsertRow(int row, const QString& text)
    {
        row = std::clamp(row, 0, int(m_rows.size()));
        beginInsertRows({}, row, row);
        m_rows.insert(m_rows.begin() + row, Row{QStringList{text}, 0});
        endInsertRows();
        return row;
    }
    bool DeleteRow(int row)
    {
        if (row < 0 || row >= int(m_rows.size()))
            return false;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        return true;
    }
    void Clear()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    // Sorts the rows; selection and current row move with their rows.
    void Sort(int column, const std::function<bool(const QString&, const QString&)>& before)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return before(m_rows[size_t(a)].cells.value(column), m_rows[size_t(b)].cells.value(column));
        });
        std::vector<Row> sorted;
        sorted.reserve(m_rows.size());
        std::vector<int> newRow(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            newRow[size_t(order[i])] = int(i);
            sorted.push_back(std::move(m_rows[size_t(order[i])]));
        }
        m_rows = std::move(sorted);
        const QModelIndexList oldIndexes = persistentIndexList();
        QModelIndexList newIndexes;
        newIndexes.reserve(oldIndexes.size());
        for (const QModelIndex& old : oldIndexes)
            newIndexes.append(index(newRow[size_t(old.row())], old.column()));
        changePersistentIndexList(oldIndexes, newIndexes);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    QString Title(int column) const { return m_titles.value(column); }
    bool SetData(int row, uint64_t data)
    {
        if (row < 0 || row >= int(m_rows.size()))
            return false;
        m_rows[size_t(row)].data = data;
        return true;
    }
    uint64_t Data(int row) const { return row < 0 || row >= int(m_rows.size()) ? 0 : m_rows[size_t(row)].data; }

private:
    struct Row {
        QStringList cells;
        uint64_t data = 0;  // the caller's value kept with the row
    };
    QStringList m_titles;
    std::vector<Row> m_rows;
};

// The number editor: digits only, spin steps reported at once.
class GridSpinBox : public QSpinBox {
public:
    explicit GridSpinBox(QWidget* parent) : QSpinBox(parent) {}
    std::function<void()> m_onStep;
    QLineEdit* Edit() const { return lineEdit(); }

protected:
    // The typed number is taken as it stands and clamped on commit, so any digits are accepted.
    QValidator::State validate(QString& text, int&) const override
    {
        static const QRegularExpression digits(QStringLiteral("^\\s*-?\\d*\\s*$"));
        return digits.match(text).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
    }
    int valueFromText(const QString& text) const override
    {
        return std::clamp(LeadingInt32(text), minimum(), maximum());
    }
    void fixup(QString&) const override {}
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        if (m_onStep)
            QMetaObject::invokeMethod(this, m_onStep, Qt::QueuedConnection);  // after the text is updated
    }
};

// Paints the cells: colours by the cell's state in grid mode, own grid lines in both modes.
class GridCellDelegate : public QStyledItemDelegate {
public:
    GridCellDelegate(ExListView& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        const QPalette& pal = m_list.palette();
        const bool windowEnabled = m_list.isEnabled();
        const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);
        const QRect rect = option.rect;
        QColor background = windowEnabled ? pal.color(QPalette::Base) : pal.color(QPalette::Button);
        QColor text = windowEnabled ? pal.color(QPalette::Text) : grey;
        QFont font = m_list.NormalFont();
        GridCells& cells = *m_list.m_cells;
        const bool grid = cells.IsGridMode();

        if (grid && windowEnabled) {
            const bool multiShown = cells.CellMultiValue(row, column) && !cells.CellModified(row, column);
            if (column == 0) {
                background = pal.color(QPalette::Button);
                text = cells.CellEnabled(row, 0) ? pal.color(QPalette::Text) : grey;
            } else if (cells.CellEnabled(row, column)) {
                if (cells.LineKind(row, column) == kGridReadOnly || multiShown)
                    text = grey;
            } else {
                if (multiShown)
                    background = pal.color(QPalette::Button);
                text = grey;
            }
            if (cells.CellModified(row, column))
                font = m_list.BoldFont();
        } else if (grid) {
            background = pal.color(QPalette::Button);
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        painter->fillRect(rect, selected ? pal.color(QPalette::Highlight) : background);
        if (selected)
            text = pal.color(QPalette::HighlightedText);

        const QString label = index.data().toString();
        painter->setFont(font);
        painter->setPen(text);
        const QRect textRect = rect.adjusted(kTextPadding, 0, -2, 0);
        const QFontMetrics metrics(font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(label, Qt::ElideRight, textRect.width()));

        if (grid && column == 0) {
            painter->setPen(pal.color(QPalette::Light));
            painter->drawLine(rect.topLeft(), rect.topRight());
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
            painter->setPen(pal.color(QPalette::Shadow));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        } else {
            painter->setPen(pal.color(QPalette::Midlight));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        }
        painter->restore();
        if (grid)
            cells.SetCellTruncated(row, column,
                                   metrics.horizontalAdvance(label) >
                                       rect.width() - (column == 0 ? kTruncateSlackFirst : kTruncateSlack));
    }

private:
    ExListView& m_list;
};

// --- ExListView ---

ExListView::ExListView(QWidget* parent) : QTableView(parent)
{
    m_texts = new ListTextModel(this);
    setModel(m_texts);
    setItemDelegate(new GridCellDelegate(*this));
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->viewport()->installEventFilter(this);
    if (const QFont* font = g_language.GetFont())
        setFont(*font);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(NormalFont()).height() + 4);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ExListView::OnColumnClick);
}

ExListView::~ExListView() = default;

QFont ExListView::NormalFont() const
{
    const QFont* font = g_language.GetFont();
    return font != nullptr ? *font : this->font();
}

QFont ExListView::BoldFont() const
{
    if (const QFont* font = g_language.GetBoldFont())
        return *font;
    QFont bold = this->font();
    bold.setBold(true);
    return bold;
}

QString ExListView::PlaceholderText() const
{
    return LangText(0, 0, 6, QStringLiteral("Multi-Value"));
}

int ExListView::InsertColumn(int column, const QString& title, int width)
{
    const int at = m_texts->InsertColumn(column, title);
    setColumnWidth(at, FitColumnWidth(this, title, width));
    return at;
}

bool ExListView::DeleteColumn(int column)
{
    return m_texts->DeleteColumn(column);
}

int ExListView::InsertItem(int row, const QString& text)
{
    return m_texts->InsertRow(row, text);
}

bool ExListView::DeleteItem(int row)
{
    return m_texts->DeleteRow(row);
}

void ExListView::DeleteAllItems()
{
    m_texts->Clear();
}

bool ExListView::SetItemText(int row, int column, const QString& text)
{
    return m_texts->SetText(row, column, text);
}

QString ExListView::GetItemText(int row, int column) const
{
    return m_texts->Text(row, column);
}

int ExListView::GetItemCount() const
{
    return m_texts->rowCount();
}

int ExListView::GetColumnCount() const
{
    return m_texts->columnCount();
}

bool ExListView::SetItemData(int row, uint64_t data)
{
    return m_texts->SetData(row, data);
}

uint64_t ExListView::GetItemData(int row) const
{
    return m_texts->Data(row);
}

std::vector<int> ExListView::GetSelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ExListView::GetSelectedCount() const
{
    return int(selectionModel()->selectedRows().size());
}

int ExListView::GetFirstSelected() const
{
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool ExListView::SetItemSelected(int row, bool selected)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    const auto flags = (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                       | QItemSelectionModel::Rows;
    selectionModel()->select(m_texts->index(row, 0), flags);
    if (selected)
        selectionModel()->setCurrentIndex(m_texts->index(row, 0), QItemSelectionModel::NoUpdate);
    return true;
}

bool ExListView::EnsureVisible(int row)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    scrollTo(m_texts->index(row, 0), QAbstractItemView::EnsureVisible);
    return true;
}

QString ExListView::GetColumnTitle(int column) const
{
    return m_texts->Title(column);
}

void ExListView::CellTextChanged(int row, int column, const QString& text)
{
    SetItemText(row, column, text);
}

void ExListView::SetSort(bool enable, uint32_t numericColumns)
{
    m_sorting = enable;
    m_numeric = numericColumns;
}

void ExListView::OnColumnClick(int column)
{
    if (!m_sorting || IsGridMode())
        return;
    m_clickColumn = column;
    if (column < 0 || column >= 32)
        return;
    const bool numeric = IsDigitColumn(column);
    const bool ascending = GetDirection(column);
    m_texts->Sort(column, [&](const QString& a, const QString& b) {
        return CompareListTexts(a, b, numeric, ascending) < 0;
    });
    m_directions ^= 1u << column;
}

void ExListView::SortByColumn(int column, const std::function<int(const QString&, const QString&)>& compare)
{
    m_texts->Sort(column, [&](const QString& a, const QString& b) { return compare(a, b) < 0; });
}

bool ExListView::SetItemHeight(int height)
{
    if (height <= 0)
        return false;
    m_rowHeight = height;
    verticalHeader()->setDefaultSectionSize(height);
    return true;
}

void ExListView::EnterGridMode()
{
    SetItemHeight(QFontMetrics(NormalFont()).height() + 4);
    setSelectionMode(QAbstractItemView::NoSelection);  // a clicked row is never shown selected
    if (m_toolTip == nullptr)
        m_toolTip = new CInplaceToolTip(viewport());
    viewport()->setMouseTracking(true);  // the tip follows the mouse at once
    CreateEditors();
    viewport()->update();
}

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
    m_spin->setGroupSeparatorShown(false);
    m_spin->m_onStep = [this] { OnSpinStep(); };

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
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_optionEdit, 1);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { OnClickButton(); });
    m_combo = new QComboBox(parent);
    m_combo->setFocusPolicy(Qt::NoFocus);
    connect(m_combo, &QComboBox::activated, this, &ExListView::OnOptionChosen);

    m_date = new CInplaceDateTime(parent);

    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_spin), m_optionBox,
                            static_cast<QWidget*>(m_combo), static_cast<QWidget*>(m_date)}) {
        editor->hide();
        editor->installEventFilter(this);
        for (QLineEdit* inner : editor->findChildren<QLineEdit*>())
            inner->installEventFilter(this);
    }
}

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

void ExListView::SendContextHelp(QPoint viewportPoint, bool onHeader)
{
    const int column = onHeader ? horizontalHeader()->logicalIndexAt(viewportPoint) : columnAt(viewportPoint.x());
    const int item = onHeader ? -1 : rowAt(viewportPoint.y());
    emit ContextHelp(item, unsigned(column) | kHelpColumnBit);
}

void ExListView::mousePressEvent(QMouseEvent* event)
{
    HideToolTip();
    const QPoint point = event->position().toPoint();
    SendContextHelp(point, false);
    if (!IsGridMode()) {
        QTableView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);  // the selection stays as it is
        return;
    }
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        setCurrentIndex(QModelIndex());
        CloseEditor();
        setFocus(Qt::MouseFocusReason);
        return;
    }
    CloseEditor();
    m_editRow = index.row();
    m_editColumn = index.column();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    const ItemType* type = m_cells->CellType(m_editRow, m_editColumn);
    if (m_editColumn == 0 || type == nullptr || type->m_kind == kGridReadOnly ||
        !m_cells->CellEnabled(m_editRow, m_editColumn)) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    OpenEditorAt(m_editRow, m_editColumn);
}

void ExListView::PlaceEditor(QWidget* editor, const QRect& rect)
{
    editor->setGeometry(rect);
    editor->show();
    editor->raise();
}

void ExListView::OpenEditorAt(int row, int column)
{
    const ItemType* type = m_cells->CellType(row, column);
    if (type == nullptr)
        return;
    const int kind = type->m_kind;
    scrollTo(model()->index(row, column));
    const QRect label = visualRect(model()->index(row, column));
    const QRect rect = label.adjusted(kEditInset, 0, -1, -1);
    const bool modified = m_cells->CellModified(row, column);
    const bool multiShown = m_cells->CellMultiValue(row, column) && !modified;
    const QFont font = modified ? BoldFont() : NormalFont();
    const QString shown = multiShown ? PlaceholderText() : FormatGridValue(uint8_t(kind), m_cells->CellValue(row, column));

    m_editKind = kind;
    switch (kind) {
    case kGridText:
        m_edit->setFont(font);
        m_edit->setMaxLength(type->m_maximum > 0 ? type->m_maximum : kDefaultTextLimit);
        m_edit->setText(shown);
        m_edit->selectAll();
        PlaceEditor(m_edit, rect);
        m_edit->setFocus(Qt::MouseFocusReason);
        break;
    case kGridNumber: {
        m_spin->setFont(font);
        if (type->m_minimum != type->m_maximum) {
            m_spin->setRange(std::min(type->m_minimum, type->m_maximum), std::max(type->m_minimum, type->m_maximum));
            m_spin->Edit()->setMaxLength(DecimalDigits(type->m_maximum));
        } else {
            m_spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            m_spin->Edit()->setMaxLength(kDefaultTextLimit);
        }
        m_spin->Edit()->setText(shown);
        m_spin->selectAll();
        PlaceEditor(m_spin, rect);
        m_spin->setFocus(Qt::MouseFocusReason);
        break;
    }
    case kGridOption: {
        m_optionEdit->setFont(font);
        m_optionEdit->setText(shown);
        m_combo->setFont(NormalFont());
        m_combo->clear();
        for (int i = 0; i < type->m_optionTexts.size(); ++i)
            m_combo->addItem(type->m_optionTexts[i],
                             size_t(i) < type->m_optionData.size() ? QVariant(type->m_optionData[size_t(i)]) : QVariant());
        m_combo->setCurrentIndex(m_combo->findText(shown, Qt::MatchExactly));
        int width = type->m_dropDownWidth;
        if (width <= 0) {
            const QFontMetrics metrics(m_combo->font());
            for (const QString& text : type->m_optionTexts)
                width = std::max(width, metrics.horizontalAdvance(text));
            width += kDropDownExtra;
            const_cast<ItemType*>(type)->m_dropDownWidth = width;  // kept for later openings
        }
        m_button->setFixedWidth(rect.height());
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
        m_date->setMinimumDateTime(kNoDate);
        if (multiShown) {
            m_date->setSpecialValueText(PlaceholderText());
            m_date->setDateTime(kNoDate);
        } else {
            m_date->setSpecialValueText(QString());
            const QDateTime value = GridValueAsDate(m_cells->CellValue(row, column));
            m_date->setDateTime(value.isValid() ? value : kZeroDate);
        }
        PlaceEditor(m_date, kind == kGridHourMinute ? rect.adjusted(0, 0, -1, -1) : rect);
        m_date->setFocus(Qt::MouseFocusReason);
        m_date->StartTyping();
        break;
    }
    default:
        m_editKind = -1;
        return;
    }
    m_cells->SetCellInEdit(row, column, true);
}

void ExListView::HideEditors()
{
    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_spin), m_optionBox,
                            static_cast<QWidget*>(m_combo), static_cast<QWidget*>(m_date)})
        if (editor != nullptr)
            editor->hide();
}

void ExListView::CloseEditor()
{
    if (m_editKind < 0 || m_closing)
        return;
    m_closing = true;  // hiding moves the focus, which would close again
    const int row = m_editRow;
    const int column = m_editColumn;
    const int kind = m_editKind;
    m_editKind = -1;
    const QString placeholder = PlaceholderText();
    bool stored = false;
    switch (kind) {
    case kGridText:
        stored = m_cells->CommitText(row, column, m_edit->text(), placeholder);
        break;
    case kGridNumber:
        stored = m_cells->CommitNumber(row, column, m_spin->Edit()->text(), placeholder, true);
        break;
    case kGridOption:
        stored = m_cells->CommitOption(row, column, m_combo->currentIndex());
        break;
    default: {
        m_date->interpretText();  // a last field still being typed counts, as on leaving the picker
        const bool hasDate = m_date->dateTime() != kNoDate || m_date->specialValueText().isEmpty();
        stored = m_cells->CommitDate(row, column, m_date->dateTime(), hasDate);
        break;
    }
    }
    HideEditors();
    m_cells->SetCellInEdit(row, column, false);
    if (hasFocus() || QApplication::focusWidget() == nullptr || IsInside(QApplication::focusWidget(), viewport()))
        setFocus(Qt::OtherFocusReason);
    m_closing = false;
    viewport()->update();
    if (stored)
        emit GridEndEdit(row, column);
}

void ExListView::OnSpinStep()
{
    if (m_editKind != kGridNumber)
        return;
    if (!m_cells->CommitNumber(m_editRow, m_editColumn, m_spin->Edit()->text(), PlaceholderText(), false))
        return;
    emit GridEndEdit(m_editRow, m_editColumn);
    m_spin->setFont(m_cells->CellModified(m_editRow, m_editColumn) ? BoldFont() : NormalFont());
    viewport()->update();
}

void ExListView::OnOptionChosen(int index)
{
    if (m_editKind != kGridOption)
        return;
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
    if (next == nullptr)
        return false;
    // The drop-down list, the date calendar and the "..." button belong to the open editor.
    QWidget* editor = OpenEditor();
    return (editor != nullptr && IsInside(next, editor)) || (m_combo != nullptr && IsInside(next, m_combo));
}

void ExListView::EditorLeft()
{
    if (m_editKind >= 0 && !FocusStaysInEditor(QApplication::focusWidget()))
        CloseEditor();
}

bool ExListView::eventFilter(QObject* watched, QEvent* event)
{
    // The event type first: while the view is taken down, its header may already be half
    // destroyed and must not be asked for its viewport.
    if (event->type() == QEvent::MouseButtonPress && watched == horizontalHeader()->viewport()) {
        HideToolTip();
        SendContextHelp(static_cast<QMouseEvent*>(event)->position().toPoint(), true);
        CloseEditor();
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        HideToolTip();
    if (m_editKind >= 0 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CloseEditor();  // Enter commits; there is no key that cancels
            return true;
        }
    }
    if (m_editKind >= 0 && event->type() == QEvent::FocusOut && !m_closing)
        QTimer::singleShot(0, this, &ExListView::EditorLeft);  // once the focus has landed
    return QTableView::eventFilter(watched, event);
}

bool ExListView::viewportEvent(QEvent* event)
{
    if (m_toolTip != nullptr) {  // grid mode (the cells are not set yet while the list is built)
        switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // cut-off cells have the in-place tip instead
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                TrackToolTip(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::WindowBlocked:     // a modal window must get the mouse
        case QEvent::WindowDeactivate:
            HideToolTip();
            break;
        default:
            break;
        }
    }
    return QTableView::viewportEvent(event);
}

void ExListView::TrackToolTip(QPoint viewportPoint)
{
    if (m_toolTip->isVisible() && m_toolTip->geometry().contains(viewport()->mapToGlobal(viewportPoint)))
        return;
    const QModelIndex index = indexAt(viewportPoint);
    const int row = index.row();
    const int column = index.column();
    const bool inEdit = m_editKind >= 0 && row == m_editRow && column == m_editColumn;
    if (!index.isValid() || inEdit || !m_cells->CellTruncated(row, column)) {
        HideToolTip();
        return;
    }
    QRect cell = visualRect(index);
    if (column == 0)
        cell.setLeft(0);
    cell.adjust(-1, -1, 0, 0);
    const QFont font = m_cells->CellModified(row, column) ? BoldFont() : NormalFont();
    m_toolTip->SetTipFont(&font);
    m_toolTip->SetTextMargin(column == 0 ? kTipMarginFirst : kTipMargin);
    m_toolTip->Track(QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size()), GetItemText(row, column));
    // Moves off the cell come back here even while the mouse is over the tip or outside the list.
    if (QWidget::mouseGrabber() != viewport())
        viewport()->grabMouse();
}

void ExListView::HideToolTip()
{
    if (m_toolTip != nullptr)
        m_toolTip->Deactivate();
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void ExListView::wheelEvent(QWheelEvent* event)
{
    HideToolTip();
    CloseEditor();
    setFocus(Qt::MouseFocusReason);
    QTableView::wheelEvent(event);
}

void ExListView::keyPressEvent(QKeyEvent* event)
{
    HideToolTip();
    QTableView::keyPressEvent(event);
}

void ExListView::hideEvent(QHideEvent* event)
{
    HideToolTip();
    QTableView::hideEvent(event);
}

// --- CExListCtrl ---

CExListCtrl::CExListCtrl(QWidget* parent) : ExListView(parent)
{
    SetCells(m_model);
    m_model.m_textSink = [this](int row, int column, const QString& text) { CellTextChanged(row, column, text); };
}

void CExListCtrl::SetGridType(GridType& grid)
{
    m_model.m_placeholder = PlaceholderText();
    m_model.SetGridType(grid);
    EnterGridMode();
}

void CExListCtrl::Repaint()
{
    viewport()->update();
}

// --- CExListCtrlBig ---

CExListCtrlBig::CExListCtrlBig(QWidget* parent) : ExListView(parent)
{
    SetCells(m_model);
    m_model.m_textSink = [this](int row, int column, const QString& text) { CellTextChanged(row, column, text); };
}

void CExListCtrlBig::SetGridType(GridTypeBig& grid)
{
    m_model.m_placeholder = PlaceholderText();
    m_model.SetGridType(grid);
    EnterGridMode();
}

void CExListCtrlBig::SendSetGridType(GridTypeBig& grid)
{
    if (QThread::currentThread() == thread()) {
        SetGridType(grid);
        return;
    }
    // The record belongs to the sending thread and is emptied by the call: wait for it.
    RunOnUiThread(this, [this, &grid] { SetGridType(grid); });
}

void CExListCtrlBig::Repaint()
{
    viewport()->update();
}

#include "moc_ExListCtrl.cpp"
