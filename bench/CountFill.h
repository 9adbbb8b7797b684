#pragma once

// A generated month for the count benchmarks, in the system database of the current program
// folder: one controller, a two-segment day rule planned on every day, and four reader punches a
// day for every employee. The rows are made by the database itself, a counting query per table and
// punch time, instead of statement by statement.

#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// "INSERT INTO <rest>" fed by the numbers 0 .. count - 1 as i.
void InsertNumbered(CDataBase& db, int count, const QString& rest, const QVariantList& params = {})
{
    const QString sql =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) INSERT INTO %2")
            .arg(count)
            .arg(rest);
    if (db.Excute(sql, params) < 0) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(rest));
        std::exit(1);
    }
}

void FillCountMonth(int employees, int days, const QDate& firstDay)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0) {
        std::fprintf(stderr, "cannot open the database\n");
        std::exit(1);
    }
    db.Excute(QStringLiteral("PRAGMA cache_size = -262144"));  // the indexes of the punches stay in memory
    db.Excute(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153)"));
    db.Excute(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
    InsertNumbered(db, employees, QStringLiteral("Employee (EmployeeID, EmployeeName) SELECT i, 'Employee ' || i FROM n"));
    QStringList columns;
    for (int d = 1; d <= 31; ++d)
        columns << QStringLiteral("D%1").arg(d);
    for (QDate month = firstDay; month <= firstDay.addDays(days - 1); month = month.addMonths(1))
        InsertNumbered(db, employees,
                       QStringLiteral("AttShift (EmployeeID, SessionDate, %1) SELECT i, ?%2 FROM n")
                           .arg(columns.join(u','), QStringLiteral(", 1").repeated(31)),
                       {DbDateText(month)});
    // In 08:5x, out 12:0x, in 13:5x, out 18:0x, the minutes spread by employee; in time order, as
    // uploads store them.
    const QTime times[] = {QTime(8, 50), QTime(12, 0), QTime(13, 50), QTime(18, 0)};
    for (int d = 0; d < days; ++d)
        for (int p = 0; p < 4; ++p)
            InsertNumbered(db, employees,
                           QStringLiteral("EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) "
                                          "SELECT 0, i, 1, printf('%s %02d:%02d:07', ?, ?, ? + i % 10), ? FROM n"),
                           {firstDay.addDays(d).toString(Qt::ISODate), times[p].hour(), times[p].minute(), p});
    if (db.TransCommit() < 0) {
        std::fprintf(stderr, "fill failed\n");
        std::exit(1);
    }
}

} // namespace
