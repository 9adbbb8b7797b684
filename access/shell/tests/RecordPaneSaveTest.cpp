// A page's Save on every record site whose pane keeps a copy of its rows: a field another program
// stored after the list was read is kept, beside the field the operator changed.
#include "access/config/tests/ConfigSiteTest.h"

#include "access/config/controller/CtrlPage.h"
#include "access/config/controller/CtrlRowStates.h"
#include "access/config/door/GatePage.h"
#include "access/config/door/GateRules.h"
#include "access/config/fingerprint/FingerprintReaderSite.h"
#include "access/config/schedule/HolidayPane.h"
#include "access/config/schedule/WeekPage.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeePageRules.h"
#include "access/personnel/frame/PropertyPageBase.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"

#include "controller/ControllerData.h"

#include <functional>
#include <optional>

namespace {

constexpr uint32_t kTypeVN610 = 0x10222;   // one door of two readers
constexpr uint32_t kFingerprintType = 0x10260;

// The name stored here must stay "Office": the week case clicks the item of that name and its
// other write finds the row by it. A failed ASSERT leaves only this helper, so the test itself
// goes on and stops at the item lookup.
void StoreWeek()
{
    CWeekData w;
    w.WeekName = QStringLiteral("Office");
    CAcServer server;
    ASSERT_EQ(server.WeekScheduleAdd(w), 0);
}

// The holiday case relies on the name "Office" in the same two places, the clicked item and the
// WHERE of the other write.
void StoreHoliday()
{
    CHolidayData h;
    h.HolidayName = QStringLiteral("Office");
    CAcServer server;
    ASSERT_EQ(server.HolidayScheduleAdd(h), 0);
}

// Stores one controller of the fingerprint type with UseType 2, so that the operator's later
// choice of option 1 is a real change to the stored value.
void StoreFingerprintReader()
{
    CControllerData c;
    // The defaults go in first, because the name, address and port set below must replace what
    // they filled in.
    ASSERT_EQ(GetControllerDefault(kFingerprintType, &c), 1);
    c.CtrlName = QStringLiteral("Hall");
    c.CommString = QStringLiteral("127.0.0.1");
    c.CommData2 = 30101;
    c.ChangeMask = 0xFFFFFFFFu;
    CAcServer server;
    ASSERT_GE(server.CtrlAdd(c), 0);
    // There is no WHERE, so this reaches every controller row; the case counts on the one added
    // above being the only one.
    ExecSystem(QStringLiteral("UPDATE Controller SET UseType = 2"));
}

// Makes a getter for the row with this id. The page is looked up when the getter is called,
// because the case table is built before any site is open. Page must be the class of page the site
// opens, since the result of the cast is used at once.
template <class Page>
std::function<CProperty*(PropertyPageBase*)> RowOf(int id)
{
    return [id](PropertyPageBase* page) { return dynamic_cast<Page*>(page)->Row(id); };
}

// One site: what is stored first, the item the operator clicks, the row he types into and what,
// what another program writes meanwhile, and the two stored values read back afterwards.
struct SaveCase {
    const char* site;
    int siteId;
    std::function<void()> store;
    // Empty means the first child of the tree's root, which the door case uses.
    QString item;
    std::function<CProperty*(PropertyPageBase*)> row;   // null: the operator chooses an option
    QString typed;
    // It must write another column than the one the operator edits, or the two checks could not
    // both hold.
    QString otherWrite;
    // Both values are read back and compared as text, so a number such as 7 is expected as "7".
    QString readTyped, expectTyped;
    QString readOther, expectOther;
    std::function<CProperty*(PropertyPageBase*)> otherRow = nullptr;   // where the page shows it
};

// The two base classes let one loop drive the panes and pages of different sites; a case casts
// down to the concrete page where it needs its rows.
class RecordPaneSaveTest : public ConfigSiteTest<RecordPaneBase, PropertyPageBase> {};

} // namespace

