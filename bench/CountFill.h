#pragma once

// A generated month for the count benchmarks, in the system database of the current program
// folder: one controller, a two-segment day rule planned on every day, and four reader punches a
// day for every employee.

#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRowsPerInsert = 10;

// Inserts rows of `columns` values, many to a statement.
class BulkInsert {
public:
    BulkInsert(CDataBase& db, QString head, int columns) : m_db(db), m_head(std::move(head)), m_columns(columns) {}
    ~BulkInsert() { Flush(); }
    void Add(const QVariantList& row)
    {
        m_params << row;
        if (++m_rows == kRowsPerInsert)
            Flush();
    }
    void Flush()
    {
        if (m_rows == 0)
            return;
        const QString one = QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(m_columns - 1));
        QStringList all;
        for (int i = 0; i < m_rows; ++i)
            all << one;
        if (m_db.Excute(m_head + all.join(QStringLiteral(", ")), m_params) < 0) {
            std::fprintf(stderr, "fill failed\n");
            std::exit(1);
        }
        m_params.clear();
        m_rows = 0;
    }

private:
    CDataBase& m_db;
    QString m_head;
    int m_columns;
    QVariantList m_params;
    int m_rows = 0;
};

void FillCountMonth(int employees, int days, const QDate& firstDay)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0) {
        std::fprintf(stderr, "cannot open the database\n");
        std::exit(1);
    }
    db.Excute(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153)"));
    db.Excute(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
    {
        BulkInsert people(db, QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES "), 2);
        for (int id = 0; id < employees; ++id)
            people.Add({id, QStringLiteral("Employee %1").arg(id)});
    }
    {
        QStringList columns;
        for (int d = 1; d <= 31; ++d)
            columns << QStringLiteral("D%1").arg(d);
        BulkInsert plans(db, QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) VALUES ").arg(columns.join(u',')),
                         33);
        for (int id = 0; id < employees; ++id)
            for (QDate month = firstDay; month <= firstDay.addDays(days - 1); month = month.addMonths(1)) {
                QVariantList row{id, DbDateText(month)};
                for (int d = 0; d < 31; ++d)
                    row << 1;
                plans.Add(row);
            }
    }
    {
        // In 08:5x, out 12:0x, in 13:5x, out 18:0x, the minutes spread by employee.
        BulkInsert events(db, QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) VALUES "), 5);
        const QTime times[] = {QTime(8, 50), QTime(12, 0), QTime(13, 50), QTime(18, 0)};
        for (int d = 0; d < days; ++d)  // in time order, as uploads store them
            for (int p = 0; p < 4; ++p)
                for (int id = 0; id < employees; ++id)
                    events.Add({0, id, 1, DbDateText(QDateTime(firstDay.addDays(d), times[p].addSecs(60 * (id % 10) + 7))), p});
    }
    if (db.TransCommit() < 0) {
        std::fprintf(stderr, "fill failed\n");
        std::exit(1);
    }
}

} // namespace
