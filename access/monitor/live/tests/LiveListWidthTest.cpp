// The live event and alarm lists at their first size: titles, a full date-time and the names a
// record brings show whole in the list's own font.
#include "access/monitor/live/DockLiveLists.h"

#include "ui/TextFit.h"

#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Cells and titles of the visible columns that the view would have to cut.
QStringList CutTexts(QTableView& view)
{
    QStringList cut;
    QHeaderView* header = view.horizontalHeader();
    // Hidden columns are left out because Qt reports their width as 0, so every title or value in
    // them would count as cut.
    for (int c = 0; c < view.model()->columnCount(); ++c) {
        if (view.isColumnHidden(c))
            continue;
        // The style takes its own margins off the section, so the title is held against the label
        // rectangle and not the full column width. A title exactly as wide as the label still
        // counts as whole.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = view.model()->headerData(c, Qt::Horizontal).toString();
        option.rect = QRect(0, 0, view.columnWidth(c), header->height());
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        if (header->fontMetrics().horizontalAdvance(option.text) > label.width())
            cut << option.text;
        QStyleOptionViewItem cell;
        cell.initFrom(&view);
        // initFrom() fills in the font metrics but not the item's font, which the delegate
        // measures with; without this line the widths could come from another font than the
        // list's.
        cell.font = view.font();
        for (int r = 0; r < view.model()->rowCount(); ++r) {
            const QModelIndex index = view.model()->index(r, c);
            // The size hint includes the cell's margins, so a text that only just fits without
            // them is reported too.
            if (view.itemDelegateForIndex(index)->sizeHint(cell, index).width() > view.columnWidth(c))
                cut << index.data().toString();
        }
    }
    return cut;
}

} // namespace

TEST(LiveListWidths, TitlesDateTimesAndNamesShowWhole)
{
    CAcDockEventList events;
    // Type, card, name, code, time, controller, door, reader, snapshot.
    events.AddRow({QStringLiteral("Valid Card"), QStringLiteral("00012345678"), QStringLiteral("Annabelle Rosenkranz"),
                   QStringLiteral("E-000417"), QStringLiteral("2026-12-15 16:18:58"), QStringLiteral("Warehouse North 2"),
                   QStringLiteral("Loading Bay Door"), QStringLiteral("Entry Reader"), QString()},
                  GrantedRowColour());
    // Measured after the row is in, since a column may widen for its record. The second call runs
    // only on failure, to name the cut texts.
    EXPECT_TRUE(CutTexts(events.View()).isEmpty()) << CutTexts(events.View()).join(u',').toStdString();

    CAcDockAlarmList alarms;
    alarms.AddRow({QStringLiteral("Door Held Open"), QStringLiteral("2026-12-15 16:18:58"),
                   QStringLiteral("Warehouse North 2"), QStringLiteral("Loading Bay Door")},
                  RefusedRowColour());
    EXPECT_TRUE(CutTexts(alarms.View()).isEmpty()) << CutTexts(alarms.View()).join(u',').toStdString();
}

TEST(LiveListWidths, AColumnGrowsToItsRecordsOnlyUpToABound)
{
    CAcDockEventList events;
    QTableView& view = events.View();
    // The width before any row is the baseline for both checks, so the short name has to be added
    // before the long one.
    const int nameWidth = view.columnWidth(EventColumn::kName);
    // The name is the third value of a row, hence the two empty strings before it.
    events.AddRow({QString(), QString(), QStringLiteral("Al")}, GrantedRowColour());
    EXPECT_EQ(view.columnWidth(EventColumn::kName), nameWidth) << "a short name keeps the width";
    events.AddRow({QString(), QString(), QString(400, u'W')}, GrantedRowColour());
    EXPECT_GT(view.columnWidth(EventColumn::kName), nameWidth);
    EXPECT_LE(view.columnWidth(EventColumn::kName), kGrownColumnLimit) << "an endless text does not push the others away";
    EXPECT_TRUE(view.isColumnHidden(EventColumn::kPhoto)) << "hidden columns stay hidden";
}
