#pragma once

// Pixel widths that the code gives columns, trees and labels were made for another font: each is
// a least width, widened to what its usual content needs in the widget's own font (the title,
// a full date-time, the longest label). One rule, used wherever such a width is applied.

#include "core/HarbixApi.h"

#include <QString>
#include <QStringList>

class QAbstractItemView;
class QFontMetrics;
class QHeaderView;
class QModelIndex;
class QTreeView;
class QWidget;

// The larger of the given width and the widest text plus padding.
HARBIX_API int FitWidth(int givenWidth, const QFontMetrics& metrics, const QStringList& texts, int padding = 0);

// A date and time as wide as the lists show one, for columns that hold date-times.
HARBIX_API QString DateTimeSample();

// What a section of the header needs to show the title whole, sort indicator included.
HARBIX_API int HeaderTitleWidth(const QHeaderView* header, const QString& title);
// What a cell of the view needs to show the text whole.
HARBIX_API int CellTextWidth(const QAbstractItemView* view, const QString& text);

// The width of a column of a table or tree view: the given width, widened to the column's title
// and to cells holding any of the samples. A width of 0 (a hidden column) stays 0.
HARBIX_API int FitColumnWidth(const QAbstractItemView* view, const QString& title, int givenWidth,
                              const QStringList& samples = {});
// Sets the fitted width of a column whose title the view's model already has.
HARBIX_API void SetFittedColumnWidth(QAbstractItemView* view, int column, int givenWidth, const QStringList& samples = {});

// Widens a column, never narrowing it, so that a cell holding the text shows it whole; a column
// grows no wider than maxWidth this way, and a hidden column (width 0) stays hidden.
inline constexpr int kGrownColumnLimit = 320;
HARBIX_API void WidenColumnToText(QAbstractItemView* view, int column, const QString& text,
                                  int maxWidth = kGrownColumnLimit);

// The width a window needs for its title to show whole in the title bar, beside the window's
// icon and buttons.
HARBIX_API int WindowTitleWidth(const QWidget* window);

// The width the first column of a tree needs to show an item whole: indentation, check box, icon
// and text.
HARBIX_API int TreeItemWidth(const QTreeView* tree, const QModelIndex& index);
// The width the first column of a tree needs to show every item whole (expanded or not):
// indentation, icon and text.
HARBIX_API int TreeItemsWidth(const QTreeView* tree);
