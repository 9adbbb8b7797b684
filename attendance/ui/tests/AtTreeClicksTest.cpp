// Every tree of the attendance workspace clicked where the operator's mouse lands: both navigation
// trees, and each tree and tree-built list of the configuration sites (controllers, cards,
// departments, employees, rules, shift plans, holidays, leave, overtime, manual signs, the count's
// departments) over a database with records.
#include "attendance/ui/tests/AtSiteTestSupport.h"

#include <gtest/gtest.h>

namespace {

class AtTreeClicksTest : public AtSiteTest {
protected:
    AtTreeClicksTest() : AtSiteTest(QDate(2026, 4, 8)) {}

    void AddRecords()
    {
        Run(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works'), (2, 'Office')"));
        Run(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, DepartmentID) VALUES "
                           "(1, 'Ann Archer', 1), (2, 'Ben Baker', 2)"));
        Run(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (4711, 0, 1), (4712, 0, 2)"));
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (10, 'Early'), (20, 'Late')"));
    }
};

} // namespace

// A site that refuses to be left (the operator cancelled its question) keeps its item, alone
// highlighted, whatever item was clicked.
TEST_F(AtTreeClicksTest, TheNavigationTreesOpenTheSiteOfWhatAClickHitsUnlessTheSiteRefuses)
{
    const QStringList faults = WalkNavigationTrees({0, 1}, 13);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(AtTreeClicksTest, EveryTreeOfTheSitesSelectsWhatAClickHits)
{
    AddRecords();
    const int sites[] = {5, 6, 8, 9, 10, 13, 14, 16, 18, 19, 20, 21};
    QStringList faults;
    int trees = 0;
    for (int site : sites) {
        subsystem.ChangeSite(site);
        ASSERT_EQ(subsystem.CurrentSite(), site);
        for (QTreeWidget* tree : sitetest::SiteTrees(*subsystem.Site())) {
            ++trees;
            faults << ClickEveryItem(*tree, sitetest::SiteTreeName(site, *tree));
        }
    }
    EXPECT_GE(trees, int(std::size(sites)));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
