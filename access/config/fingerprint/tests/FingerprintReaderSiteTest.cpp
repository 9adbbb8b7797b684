// The fingerprint-controller site: which controllers it lists, and how choosing the enrolment
// reader moves the mark from the controller that had it, in the database and in the tree.
#include "access/config/controller/tests/PageTestSupport.h"

#include "access/config/fingerprint/FingerprintReaderSite.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"

#include "communication/tests/CommTestSupport.h"
#include "ui/panes/ListPaneShell.h"

namespace {

constexpr int kFingerprintReaderSite = 24;

// Each test fills the Controller table through Store, opens the site on it and then works the page
// through its property row. Members are destroyed in reverse order, so the fixture goes before the
// profile and the environment it runs in.
class FingerprintReaderSite : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that stopped at a failed assertion can leave edits on the page, so they are
        // dropped before closing. The page is null if the site was never opened.
        if (fixture.page)
            fixture.page->ClearModify();
        fixture.Close();
    }
    void ChooseUse(int useType)
    {
        ctrl_test::ChooseOption(fixture.page->PropList(), fixture.page->UseTypeRow(), uint32_t(useType));
    }
    void Store(const char* name, uint32_t type, int useType)
    {
        CControllerData c;
        ASSERT_EQ(GetControllerDefault(type, &c), 1);
        c.CtrlName = QString::fromLatin1(name);
        c.CommString = QStringLiteral("127.0.0.1");
        // Gives each stored controller its own value: 41001 for the first, 41002 for the second.
        c.CommData2 = 41000 + ++m_stored;
        c.ChangeMask = 0xFFFFFFFFu;
        CAcServer server;
        ASSERT_GE(server.CtrlAdd(c), 0);
        // The use is written straight into the table after the add, so the test starts from
        // exactly this value. The WHERE clause needs the id that c carries after CtrlAdd.
        ExecSystem(QStringLiteral("UPDATE Controller SET UseType = ? WHERE CtrlID = ?"), {useType, c.CtrlID});
    }
    bool Shows(const char* name, int image) const
    {
        QTreeWidgetItem* item = fixture.Item(QString::fromLatin1(name));
        // QIcon has no comparison, so both icons are rendered at 16 pixels and their images
        // compared.
        return item && item->icon(0).pixmap(16).toImage() == PaneImage(image).pixmap(16).toImage();
    }

    commtest::ProgramEnvironment environment;
    ctrl_test::SiteProfile profile;
    RecordSiteFixture<CAcDockFingerprintReaderPane, CAcDockFingerprintReaderProp> fixture;
    int m_stored = 0;
};

TEST_F(FingerprintReaderSite, ChoosingTheEnrolmentReaderTakesTheMarkFromTheOneThatHadIt)
{
    Store("A", 0x10260, 1);
    Store("B", 0x10262, 2);
    Store("C", 0x10264, 2);
    Store("Door", 0x10222, 0);   // outside the fingerprint models: never listed, whatever its use
    fixture.Open(kFingerprintReaderSite);
    EXPECT_EQ(fixture.Names(), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(Shows("A", CAcDockFingerprintReaderPane::kEnrolmentImage));
    EXPECT_TRUE(Shows("B", CAcDockFingerprintReaderPane::kReaderImage));
    EXPECT_EQ(fixture.pane->EnrolmentItem(), fixture.Item(QStringLiteral("A")));

    fixture.Select({"B"});
    CProperty* use = fixture.page->UseTypeRow();
    ASSERT_TRUE(use);
    EXPECT_TRUE(use->IsEnabled());
    ChooseUse(0);
    ASSERT_EQ(fixture.page->IsModified(), 1);
    fixture.page->OnSave();
    // The save has to finish before the tree and the database are checked.
    ASSERT_TRUE(fixture.Idle());

    EXPECT_EQ(fixture.page->IsModified(), 0);
    EXPECT_TRUE(Shows("A", CAcDockFingerprintReaderPane::kReaderImage));
    EXPECT_TRUE(Shows("B", CAcDockFingerprintReaderPane::kEnrolmentImage));
    EXPECT_EQ(fixture.pane->RecordOf(fixture.Item(QStringLiteral("A")))->UseType, 2);
    EXPECT_EQ(fixture.pane->EnrolmentItem(), fixture.Item(QStringLiteral("B")));
    // The query covers the whole table, so it also shows that Door, stored with 0 and never
    // listed, was set to 2 by the save.
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT CtrlName FROM Controller WHERE UseType <> 2")), QStringList{"B"});

    // Two selected: the row is shown but cannot be changed; saving nothing changes nothing.
    fixture.Select({"A", "C"});
    // The pointer from the first selection still holds, because the page makes its rows only once.
    EXPECT_TRUE(use->IsVisible());
    EXPECT_FALSE(use->IsEnabled());
}

// Here the saved controller itself becomes ordinary, so no other item is touched and no controller
// takes over the mark.
TEST_F(FingerprintReaderSite, TheEnrolmentReaderSetToOrdinaryLeavesNone)
{
    Store("A", 0x10260, 0);
    fixture.Open(kFingerprintReaderSite);
    fixture.Select({"A"});
    ChooseUse(2);
    fixture.page->OnSave();
    ASSERT_TRUE(fixture.Idle());
    EXPECT_TRUE(Shows("A", CAcDockFingerprintReaderPane::kReaderImage));
    EXPECT_EQ(fixture.pane->EnrolmentItem(), nullptr);
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT UseType FROM Controller")), QStringList{"2"});
}

} // namespace