// Each case makes two changes to one stored row, the operator's on the page and another by direct
// SQL after the list was read. A Save that wrote back its whole old copy would undo the second,
// for example CommAddress 7, and one that only reloaded the row would lose the first, "Hall
// North".
TEST_F(RecordPaneSaveTest, ASaveGoesOverWhatAnotherProgramStoredMeanwhile)
{
    // The schedule cases find the row by one change and read the other: WeekName is selected where
    // W1Seg1 = 123, and W1Seg1 where the name is "Office Late". Both queries find the row only if
    // both changes survived.
    const SaveCase cases[] = {
        {"controller", 8, [] { StoreController("Hall", kTypeVN610, 1, 30100); }, QStringLiteral("Hall"),
         RowOf<CAcDockCtrlProp>(ctrl_rows::kName), QStringLiteral("Hall North"),
         QStringLiteral("UPDATE Controller SET CommAddress = 7"),
         QStringLiteral("SELECT CtrlName FROM Controller"), QStringLiteral("Hall North"),
         QStringLiteral("SELECT CommAddress FROM Controller"), QStringLiteral("7")},
        {"door", 10, [] { StoreController("Hall", kTypeVN610, 1, 30100); }, QString(),
         RowOf<CAcDockGateProp>(gate::kName), QStringLiteral("Entry"),
         QStringLiteral("UPDATE Door SET LockDelay = 9"),
         QStringLiteral("SELECT DoorName FROM Door"), QStringLiteral("Entry"),
         QStringLiteral("SELECT LockDelay FROM Door"), QStringLiteral("9")},
        {"week schedule", 5, StoreWeek, QStringLiteral("Office"),
         [](PropertyPageBase* p) -> CProperty* { return dynamic_cast<CAcDockWeekProp*>(p)->NameRow(); },
         QStringLiteral("Office Late"), QStringLiteral("UPDATE WeekSchedule SET W1Seg1 = 123 WHERE WeekName = 'Office'"),
         QStringLiteral("SELECT WeekName FROM WeekSchedule WHERE W1Seg1 = 123"), QStringLiteral("Office Late"),
         QStringLiteral("SELECT W1Seg1 FROM WeekSchedule WHERE WeekName = 'Office Late'"), QStringLiteral("123")},
        {"holiday schedule", 6, StoreHoliday, QStringLiteral("Office"),
         [](PropertyPageBase* p) -> CProperty* { return dynamic_cast<CAcDockHolidayProp*>(p)->NameRow(); },
         QStringLiteral("Office Late"), QStringLiteral("UPDATE HolidaySchedule SET Date1 = 321 WHERE HolidayName = 'Office'"),
         QStringLiteral("SELECT HolidayName FROM HolidaySchedule WHERE Date1 = 321"), QStringLiteral("Office Late"),
         QStringLiteral("SELECT Date1 FROM HolidaySchedule WHERE HolidayName = 'Office Late'"), QStringLiteral("321")},
        {"employee", 15,
         [] { ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag) VALUES (1, 'Ann', '', 0)")); },
         QStringLiteral("Ann"), RowOf<CAcDockEmployeeProp>(employee_page::Prop::Name), QStringLiteral("Ann Lee"),
         QStringLiteral("UPDATE Employee SET Telephone = '555 0100'"),
         QStringLiteral("SELECT EmployeeName FROM Employee"), QStringLiteral("Ann Lee"),
         QStringLiteral("SELECT Telephone FROM Employee"), QStringLiteral("555 0100"),
         RowOf<CAcDockEmployeeProp>(employee_page::Prop::Telephone)},
        {"fingerprint reader", 24, StoreFingerprintReader, QStringLiteral("Hall"), nullptr, QString(),
         QStringLiteral("UPDATE Controller SET CommString = '127.0.0.9'"),
         QStringLiteral("SELECT UseType FROM Controller"), QStringLiteral("1"),
         QStringLiteral("SELECT CommString FROM Controller"), QStringLiteral("127.0.0.9")},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.site);
        // Declared inside the loop, so each case has an environment of its own, which is destroyed
        // at the end of the pass, after the site has been closed.
        std::optional<commtest::ProgramEnvironment> fresh;
        fresh.emplace();
        // The record has to be stored before the site opens, so that the pane's list contains it.
        c.store();
        Open(c.siteId);
        fixture.ShowInHelpHost();
        QTreeWidgetItem* item = c.item.isEmpty() ? pane->Root()->child(0) : RecordItem(*pane, c.item);
        ASSERT_NE(item, nullptr);
        frame_input::ClickItemLabel(pane->Tree(), item);
        // A case without a row getter changes an option instead of typing text; only the
        // fingerprint reader does so.
        if (c.row) {
            frame_input::TypeIntoRow(page->PropList(), c.row(page), c.typed);
        } else {
            auto* reader = dynamic_cast<CAcDockFingerprintReaderProp*>(page);
            ChooseOption(reader->UseTypeRow(), 1u);
        }
        // Another program (or a walk) writes another field of the row the pane listed.
        ExecSystem(c.otherWrite);
        // The SQL above ran after the edit and before this click, so the pane's copy is already
        // out of date when Save starts. The condition holds once the pane's slot is no longer
        // busy.
        frame_input::ClickSaveTakingMessages(*page, [this] { return !pane->Slot().busy(); });
        // The columns are read only after the work has ended; earlier they could still show the
        // values from before the Save.
        ASSERT_TRUE(Idle());
        // A query that finds no row gives an empty text through value(0), so a lost change shows
        // up as a mismatch.
        EXPECT_EQ(SystemColumn(c.readTyped).value(0).toStdString(), c.expectTyped.toStdString()) << "the operator's change";
        EXPECT_EQ(SystemColumn(c.readOther).value(0).toStdString(), c.expectOther.toStdString()) << "what the other program stored";
        // Set for the employee case alone, where the Telephone row must draw "555 0100" without
        // the site being opened again.
        if (c.otherRow)
            EXPECT_EQ(c.otherRow(page)->DrawnText().toStdString(), c.expectOther.toStdString())
                << "the page shows the row as stored now";
        page->ClearModify();
        // The site closes while its environment still exists, and the pointers are then cleared so
        // that none to a closed pane or page is carried into the next case.
        fixture.Close();
        pane = nullptr;
        page = nullptr;
    }
}
