// The department site on a fresh system database: adding, naming, renaming and deleting
// departments through the pane and the page, as the operator does. Renders
// build/test-output/department-site.png.
#include "access/personnel/department/DepartmentSite.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/shell/AcSites.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/db/DataBase.h"
#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <gtest/gtest.h>

namespace {

using namespace record_frame;

// Each test gets its own environment, profile and site. Rows that must exist from the start are
// inserted with Exec before Open, and the pane and page may be used only after it.
class DepartmentSiteTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiProfile(&profile); }
    void TearDown() override
    {
        // The site is closed while the profile is still set, so closing it can still reach one.
        // The null afterwards keeps the global pointer from outliving the profile member.
        fixture.Close();
        SetUiProfile(nullptr);
    }

    void Exec(const QString& sql, const QVariantList& params = {}) { ExecSystem(sql, params); }
    QStringList Column(const QString& sql) { return SystemColumn(sql); }

    // The short pointers are borrowed from the fixture, which keeps the site; they are null until
    // this has run.
    void Open()
    {
        fixture.Open(14);
        site = fixture.site.get();
        pane = fixture.pane;
        page = fixture.page;
    }
    bool Idle() { return fixture.Idle(); }
    QTreeWidgetItem* Item(const QString& name) const { return fixture.Item(name); }
    void Select(const QStringList& names) { fixture.Select(names); }
    // A failed ASSERT in here ends only this helper, not the test that called it, so the test's
    // next checks still run.
    void Save()
    {
        page->OnSave();
        ASSERT_TRUE(Idle());
    }
    // The colours of the newest report lines, newest first.
    std::vector<uint32_t> NewestColours(int count) const
    {
        const CReportLog& log = site->ReportPane()->Log();
        std::vector<uint32_t> colours;
        // Empty lines are passed over without counting towards the limit, and a short log gives
        // fewer colours than asked for.
        for (int i = 0; i < log.LineCount() && int(colours.size()) < count; ++i)
            if (!log.Line(i).isEmpty())
                colours.push_back(log.LineColor(i).value);
        return colours;
    }

    // Members are destroyed in reverse order, so the fixture goes before the profile and the
    // environment it was opened with.
    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    RecordSiteFixture<CAcDockDepartmentPane, CAcDockDepartmentProp> fixture;
    CAcSite* site = nullptr;
    CAcDockDepartmentPane* pane = nullptr;
    CAcDockDepartmentProp* page = nullptr;
};

// Sorting by id gives the expected lists a fixed order that does not depend on the names.
const QString kDepartments = QStringLiteral("SELECT DepartmentName FROM Department ORDER BY DepartmentID");

} // namespace

// Covers both ways to save a new department: untouched, where the default name is stored, and with
// a typed name, where the outer spaces are dropped.
TEST_F(DepartmentSiteTest, AddingAndSavingAtOnceStoresTheDefaultNameAndNamesAreTrimmed)
{
    Open();
    ASSERT_TRUE(pane->AddRecord());
    // The default name is taken from the language texts instead of being spelled out. It is
    // checked for being empty first, since an empty text would make the comparison below prove
    // little.
    const QString defaultName = LangText(1, department::kPaneSection, 2);
    ASSERT_FALSE(defaultName.isEmpty());
    EXPECT_EQ(page->IsModified(), 1) << "a new department counts as modified";
    Save();
    EXPECT_EQ(Column(kDepartments), QStringList{defaultName});

    ASSERT_TRUE(pane->AddRecord());
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral(" Sales "));
    Save();
    EXPECT_EQ(Column(kDepartments), (QStringList{defaultName, QStringLiteral("Sales")}));
    EXPECT_NE(Item(QStringLiteral("Sales")), nullptr) << "the item shows the name as stored";
    EXPECT_EQ(page->IsModified(), 0);
}

