#pragma once

#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A program folder of its own for each test, so that every test gets a fresh system database.
class TempProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = ProgramFolder();
        SetProgramFolder(m_dir.path());
    }
    void TearDown() override { SetProgramFolder(m_previous); }

    QString Path(const QString& relative) const { return m_dir.filePath(relative); }

    static int OpenSystem(CDataBase& db) { return db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
