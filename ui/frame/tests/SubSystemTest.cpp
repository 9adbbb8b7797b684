// The plug-in base: back/forward history, activation with rights and the last site.
#include "core/ProgramFolder.h"
#include "core/User.h"
#include "ui/frame/SiteHistory.h"
#include "ui/frame/SubSystem.h"
#include "ui/UiServices.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each step passes Record the new site together with the one being left, and current is carried
// along so that the caller can go on from the last site. The entries are returned as they stand
// after the final step.
std::vector<int> Visit(CSiteHistory& h, std::initializer_list<int> sites, int& current)
{
    for (int s : sites) {
        h.Record(s, current);
        current = s;
    }
    return h.Entries();
}

TEST(SiteHistory, KeepsFiveAndDropsTheForwardPart)
{
    CSiteHistory h;
    int current = -1;
    // The sixth visit pushes out the oldest entry, 1, so the cursor stands on index 4, the last of
    // five.
    EXPECT_EQ(Visit(h, {1, 2, 3, 4, 5, 6}, current), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(h.Cursor(), 4);
    EXPECT_FALSE(h.HasNext());
    EXPECT_EQ(h.Prev(), 5);
    EXPECT_EQ(h.Prev(), 4);
    // Two steps back have put the cursor on site 4 at index 2. Recording 9 from there cuts off 5
    // and 6 before appending.
    current = 4;
    h.Record(9, current);
    EXPECT_EQ(h.Entries(), (std::vector<int>{2, 3, 4, 9}));
    h.Record(9, 9);
    EXPECT_EQ(h.Entries().size(), 4u) << "the current site is not recorded again";
    EXPECT_EQ(h.Prev(), 4);
    EXPECT_EQ(h.Next(), 9);
    EXPECT_EQ(h.Next(), 0) << "nothing after the last entry";

    CSiteHistory empty;
    EXPECT_EQ(empty.Prev(), 0);
    EXPECT_EQ(empty.Next(), 0);
    EXPECT_FALSE(empty.HasPrev());
    EXPECT_FALSE(empty.HasNext());
}

// A plug-in that builds no windows: it records what the base asks of it.
class FakeSubSystem : public CSubSystem {
public:
    // HasRight refuses the id 0xDE00 plus this number, so 8 denies 0xDE08 and grants the other
    // ids. The default -1 denies 0xDDFF, which belongs to no site counted from 0.
    int refusedSite = -1;
    std::vector<int> built;
    std::vector<std::pair<int, int>> tabs;

    int GetSystemID() override { return kAccessSystemId; }
    QString GetVersionText() override { return QStringLiteral("V2.0.00258"); }
    int GetRightTable(const int** table) override
    {
        // Static because the caller keeps using the pointer after the return; the returned 3 is
        // the length of the array.
        static const int rights[] = {0, 1, 2};
        *table = rights;
        return 3;
    }
    QString GetRightField() override { return QStringLiteral("AcRight"); }
    int HasRight(int, unsigned id) override { return static_cast<int>(id) != 0xDE00 + refusedSite; }
    int GetTabCount() override { return 1; }
    void GetTabList(int* t) override { t[0] = 0; }
    // A site of -1 means that the tab chooses. The override of ChangeSite below does not call the
    // base, so the base version is called by its qualified name before the fake's own.
    void ChangeTab(int tab, int site) override
    {
        tabs.emplace_back(tab, site);
        m_nCurTab = tab;
        if (site == -1) {
            site = 3;   // the tab's default site
            CSubSystem::ChangeSite(site);
        }
        ChangeSite(site);
    }
    void ChangeSite(int site) override
    {
        // Asking for the current site changes nothing, so built gets an entry for real changes
        // only.
        if (site == m_nCurSite)
            return;
        built.push_back(site);
        m_nCurSite = site;
        // SetProperty names no container, so the container has to be selected first. The key is
        // the system id in hex, the same one the activation tests fill to plant a stored site.
        UiProfile()->FindContainer(QStringLiteral("System"), 1);
        UiProfile()->SetProperty(QStringLiteral("D000"), site);
    }
    int ManageDatabase() override { return 0; }
};

// The access lambdas in SetUp capture nothing, so what they read and write has to be static. It
// outlives a single test, which is why SetUp resets it.
struct Fake {
    static inline int userId = 0;
    static inline QString rights;
    static inline int reads = 0;
    static inline int readResult = 0;
};

class ActivationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiProfile(&profile);
        Fake::userId = 0;
        // Full rights at the start make it visible that activation has replaced them.
        Fake::rights = QStringLiteral("FFFFFFFFFFFFFFFFFFFF");
        Fake::reads = 0;
        Fake::readResult = 0;
        SetUiUserAccess({[] { return Fake::userId; }, [] { return Fake::rights; },
                         [](const QString& r) { Fake::rights = r; }});
        SetUiRightsReader([](int, const QString& column, QString& rights) {
            ++Fake::reads;
            EXPECT_EQ(column, QStringLiteral("AcRight"));
            // A negative result plays the failed read and leaves the caller's text untouched.
            if (Fake::readResult >= 0)
                rights = QStringLiteral("8000000000000000000A");
            return Fake::readResult;
        });
    }
    void TearDown() override
    {
        // The profile is a member of the fixture and dies with it, so the global pointer must be
        // withdrawn here.
        SetUiProfile(nullptr);
        SetUiUserAccess({});
        SetUiRightsReader(nullptr);
    }
    CMemoryProfile profile;
};