// Follows one name through two saves: "sales" as a second department is refused because "Sales"
// exists, while "SALES" typed over "Sales" itself is accepted but leaves the stored text alone.
TEST_F(DepartmentSiteTest, ADuplicateNameIsShownInABoxAndACaseOnlyRenameWritesNothing)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Sales')"));
    Open();
    ASSERT_NE(Item(QStringLiteral("Sales")), nullptr);

    ASSERT_TRUE(pane->AddRecord());
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("sales"));
    {
        // The answer has to be ready before the save, because the box opens during it.
        commtest::BoxAnswer box(0);
        Save();
        EXPECT_EQ(box.Text(), HarbixGetErrorMessage(-3502, 2));
    }
    EXPECT_EQ(Column(kDepartments), QStringList{"Sales"});
    EXPECT_EQ(page->IsModified(), 1) << "the failed save leaves the page modified";
    {
        // Selecting another department while the new one is unsaved raises a question. Answering
        // no drops the new department, which brings the record count back to 1.
        commtest::BoxAnswer no(1);
        Select({"Sales"});
    }
    EXPECT_EQ(pane->RecordCount(), 1u) << "the discarded new department is gone";

    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("SALES"));
    // The page does count the new letter case as an edit; it is the save that finds nothing to
    // write.
    ASSERT_EQ(page->IsModified(), 1);
    Save();
    EXPECT_EQ(Column(kDepartments), QStringList{"Sales"});
    // The colours come newest first while the message names the lines in the order they were
    // written; the expected list reads the same both ways.
    EXPECT_EQ(NewestColours(3), (std::vector<uint32_t>{kBlack, kUnchanged, kBlack})) << "saving, unchanged, saved";
    EXPECT_NE(Item(QStringLiteral("Sales")), nullptr);
}

TEST_F(DepartmentSiteTest, NameRowsRefuseQuotesAndSeveralSelectedDisableTheName)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Sales'), (2, 'Stores')"));
    Open();
    Select({"Sales"});
    // The text holds both an apostrophe and a double quote. Each is dropped as it is typed, so the
    // row already shows the result before the save.
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("O'Brien\"s"));
    EXPECT_EQ(page->NameRow()->GetValue().ToString(), QStringLiteral("OBriens"));
    Save();
    EXPECT_EQ(Column(kDepartments), (QStringList{"OBriens", "Stores"}));

    Select({"OBriens", "Stores"});
    EXPECT_EQ(pane->SelectedCount(), 2);
    // With two departments selected the name row stays in view but cannot be edited, and it is
    // marked as holding several values.
    EXPECT_TRUE(page->NameRow()->IsVisible());
    EXPECT_FALSE(page->NameRow()->IsEnabled());
    EXPECT_TRUE(page->NameRow()->IsMultiValue());
    EXPECT_EQ(page->IsModified(), 0) << "Save stays disabled";

    // The picture is taken with both departments still selected, so it shows the disabled name
    // row.
    const QImage picture = SaveAndGrabPicture(*site, "department-site.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *site, pane->Tree()));
    EXPECT_TRUE(PictureShowsChild(picture, *site, page->PropList()));
}

// Deleting a department must not delete the people in it: the employee row stays and only its link
// is cleared.
TEST_F(DepartmentSiteTest, DeletingADepartmentLeavesItsEmployeesWithoutOne)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Sales'), (2, 'Stores')"));
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, DepartmentID, ModifyFlag) VALUES (3, 'Eve', 1, 0)"));
    Open();
    Select({"Sales"});
    // The delete goes in as the pane's command, the way a menu or button would send it, and the
    // tables are read only after the site is idle again.
    pane->OnCmdMsg(RecordPaneBase::kCmdDelete);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Column(kDepartments), QStringList{"Stores"});
    // One value comes back, so Eve is still stored; the text NULL is how the helper writes an
    // empty database field.
    EXPECT_EQ(Column(QStringLiteral("SELECT DepartmentID FROM Employee")), QStringList{"NULL"});
    EXPECT_EQ(Item(QStringLiteral("Sales")), nullptr);
    EXPECT_EQ(pane->RecordCount(), 1u);
}
