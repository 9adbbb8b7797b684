#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class CDockQueryResult;

// What the printout reads of a list: its title, its columns in display order and its cells.
class PrintList {
public:
    struct Column {
        int index = 0;       // the column's index in the list (for Cell)
        QString title;
        bool hidden = false;
        int screenWidth = 0; // pixels
    };
    virtual ~PrintList() = default;
    virtual QString Title() const = 0;
    virtual QList<Column> Columns() const = 0;
    virtual int RowCount() const = 0;
    virtual QString Cell(int row, int column) const = 0;
};

// A query-result pane as a print list. The pane writes its column state back into its query
// description first (SaveColumnInfo), so hidden flags, widths and order are current. A pane that
// is gone leaves an empty list.
class QueryResultPrintList : public PrintList {
public:
    explicit QueryResultPrintList(CDockQueryResult& pane);
    QString Title() const override;
    QList<Column> Columns() const override;
    int RowCount() const override;
    QString Cell(int row, int column) const override;

private:
    QPointer<CDockQueryResult> m_pane;
};
