/*
 * Widths here start from a pixel value given in code and are raised to what the widget's own font,
 * style or item delegate reports for real content. For columns, FitColumnWidth takes the largest
 * of the given width, the header title's need and each sample cell's need, and
 * SetFittedColumnWidth applies that to the header. WidenColumnToText works later, on a column
 * already laid out, and grows it up to a limit. The tree functions instead ask the delegate for an
 * item's size and add its indentation. Apart from the two that resize sections, the functions only
 * compute and keep no state between calls.
 */
#include "ui/TextFit.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kGridListTextMargins = 8;
// The icon, the buttons and the margins of a title bar beside its text.
constexpr int kTitleBarAllowance = 110;

// The base view class has no header accessor, so the concrete type decides. A null view fails both
// casts and gives nullptr, as does a view that is neither table nor tree.
QHeaderView* HeaderOf(const QAbstractItemView* view)
{
    if (auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->header();
    return nullptr;
}

} // namespace

int FitWidth(int givenWidth, const QFontMetrics& metrics, const QStringList& texts, int padding)
{
    int width = givenWidth;
    // Padding counts only beside a text, so an empty string cannot widen the result. With 80
    // given, a text 90 wide and padding 12, the width becomes 102.
    for (const QString& text : texts)
        if (!text.isEmpty())
            width = std::max(width, metrics.horizontalAdvance(text) + padding);
    return width;
}

QString DateTimeSample()
{
    // Digits are equally wide in the fonts in use; 0 is among the widest where they are not.
    return QStringLiteral("2000-00-00 00:00:00");
}

int HeaderTitleWidth(const QHeaderView* header, const QString& title)
{
    if (!header || title.isEmpty())
        return 0;
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = title;
    if (header->isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    // The style adds its own margins and, when the option asks for one, room for the sort arrow,
    // so the result follows the active style and not a fixed allowance.
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

int CellTextWidth(const QAbstractItemView* view, const QString& text)
{
    // The item delegates keep a focus-frame margin and one pixel on each side of the text, which
    // they lay out in fractional pixels; the framework's grid lists keep 8 pixels in all.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Rounding up and adding a pixel keeps a fractional advance from being cut: 50.2 becomes 52.
    // With a style margin of 2, the sides need 2 * 3 = 6, the floor of 8 wins, and the cell needs
    // 60.
    const int textWidth = int(std::ceil(QFontMetricsF(view->font()).horizontalAdvance(text))) + 1;
    return textWidth + std::max(2 * margin, kGridListTextMargins);
}

int FitColumnWidth(const QAbstractItemView* view, const QString& title, int givenWidth, const QStringList& samples)
{
    // A width of 0 or less goes back unchanged before anything is measured, otherwise the title
    // would make a hidden column visible.
    if (givenWidth <= 0 || !view)
        return givenWidth;
    int width = std::max(givenWidth, HeaderTitleWidth(HeaderOf(view), title));
    for (const QString& sample : samples)
        width = std::max(width, CellTextWidth(view, sample));
    return width;
}

void SetFittedColumnWidth(QAbstractItemView* view, int column, int givenWidth, const QStringList& samples)
{
    QHeaderView* header = HeaderOf(view);
    if (!header)
        return;
    // Without a model the title is empty and adds nothing, leaving the given width and the samples
    // to decide.
    const QString title = header->model() ? header->model()->headerData(column, header->orientation()).toString() : QString();
    header->resizeSection(column, FitColumnWidth(view, title, givenWidth, samples));
}

void WidenColumnToText(QAbstractItemView* view, int column, const QString& text, int maxWidth)
{
    QHeaderView* header = HeaderOf(view);
    if (!header || text.isEmpty() || header->isSectionHidden(column) || header->sectionSize(column) <= 0)
        return;
    // The limit caps the growth, not the column: one already 400 wide stays at 400 when the text
    // needs 500 and maxWidth is 320, because 320 is not larger than its present size.
    const int needed = std::min(CellTextWidth(view, text), maxWidth);
    if (needed > header->sectionSize(column))
        header->resizeSection(column, needed);
}

int WindowTitleWidth(const QWidget* window)
{
    if (!window || window->windowTitle().isEmpty())
        return 0;
    // Window managers draw titles in a bold face of about the program's size.
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarAllowance;
}

namespace {

QStyleOptionViewItem TreeItemOption(const QTreeView* tree)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    // A view without an icon size of its own reports an invalid one, so the style's small icon
    // size stands in.
    option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(icon, icon);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    return option;
}

int ItemWidth(const QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index, int depth)
{
    return depth * tree->indentation() + tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
}

} // namespace

int TreeItemWidth(const QTreeView* tree, const QModelIndex& index)
{
    if (!tree || !index.isValid())
        return 0;
    // A decorated root puts the expander before top-level items and so costs them one indentation
    // step. Each ancestor adds another: a grandchild of a top-level item gets depth 3, or 60
    // pixels at an indentation of 20.
    int depth = tree->rootIsDecorated() ? 1 : 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++depth;
    return ItemWidth(tree, TreeItemOption(tree), index, depth);
}

int TreeItemsWidth(const QTreeView* tree)
{
    const QAbstractItemModel* model = tree ? tree->model() : nullptr;
    if (!model)
        return 0;
    const QStyleOptionViewItem option = TreeItemOption(tree);
    int widest = 0;
    // Each entry pairs a parent with the depth of its children, not its own. The explicit stack
    // replaces recursion, and the visiting order does not matter because only the maximum is kept.
    std::vector<std::pair<QModelIndex, int>> pending{{QModelIndex(), tree->rootIsDecorated() ? 1 : 0}};
    while (!pending.empty()) {
        // The entry is copied out, since popping it and pushing children would leave a reference
        // into the vector dangling.
        const auto [parent, depth] = pending.back();
        pending.pop_back();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            widest = std::max(widest, ItemWidth(tree, option, index, depth));
            pending.push_back({index, depth + 1});
        }
    }
    return widest;
}
