/*
 * Base fixture for attendance tests that need a database, with helpers to run SQL, read one number
 * and add employees.
 */
#pragma once

#include "attendance/engine/GlobalRegular.h"
#include "core/tests/DataBaseTestSupport.h"

#include <QVariantList>
#include <initializer_list>

// A fresh system database per test and a global rule cache that starts unloaded.
class AtDatabaseTest : public TempProgramFolder {
protected:
    void SetUp() override
    {
        TempProgramFolder::SetUp();
        // The cache is shared by the whole process, so a rule loaded in one test would otherwise
        // show up in the next.
        GlobalRegularCache::Instance().Reset();
        ASSERT_EQ(OpenSystem(db), 0);
    }
    void TearDown() override
    {
        db.Close();
        GlobalRegularCache::Instance().Reset();
        TempProgramFolder::TearDown();
    }

    // A failed assertion here leaves only this helper; the calling test goes on.
    void Run(const QString& sql, const QVariantList& params = {}) { ASSERT_GE(db.Excute(sql, params), 0) << sql.toStdString(); }

    int Count(const QString& sql, const QVariantList& params = {})
    {
        EXPECT_GE(db.Query(sql, params), 0) << sql.toStdString();
        // No row gives -1, which keeps it apart from a count of 0.
        return db.HasData() ? db.GetField(0).toInt() : -1;
    }

    void AddEmployees(std::initializer_list<int> ids, int departmentId = -1)
    {
        for (int id : ids)
            Run(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) VALUES (?, ?, ?, ?)"),
                {id, QStringLiteral("Employee %1").arg(id), QStringLiteral("E%1").arg(id),
                 departmentId < 0 ? QVariant() : QVariant(departmentId)});
    }

    CDataBase db;
};
