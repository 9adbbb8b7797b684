#pragma once

// An attendance site in a test workspace: the attendance panes, an operator, a fixed today and
// the system database of the test's program folder.

#include "attendance/engine/GlobalRegular.h"
#include "attendance/ui/AtPanes.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/SystemAttendance.h"

#include "access/shell/tests/SiteTestSupport.h"

#include "access/personnel/frame/RecordPaneBase.h"
#include "core/db/DataBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

class AtSiteTest : public sitetest::WorkspaceTest<CSystemAttendance> {
protected:
    explicit AtSiteTest(QDate today) : m_today(today) {}

    void SetUp() override
    {
        sitetest::WorkspaceTest<CSystemAttendance>::SetUp();
        GlobalRegularCache::Instance().Reset();
        m_savedUser = g_user;
        g_user.m_nUserID = 1;
        InstallAtPaneMaker();
        SetAtToday([today = m_today] { return today; });
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    }
    void TearDown() override
    {
        db.Close();
        SetAtToday({});
        g_user = m_savedUser;
        sitetest::WorkspaceTest<CSystemAttendance>::TearDown();
        GlobalRegularCache::Instance().Reset();
    }
    void Run(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_GE(db.Excute(sql, params), 0) << sql.toStdString();
    }
    int Count(const QString& sql, const QVariantList& params = {})
    {
        EXPECT_GE(db.Query(sql, params), 0);
        return db.HasData() ? db.GetField(0).toInt() : -1;
    }

    // The site's report lines, oldest first, without their time stamps.
    std::vector<QString> ReportTexts() const
    {
        std::vector<QString> lines;
        const CReportLog& log = AccessSite()->ReportPane()->Log();
        for (int i = log.LineCount() - 1; i >= 0; --i) {
            const QString text = log.Line(i);
            const int stamp = text.indexOf(QStringLiteral("] : "));
            if (!text.isEmpty())
                lines.push_back(stamp >= 0 ? text.mid(stamp + 4) : text);
        }
        return lines;
    }
    // Selects the named employees of a paged employee tree (none: the root) and tells its page,
    // without waiting for what the page starts.
    static void MarkEmployees(RecordPaneBase& employees, std::initializer_list<const char*> names)
    {
        CMultiTree& tree = employees.Tree();
        tree.SelectAll(false);
        if (names.size() == 0)
            tree.SetSelectSilence(employees.Root(), true);
        QTreeWidgetItem* root = employees.Root();
        for (const char* name : names) {
            QTreeWidgetItem* item = nullptr;
            for (int i = 0; root && i < root->childCount(); ++i)
                if (root->child(i)->text(0) == QLatin1String(name))
                    item = root->child(i);
            ASSERT_NE(item, nullptr) << name;
            tree.SetSelectSilence(item, true);
        }
        employees.OnTreeNotify(&tree, CMultiTree::kSelChanged);
    }

    CDataBase db;

private:
    QDate m_today;
    CUser m_savedUser;
};