TEST_F(ActivationTest, WithoutAStoredSiteOpensTheFirstTab)
{
    FakeSubSystem s;
    s.OnActivate();
    EXPECT_EQ(Fake::rights, QStringLiteral("00000000000000000000")) << "nobody logged in: no rights";
    EXPECT_EQ(Fake::reads, 0);
    // Tab 0 is asked for with site -1, and the fake's default site 3 is what ends up in the
    // history. LastSystem is kept as decimal text, 53248 for 0xD000.
    EXPECT_EQ(s.tabs, (std::vector<std::pair<int, int>>{{0, -1}}));
    EXPECT_EQ(s.History().Entries(), (std::vector<int>{3}));
    EXPECT_EQ(profile.Container(QStringLiteral("System")).value(QStringLiteral("LastSystem")),
              QString::number(0xD000));
}

TEST_F(ActivationTest, ReopensTheStoredSiteWhenTheRightHolds)
{
    profile.FindContainer(QStringLiteral("System"), 1);
    profile.SetProperty(QStringLiteral("D000"), 8);
    Fake::userId = 5;
    FakeSubSystem s;
    s.OnActivate();
    EXPECT_EQ(Fake::rights, QStringLiteral("8000000000000000000A"));
    // No tab was asked for: a stored site is opened through ChangeSite directly.
    EXPECT_TRUE(s.tabs.empty());
    EXPECT_EQ(s.built, (std::vector<int>{8}));
    EXPECT_EQ(s.History().Entries(), (std::vector<int>{8}));
    EXPECT_EQ(s.CurrentSite(), 8);
}

TEST_F(ActivationTest, RefusedStoredSiteAndFailedReadFallBack)
{
    profile.FindContainer(QStringLiteral("System"), 1);
    profile.SetProperty(QStringLiteral("D000"), 8);
    Fake::userId = 5;
    // Two failures meet here: the rights read finds no row, which leaves empty rights, and the
    // stored site is refused, which leads to the first tab.
    Fake::readResult = kRightsNoRow;
    FakeSubSystem s;
    s.refusedSite = 8;
    s.OnActivate();
    EXPECT_EQ(Fake::rights, QStringLiteral("00000000000000000000"));
    EXPECT_EQ(s.tabs, (std::vector<std::pair<int, int>>{{0, -1}}));
    EXPECT_EQ(s.History().Entries().size(), 1u);

    s.OnDeactivate();
    EXPECT_EQ(s.CurrentSite(), -1);
    EXPECT_EQ(s.CurrentTab(), -1);
    // The system id fills the upper 16 bits, with 1 and 2 in the two bytes below it.
    EXPECT_EQ(CSubSystem::SiteWindowId(0xD000, 1, 2), static_cast<int>(0xD0000102));
}

// The real reader: the rights column of the built-in administrator in a fresh system database.
TEST(OperatorRights, ReadFromTheUserTable)
{
    QTemporaryDir dir;
    const QString saved = ProgramFolder();
    // The program folder is process-wide. It points to a temporary directory for this test, and
    // the saved value is put back at the end.
    SetProgramFolder(dir.path() + QLatin1Char('/'));
    QDir(dir.path()).mkpath(QStringLiteral("Database"));
    QString rights = QStringLiteral("unchanged");
    EXPECT_EQ(UiReadUserRights(1, QStringLiteral("AcRight"), rights), 0);
    EXPECT_EQ(rights, QStringLiteral("FFFFFFFFFFFFFFFFFFFF"));
    // Reset so that the last check covers both failures, the unknown user and the text that is no
    // plain column name: neither may touch the output.
    rights = QStringLiteral("unchanged");
    EXPECT_EQ(UiReadUserRights(4711, QStringLiteral("AcRight"), rights), kRightsNoRow);
    EXPECT_EQ(UiReadUserRights(1, QStringLiteral("AcRight FROM \"User\" --"), rights), kRightsBadColumn);
    EXPECT_EQ(rights, QStringLiteral("unchanged"));

    // Activation with the logged-in administrator loads his rights into g_user.
    const CUser before = g_user;
    g_user.m_nUserID = 1;
    FakeSubSystem s;
    s.OnActivate();
    EXPECT_EQ(g_user.m_strRight, QStringLiteral("FFFFFFFFFFFFFFFFFFFF"));
    g_user = before;
    SetProgramFolder(saved);
}

} // namespace
