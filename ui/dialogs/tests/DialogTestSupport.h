#pragma once

#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/tests/DataBaseTestSupport.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "ui/UiServices.h"
#include "ui/dialogs/DlgMessage.h"

#include <gtest/gtest.h>

// A program folder of its own (so a fresh system database), the built English texts, an
// in-memory profile and nobody logged in; everything is put back afterwards.
class DialogTest : public TempProgramFolder {
protected:
    void SetUp() override
    {
        if (g_language.GetCurrentLanguage() < 0) {
            const QString previous = ProgramFolder();
            SetProgramFolder(TestProgramDir() + QStringLiteral("/"));
            const int loaded = g_language.Initialize();
            SetProgramFolder(previous);
            ASSERT_EQ(loaded, 1);
        }
        TempProgramFolder::SetUp();
        SetUiProfile(&m_profile);
        m_savedUser = g_user;
        g_user = CUser();
        m_savedExpert = GetVersionControl()->m_bExpertMode;
        ASSERT_EQ(Open(m_db), 0);
    }
    void TearDown() override
    {
        m_db.Close();
        g_user = m_savedUser;
        GetVersionControl()->m_bExpertMode = m_savedExpert;
        SetUiProfile(nullptr);
        TempProgramFolder::TearDown();
    }

    static int Open(CDataBase& db) { return OpenSystem(db); }

    // Runs a statement on the test's connection and expects it to work.
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_GE(m_db.Excute(sql, params), 0) << sql.toStdString();
    }
    // The first column of the first row of a query (an invalid QVariant when there is none).
    // The result is read to its end, so that the connection keeps no read snapshot that other
    // connections' commits would make too old for its own next write.
    QVariant Scalar(const QString& sql, const QVariantList& params = {})
    {
        if (m_db.Query(sql, params, 0, 1) < 0 || !m_db.HasData())
            return {};
        const QVariant value = m_db.GetField(0);
        while (m_db.HasData())
            m_db.MoveNext();
        return value;
    }
    int Count(const QString& table, const QString& where = QString(), const QVariantList& params = {})
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : " WHERE " + where),
                      params)
            .toInt();
    }
    QString LastLogText()
    {
        return Scalar(QStringLiteral("SELECT LogContent FROM Log ORDER BY rowid DESC LIMIT 1")).toString();
    }
    void AddUser(int id, const QString& name, const QString& credential, const QString& acRight = QString(20, u'0'))
    {
        Exec(QStringLiteral("INSERT INTO \"User\" (UserID, UserName, UserPassword, AcRight) VALUES (?, ?, ?, ?)"),
             {id, name, credential.isNull() ? QString("") : credential, acRight});  // a null text would be NULL
    }
    // The legacy stored form of a password, keyed by the operator's name.
    static QString Legacy(const QString& password, const QString& name)
    {
        QString text = password;
        CUser::PasswordEncode(text, name);
        return text;
    }

    CMemoryProfile m_profile;
    CDataBase m_db;

private:
    CUser m_savedUser;
    int m_savedExpert = 1;
};
