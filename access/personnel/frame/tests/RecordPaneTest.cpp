// A small record pane and page derived from the frame, in the department site of the access
// shell, over a fake service held in memory: the list, the delete and save walks, the
// selection hand-shake with a modified page, Stop and leaving the site while a worker runs,
// paging and the context menu.
#include "access/personnel/frame/PropertyPage.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/shell/AcSitePane.h"
#include "access/shell/AcSites.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"

#include "communication/tests/CommTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QFontMetrics>
#include <QMenu>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

using namespace record_frame;

namespace {

constexpr unsigned kSection = 0xD000000F;
// The field id is also the bit number in the mixed mask, so a differing name shows up as 1 << 1 =
// 2, the value ShowRecords tests for.
constexpr int kNameId = 1;

struct FakeRecord {
    uint32_t flags = 0;
    // -1 marks a record the service has not stored yet. The paging header carries it too, and is
    // told apart by PageHeader while a list is read.
    int id = -1;
    QString name;
};

const FieldTable<FakeRecord>& FakeFields()
{
    // Names compare without regard to letter case, so changing "Sales" to "SALES" counts as no
    // change at save time.
    static const FieldTable<FakeRecord> fields({{kNameId, FieldCompare::NoCase,
                                                 [](const FakeRecord& r) { return QVariant(r.name); },
                                                 [](FakeRecord& r, const QVariant& v) { r.name = v.toString(); }}});
    return fields;
}

// The service: rows in memory, failures by name, a list that can be held until it is stopped,
// and a header record for the paged pane.
struct FakeService {
    // Guards the rows, the failure maps, the requested page and the writes while a worker is
    // inside a call. The atomics below can be polled by a test while the worker is still running.
    std::mutex lock;
    std::vector<FakeRecord> rows;
    std::map<QString, int> deleteFails;
    std::map<QString, int> writeFails;
    std::atomic<bool> holdList{false};
    // >= 0: the list hands over this many rows, then holds until it is stopped.
    std::atomic<int> holdAfterRows{-1};
    // Turns true once the worker is parked after handing over its rows, and is not reset, so one
    // service object supports one such wait.
    std::atomic<bool> holding{false};
    std::atomic<int> listCalls{0};
    // Whether the pane's worker still existed when the derived pane's destructor ran (-1: not yet).
    int busyAtPaneEnd = -1;
    // The page exactly as it was asked for, before List bounds it; a request for the last page is
    // therefore seen here as -1.
    int listedPage = 0;
    int pageCount = -1;   // >= 0: the list starts with a header record (0: that of an empty list)
    // Starts well above the ids 1 to 3 of the rows set up for each test, so an added record cannot
    // share an id with them.
    int nextId = 100;
    // Every attempt is recorded before the failure lookup, so a refused write appears here as
    // well.
    std::vector<std::string> writes;

    int List(std::atomic<int>* stop, int page, const std::function<int(const FakeRecord&)>& row)
    {
        ++listCalls;
        // The worker waits here until the hold is lifted or stop becomes nonzero. A test that sets
        // the hold and neither stops nor releases it would wait forever.
        while (holdList.load()) {
            if (stop->load())
                return kStopped;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The rows are copied under the lock and handed over after it is released, so the callback
        // runs without the lock and a change to the rows cannot disturb the loop.
        std::vector<FakeRecord> copy;
        {
            std::lock_guard guard(lock);
            listedPage = page;
            copy = rows;
        }
        if (pageCount >= 0) {
            // With three pages, 0 asks for the first and gives 1, -1 gives the last, 3, 2 gives 2,
            // and anything above 3 gives 3. An empty list shows page 0.
            const int shown = pageCount == 0 ? 0 : page < 1 ? (page == 0 ? 1 : pageCount) : std::min(page, pageCount);
            FakeRecord header;
            header.id = -1;
            header.flags = uint32_t(shown);
            header.name = QString::number(pageCount);
            row(header);
        }
        int handed = 0;
        for (const FakeRecord& r : copy) {
            // The count is compared before it is raised: with a value of 2, rows 0 and 1 are
            // handed over and the third pass parks. The default -1 matches no row, and a value
            // equal to the number of rows does not park either, because the loop has ended by
            // then.
            if (handed++ == holdAfterRows.load()) {
                holding = true;
                while (!stop->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return kStopped;
            }
            // A negative result from the callback ends the list and becomes the result of the
            // whole call.
            if (const int result = row(r); result < 0)
                return result;
        }
        return 0;
    }
    int Delete(const FakeRecord& record)
    {
        std::lock_guard guard(lock);
        // A name listed as failing returns its error before anything is erased, so the row is
        // still there for a later refresh.
        if (auto it = deleteFails.find(record.name); it != deleteFails.end())
            return it->second;
        std::erase_if(rows, [&](const FakeRecord& r) { return r.id == record.id; });
        return 0;
    }
    // An add stores the row and hands the new id back through the record reference, which is how
    // the pane's record stops being new. An update is only logged: the rows keep the old name, so
    // a refresh after it would list that again.
    int Write(FakeRecord& record, SaveKind kind, uint32_t& flags)
    {
        std::lock_guard guard(lock);
        writes.push_back((kind == SaveKind::Add ? "add " : "update ") + record.name.toStdString());
        if (auto it = writeFails.find(record.name); it != writeFails.end()) {
            // Goes back with the error code, and the refusal message is built from both; the save
            // test expects the text for kRefusedRecord with 2.
            flags = 2;
            return it->second;
        }
        if (kind == SaveKind::Add) {
            record.id = nextId++;
            rows.push_back(record);
        }
        return 0;
    }
};

// The panes are created by a maker that gets nothing but a name, so they reach the service through
// this pointer. It is set during a test and null outside one.
FakeService* g_service = nullptr;

RecordPaneSpec FakePaneSpec(bool paged)
{
    RecordPaneSpec spec;
    spec.section = kSection;
    spec.menuSection = 0xD0001779;
    spec.helpTopic = 1181;
    spec.rootText = {1, kSection, 1};
    spec.recordImage = 15;
    spec.newRecordText = {1, kSection, 2};
    spec.logRemoved = 46;
    // An entry with id 0 is a separator. The last one stands directly before Download Setup, which
    // lets the menu test check that it disappears together with that command.
    spec.menu = {{32785, "Select All"}, {32786, "Invert Select"}, {0, ""},     {32787, "Add"},
                 {32788, "Delete"},     {0, ""},                  {32790, "Download Setup"}};
    spec.hasDownloadSetup = true;
    spec.paged = paged;
    spec.pageSize = {QStringLiteral("FakePane"), 10000};
    return spec;
}

class FakePane : public RecordPane<FakeRecord> {
public:
    explicit FakePane(bool paged) : RecordPane<FakeRecord>(FakePaneSpec(paged)) {}
    explicit FakePane(RecordPaneSpec spec) : RecordPane<FakeRecord>(std::move(spec)) {}
    ~FakePane() override
    {
        // This runs before the base class destructor, while the overrides below can still be
        // called. A worker still busy here could go on to call into a pane whose derived part is
        // gone, so the state is recorded for the closing test.
        if (g_service)
            g_service->busyAtPaneEnd = Slot().busy() ? 1 : 0;
    }
    QString ItemText(const FakeRecord& r) const override { return r.name; }
    bool IsNew(const FakeRecord& r) const override { return r.id == -1; }
    FakeRecord NewRecord(const QString& name) const override { return {0, -1, name}; }
    // Reverses what List packs into the header: the page shown travels in the flags and the page
    // total as text in the name. Returning true keeps the record out of the list. An unpaged pane
    // takes no record as a header.
    bool PageHeader(const FakeRecord& r, int& current, int& total) const override
    {
        if (!Spec().paged || r.id != -1)
            return false;
        current = int(r.flags);
        total = r.name.toInt();
        return true;
    }
    int ListRecords(std::atomic<int>* stop, int page, int, const RowFn& row) override
    {
        return g_service->List(stop, page, row);
    }
    int DeleteRecord(std::atomic<int>*, const FakeRecord& r) override { return g_service->Delete(r); }
};

class FakePage : public PropertyPage<FakeRecord> {
public:
    FakePage() : PropertyPage<FakeRecord>({SaveTextIds(kSection, 44, 45), 1182, {}}, FakeFields()) {}

    // Stays null until the first ShowRecords, so a test that may run before then has to check it.
    CProperty* nameRow = nullptr;

    void ShowRecords(const FakeRecord& shown, uint32_t mixed, int count) override
    {
        // The group and its row are built on the first call and reused afterwards; later calls
        // just load new values into the same row.
        if (!nameRow) {
            auto* group = new CProperty(QStringLiteral("Department"), 0, false);
            nameRow = new CProperty(QStringLiteral("Name"), PropVariant::Bstr(QString()), QString(), kNameId);
            group->AddSubItem(nameRow);
            PropList().AddProperty(group, false, false);
        }
        const PropVariant value = PropVariant::Bstr(shown.name);
        // A value is passed for a single record only; with several selected the pointer is null
        // and the mixed flag tells whether their names differ. With a count of 0 the row is
        // expected to be hidden.
        LoadRow(nameRow, count == 1 ? &value : nullptr, (mixed & 2) != 0, count > 0, count == 1);
        // Nobody has typed into a new record yet, so its row is marked by hand. That makes the
        // page count as modified and lets Save write the record with its default name.
        if (count == 1 && TypedPane()->IsNew(shown))
            nameRow->SetModifiedFlag();
        PropList().AdjustLayout();
    }
    FakeRecord PageValues() const override
    {
        // Starting from the shown record keeps the id and flags, which have no row on the page;
        // only the name is replaced.
        FakeRecord values = Shown();
        if (nameRow)
            values.name = nameRow->GetValue().ToString();
        return values;
    }
    int WriteRecord(std::atomic<int>*, FakeRecord& written, SaveKind kind, uint32_t& flags) override
    {
        return g_service->Write(written, kind, flags);
    }
};

// A report line as the operator reads it: its text after the time stamp, and its colour.
struct Line {
    QString text;
    uint32_t colour;
};

class RecordPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before a site is opened, because the pane's worker calls the service through
        // it without a null check.
        g_service = &service;
        // The settings object is shared by the whole program and one test changes its expert mode,
        // so a copy is put back in TearDown.
        m_savedSettings = *GetVersionControl();
        SetUiProfile(&profile);
        service.rows = {{0, 1, QStringLiteral("Sales")}, {0, 2, QStringLiteral("Stores")}, {0, 3, QStringLiteral("Works")}};
    }
    void TearDown() override
    {
        // The site closes first: its worker and the pane's destructor still use the service
        // pointer, the settings and the profile that are taken away below.
        fixture.Close();
        SetAcPaneMaker({});
        SetUiProfile(nullptr);
        *GetVersionControl() = m_savedSettings;
        g_service = nullptr;
    }

    // Opens the department site with the fake pane and page, and waits for the first load.
    void Open(bool paged = false, bool waitForLoad = true)
    {
        // The maker is kept after this function returns, so the flag is captured by value. Names
        // other than the two handled here get no pane.
        SetAcPaneMaker([paged](const QString& name) -> std::unique_ptr<CDockPane> {
            if (name == QStringLiteral("CAcDockDepartmentPane"))
                return std::make_unique<FakePane>(paged);
            if (name == QStringLiteral("CAcDockDepartmentProp"))
                return std::make_unique<FakePage>();
            return nullptr;
        });
        fixture.Open(14, waitForLoad);
        // These are borrowed from the fixture and must not be used after it is closed.
        site = fixture.site.get();
        pane = fixture.pane;
        page = fixture.page;
    }
    bool Idle() { return fixture.Idle(); }
    QTreeWidgetItem* Item(const QString& name) const { return fixture.Item(name); }
    QStringList Names() const { return fixture.Names(); }
    void Select(const QStringList& names) { fixture.Select(names); }
    // The report's lines, oldest first, without their time stamps.
    std::vector<Line> Report() const
    {
        std::vector<Line> lines;
        const CReportLog& log = site->ReportPane()->Log();
        // The log holds its newest line at index 0, so counting down gives the order in which the
        // lines were written.
        for (int i = log.LineCount() - 1; i >= 0; --i) {
            QString text = log.Line(i);
            if (text.isEmpty())
                continue;
            // The separator is four characters long, so the text starts at stamp + 4. A line
            // without a stamp is kept whole.
            const int stamp = text.indexOf(QStringLiteral("] : "));
            lines.push_back({stamp >= 0 ? text.mid(stamp + 4) : text, log.LineColor(i).value});
        }
        return lines;
    }
    // The mark is taken after the null line is sent, so whatever the report still holds by then is
    // left out of NewLines.
    void ClearReport() { SendReportLine(site->ReportPane(), nullptr, kReportNormal); reportStart = Report().size(); }
    std::vector<Line> NewLines() const
    {
        std::vector<Line> all = Report();
        // Bounding the mark by the size keeps the start iterator in range when the report has
        // become shorter than it was at the mark.
        return std::vector<Line>(all.begin() + long(std::min(reportStart, all.size())), all.end());
    }
    static std::vector<uint32_t> Colours(const std::vector<Line>& lines)
    {
        std::vector<uint32_t> colours;
        for (const Line& l : lines)
            colours.push_back(l.colour);
        return colours;
    }
    void Command(unsigned id) { pane->OnCmdMsg(id); }
    bool Enabled(unsigned id)
    {
        CCmdUI ui(id);
        pane->OnUpdateCmdMsg(ui);
        return ui.Enabled() != 0;
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    FakeService service;
    // Declared after the environment, the profile and the service, so it is destroyed before them
    // and its panes do not outlive what they use.
    RecordSiteFixture<FakePane, FakePage> fixture;
    CAcSite* site = nullptr;
    FakePane* pane = nullptr;
    FakePage* page = nullptr;
    size_t reportStart = 0;
    CVersionControl m_savedSettings;
};

QString Text(unsigned id)
{
    return LangText(1, kSection, id);
}

} // namespace

TEST_F(RecordPaneTest, TheFirstLoadListsTheRecordsUnderTheRootAndEnablesTheSite)
{
    Open();
    EXPECT_EQ(Names(), (QStringList{"Sales", "Stores", "Works"}));
    EXPECT_EQ(pane->RecordCount(), 3u);
    EXPECT_TRUE(pane->Tree().isEnabled());
    EXPECT_FALSE(pane->Slot().firstLoad());
    EXPECT_EQ(pane->SelectedCount(), 0);
    EXPECT_FALSE(page->nameRow && page->nameRow->IsVisible()) << "nothing selected: the page shows no rows";
    const std::vector<Line> lines = Report();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Colours(lines), (std::vector<uint32_t>{kBlack, kBlack}));
}

TEST_F(RecordPaneTest, StopIsNotOfferedInTheFirstLoadAndLeavingThenStopsAndWaits)
{
    // The hold has to be in place before the site opens, and Open must not wait for the load,
    // since a held load does not finish by itself.
    service.holdList = true;
    Open(false, false);
    ASSERT_TRUE(pane->Slot().busy());
    EXPECT_FALSE(Enabled(CListPaneShell::kCmdStop)) << "no Stop during the first load";
    EXPECT_FALSE(pane->Tree().isEnabled());
    // OnSwitching returns 1 when the site may be left and 0 when leaving is refused, so the same
    // call gives 1 here and 0 in the later load.
    EXPECT_EQ(site->OnSwitching(), 1) << "the first load is stopped and waited for";
    EXPECT_FALSE(pane->Slot().busy());

    // A later load the operator did not stop: leaving is refused with a message.
    pane->Refresh();
    ASSERT_TRUE(pane->Slot().busy());
    EXPECT_TRUE(Enabled(CListPaneShell::kCmdStop));
    {
        // The number is the index of the button to press in the next message box; the box with
        // three buttons further down uses 0, 1 and 2 for Yes, No and Cancel.
        commtest::BoxAnswer answer(0);
        EXPECT_EQ(site->OnSwitching(), 0);
        EXPECT_EQ(answer.Text(), LangText(1, 2, 52));
    }
    EXPECT_TRUE(pane->Slot().busy());

    // Stop, then Cancel: the worker runs on, never suspended, and Stop stays offered. The calls are
    // counted once the refresh's worker has entered the list.
    ASSERT_TRUE(commtest::WaitUntil([this] { return service.listCalls.load() == 2; }));
    // The first load was call 1 and the refresh is call 2. Read any earlier, the count could still
    // be 1 and the comparison after Stop would fail for no reason.
    const int calls = service.listCalls.load();
    {
        commtest::BoxAnswer answer(1);
        Command(CListPaneShell::kCmdStop);
        EXPECT_EQ(answer.Text(), LangText(1, 2, 51));
    }
    EXPECT_TRUE(pane->Slot().busy());
    EXPECT_EQ(pane->StopValue(), 0);
    EXPECT_TRUE(Enabled(CListPaneShell::kCmdStop));
    // Stop, then OK: the list ends stopped and the site is enabled again.
    {
        commtest::BoxAnswer answer(0);
        Command(CListPaneShell::kCmdStop);
    }
    ASSERT_TRUE(Idle());
    // An unchanged count shows that stopping ended the running list and did not start another.
    EXPECT_EQ(service.listCalls.load(), calls);
    EXPECT_TRUE(pane->Tree().isEnabled());
    const std::vector<Line> lines = Report();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().text, LangText(1, 2, 50));
    EXPECT_EQ(lines.back().colour, kRed);
}

TEST_F(RecordPaneTest, ClosingTheSiteMidListEndsTheWorkerBeforeAnyPaneGoes)
{
    // Two rows are with the worker when the site goes; they reach the pane once the list has
    // stopped, which needs the whole pane (its item texts are its own).
    service.holdAfterRows = 2;
    Open(false, false);
    // Without this wait the site could close before any row was handed over, and the test would
    // not cover rows still on their way to the pane.
    ASSERT_TRUE(commtest::WaitUntil([this] { return service.holding.load(); }));
    ASSERT_TRUE(pane->Slot().busy());
    fixture.Close();
    // 0 means the destructor ran with no worker left; -1 would mean that it had not run at all, so
    // this check also catches a pane that was not destroyed.
    EXPECT_EQ(service.busyAtPaneEnd, 0) << "the worker was still running when the pane went";
}

TEST_F(RecordPaneTest, DeleteOfThreeWithTheMiddleFailingKeepsItSelected)
{
    Open();
    service.deleteFails[QStringLiteral("Stores")] = -3001;
    Select({"Sales", "Stores", "Works"});
    ASSERT_EQ(pane->SelectedCount(), 3);
    ClearReport();
    Command(RecordPaneBase::kCmdDelete);
    ASSERT_TRUE(Idle());

    EXPECT_EQ(Names(), QStringList{"Stores"});
    EXPECT_EQ(pane->RecordCount(), 1u);
    EXPECT_TRUE(pane->Tree().IsSelected(Item("Stores"))) << "the failed item is selected again";
    EXPECT_EQ(pane->SelectedCount(), 1) << "the page was told what stays selected";
    const std::vector<Line> lines = NewLines();
    // The lines are an opening one, then one for each record in list order (Sales deleted, Stores
    // failed, Works deleted), then a closing line that is red because one deletion failed.
    EXPECT_EQ(Colours(lines), (std::vector<uint32_t>{kBlack, kGreen, kRed, kGreen, kRed}));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[2].text.endsWith(QStringLiteral("----") + HarbixGetErrorMessage(-3001)));
    EXPECT_EQ(lines[4].text, Text(19));
}

TEST_F(RecordPaneTest, AddSaveAndTheHandshakeWithAModifiedPage)
{
    Open();
    // Add: a new record selected alone, every property modified; Save adds it.
    ASSERT_TRUE(pane->AddRecord());
    // The new item bears the default name, text 2 of the section, as given by newRecordText in the
    // pane's spec.
    QTreeWidgetItem* added = Item(Text(2));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(pane->IsNewItem(added));
    EXPECT_EQ(page->IsModified(), 1);
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(service.writes, (std::vector<std::string>{"add " + Text(2).toStdString()}));
    // The same item pointer is used after the save, so the record must be updated in place with
    // its new id, here 100, and the item not rebuilt.
    EXPECT_FALSE(pane->IsNewItem(added));
    EXPECT_EQ(page->IsModified(), 0);

    // Unchanged: a rename in letter case only writes nothing (0x0064C8 line).
    Select({"Sales"});
    commtest::TypeInRow(page->PropList(), page->nameRow, QStringLiteral("SALES"));
    EXPECT_EQ(page->IsModified(), 1);
    ClearReport();
    page->OnSave();
    ASSERT_TRUE(Idle());
    // Still the one write from the add: the save walk ran and reported an unchanged record without
    // calling the service.
    EXPECT_EQ(service.writes.size(), 1u);
    EXPECT_EQ(Colours(NewLines()), (std::vector<uint32_t>{kBlack, kUnchanged, kBlack}));

    // Yes with a failing save asks whether to discard; Cancel keeps the selection and the edits.
    Select({"Sales"});
    service.writeFails[QStringLiteral("Taken")] = kRefusedRecord;
    commtest::TypeInRow(page->PropList(), page->nameRow, QStringLiteral("Taken"));
    {
        // Three boxes follow each other: the question whether to save, the refusal from the
        // service, and the question whether to discard. Each later answer waits until the box
        // before it has been seen, so no answer is spent on the wrong box.
        commtest::BoxAnswer yes(0);
        commtest::BoxAnswer refusal(0, [&yes] { return yes.Seen() > 0; });
        commtest::BoxAnswer cancel(1, [&refusal] { return refusal.Seen() > 0; });
        // 1 means that the selection change is refused, which is why the edits and the selected
        // item are still there below.
        EXPECT_EQ(pane->Tree()._SendSelChangingNotify(), 1);
        EXPECT_EQ(yes.Text(), LangText(1, 2, 20));
        EXPECT_EQ(yes.Buttons(), (QStringList{LangText(1, 2, 5), LangText(1, 2, 6), LangText(1, 2, 2)}));
        EXPECT_EQ(refusal.Text(), HarbixGetErrorMessage(kRefusedRecord, 2));
        EXPECT_EQ(cancel.Text(), LangText(1, 2, 21));
    }
    EXPECT_EQ(page->IsModified(), 1);
    EXPECT_EQ(page->nameRow->GetValue().ToString(), QStringLiteral("Taken"));
    EXPECT_TRUE(pane->Tree().IsSelected(Item("Sales")));
    EXPECT_EQ(service.writes.back(), "update Taken");

    // No drops the edits; a new record goes with them at the next selection change.
    const size_t records = pane->RecordCount();
    {
        // Adding changes the selection, so the pending "Taken" edit is asked about first; No drops
        // it and the add goes ahead. The count goes from 4 to 5 here and back to 4 when Works is
        // selected.
        commtest::BoxAnswer no(1);
        ASSERT_TRUE(pane->AddRecord());
        EXPECT_EQ(no.Text(), LangText(1, 2, 20));
    }
    EXPECT_EQ(pane->RecordCount(), records + 1);
    EXPECT_EQ(page->IsModified(), 1) << "a new record counts as modified";
    {
        commtest::BoxAnswer no(1);
        Select({"Works"});
    }
    EXPECT_EQ(pane->RecordCount(), records);
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_EQ(pane->SelectedCount(), 1);
    EXPECT_EQ(service.writes.back(), "update Taken") << "nothing more was written";
}

TEST_F(RecordPaneTest, DeletingTheOnlyNewRecordNeedsNoService)
{
    Open();
    ASSERT_TRUE(pane->AddRecord());
    ClearReport();
    Command(RecordPaneBase::kCmdDelete);
    // Checked directly after the command, with no wait: a record the service does not know is
    // removed on the spot, and no worker starts and no report line is written.
    EXPECT_FALSE(pane->Slot().busy());
    EXPECT_EQ(Names(), (QStringList{"Sales", "Stores", "Works"}));
    EXPECT_EQ(pane->SelectedCount(), 0);
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(RecordPaneTest, PagingCommandsFollowThePageShown)
{
    service.pageCount = 3;
    Open(true);
    EXPECT_EQ(pane->RefreshCommand(), RecordPaneBase::kCmdPagedRefresh);
    EXPECT_EQ(pane->StopCommand(), RecordPaneBase::kCmdPagedStop);
    EXPECT_EQ(pane->PageSize(), kDefaultPageSize);
    EXPECT_EQ(Names(), (QStringList{"Sales", "Stores", "Works"})) << "the header record is no item";
    struct Step {
        unsigned command;
        int listed;   // the page the list was asked for
        int shown;
        bool first, next, go;
    };
    // The steps build on each other, going from page 1 to 2, 3, 2 and back to 1, so their order
    // matters. Next and previous ask for a page number, while last asks for -1 and first for 0,
    // and the header says which page that turned out to be.
    const Step steps[] = {
        {RecordPaneBase::kCmdNextPage, 2, 2, true, true, true},
        {RecordPaneBase::kCmdLastPage, -1, 3, true, false, true},
        {RecordPaneBase::kCmdPrevPage, 2, 2, true, true, true},
        {RecordPaneBase::kCmdFirstPage, 0, 1, false, true, true},
    };
    EXPECT_FALSE(Enabled(RecordPaneBase::kCmdFirstPage));
    EXPECT_TRUE(Enabled(RecordPaneBase::kCmdNextPage));
    for (const Step& s : steps) {
        Command(s.command);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(service.listedPage, s.listed) << s.command;
        EXPECT_EQ(pane->CurrentPage(), s.shown) << s.command;
        EXPECT_EQ(Enabled(RecordPaneBase::kCmdFirstPage), s.first) << s.command;
        EXPECT_EQ(Enabled(RecordPaneBase::kCmdPrevPage), s.first) << s.command;
        EXPECT_EQ(Enabled(RecordPaneBase::kCmdNextPage), s.next) << s.command;
        EXPECT_EQ(Enabled(RecordPaneBase::kCmdLastPage), s.next) << s.command;
        EXPECT_EQ(Enabled(RecordPaneBase::kCmdGoPage), s.go) << s.command;
    }
}

// The page text ("Page 1 of 85") shows whole at every width of the pane that can hold it: where
// the row of buttons leaves too little room, it goes on a row of its own.
TEST_F(RecordPaneTest, ThePageTextShowsWholeAtEveryWidth)
{
    service.pageCount = 85;
    Open(true);
    auto& bar = dynamic_cast<CExPaneToolBar&>(pane->Bar());
    const QString text = Fmt(LangText(1, 10, 10), 1, 85);
    ASSERT_EQ(bar.InfoText(), text);
    const int textWidth = QFontMetrics(UiFont()).horizontalAdvance(text);
    // The widths start just above that of the text, since a narrower pane could not hold it in any
    // layout, and go up in steps of 4 so that the change between one and two rows is crossed.
    for (int width = textWidth + 8; width <= 480; width += 4) {
        SCOPED_TRACE(width);
        pane->resize(width, 300);
        // Makes sure that the bar has followed the resize; otherwise the checks below would
        // measure the layout of the previous width.
        ASSERT_EQ(bar.width(), pane->contentsRect().width());
        EXPECT_LE(bar.InfoX() + textWidth, bar.width());
        // With no extra row the bar must be at least one row high, and with the text on a row of
        // its own at least two.
        EXPECT_LE((bar.ExtraRows() + 1) * kPaneBarRowHeight, bar.height()) << "the text's row is inside the bar";
    }
}

TEST_F(RecordPaneTest, ThePagerCountsTheRecordsAnAddAndADeleteLeaveListed)
{
    service.rows.clear();
    service.pageCount = 0;
    Open(true);
    const auto pager = [this] { return dynamic_cast<CExPaneToolBar&>(pane->Bar()).InfoText(); };
    const auto text = [](int shown, int pages) { return Fmt(LangText(1, 10, 10), shown, pages); };
    EXPECT_EQ(pager(), text(0, 0)) << "an empty list";

    ASSERT_TRUE(pane->AddRecord());
    // The service still reports 0 pages, so "1 of 1" can only come from the pane counting its own
    // records, not from another read.
    EXPECT_EQ(pager(), text(1, 1)) << "the new record is listed";
    EXPECT_TRUE(Enabled(RecordPaneBase::kCmdGoPage));
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(pager(), text(1, 1));

    Command(RecordPaneBase::kCmdDelete);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(pager(), text(0, 0)) << "the list is empty again";

    // A page of a longer list stands until it is read again.
    EXPECT_EQ(pagerAfterListChange({2, 3}, 0), (PagerState{2, 3}));
    // The second argument is 0 in one call and 5 in the other, and neither moves the pager off
    // page 2 of 3.
    EXPECT_EQ(pagerAfterListChange({2, 3}, 5), (PagerState{2, 3}));
}

TEST_F(RecordPaneTest, OutOfExpertModeTheMenuHasNoDownloadSetupAndNoTrailingSeparator)
{
    Open();
    for (int expert : {1, 0}) {
        GetVersionControl()->m_bExpertMode = expert;
        // The menu is built anew on each call from the current expert mode, and the caller owns
        // it.
        std::unique_ptr<QMenu> menu(pane->CreatePopupMenu());
        ASSERT_TRUE(menu);
        QList<unsigned> ids;
        for (QAction* action : menu->actions())
            ids << (action->isSeparator() ? 0u : action->data().toUInt());
        if (expert)
            EXPECT_EQ(ids, (QList<unsigned>{32785, 32786, 0, 32787, 32788, 0, 32790}));
        else
            EXPECT_EQ(ids, (QList<unsigned>{32785, 32786, 0, 32787, 32788}));
    }
}

// ---- the list-control form -------------------------------------------------------------------

namespace {

constexpr unsigned kListTitles = 0xD0000036;

// The fake records as rows of two columns, in the face site, which has no property page.
class FakeListPane : public FakePane {
public:
    FakeListPane() : FakePane(ListSpec()) {}
    QStringList RowTexts(const FakeRecord& r) const override { return {r.name, QString::number(r.id)}; }

private:
    // Static because it runs while the base class is still being constructed, when no member of
    // this class may be used.
    static RecordPaneSpec ListSpec()
    {
        RecordPaneSpec spec = FakePaneSpec(true);
        // Each column is a title text and a width in pixels; having columns is what separates this
        // spec from that of the tree form.
        spec.columns = {{{1, kListTitles, 1}, 180}, {{1, kListTitles, 4}, 80}};
        return spec;
    }
};

class RecordListFormTest : public RecordPaneTest {
protected:
    void OpenList()
    {
        SetAcPaneMaker([](const QString& name) -> std::unique_ptr<CDockPane> {
            if (name == QStringLiteral("CAcDockFacePane"))
                return std::make_unique<FakeListPane>();
            return nullptr;
        });
        list.Open(23);
        // Setting the inherited pointers lets Command, Enabled and the report helpers work on this
        // site. The inherited page stays null, and the inherited Idle, Names, Item and Select
        // still go to the other fixture, so these tests call them on list instead.
        site = list.site.get();
        pane = list.pane;
    }
    FakeListPane* ListPane() const { return list.pane; }
    void TearDown() override
    {
        // The list site closes before the base TearDown, which clears the service pointer that a
        // worker of this pane may still be using.
        list.Close();
        RecordPaneTest::TearDown();
    }

    RecordSiteFixture<FakeListPane, NoPage> list;
};

} // namespace

TEST_F(RecordListFormTest, RowsCarryTheColumnsAndNoRootItem)
{
    service.pageCount = 2;
    OpenList();
    CMultiTree& rows = pane->Tree();
    EXPECT_FALSE(rows.isHeaderHidden());
    ASSERT_EQ(rows.columnCount(), 2);
    EXPECT_EQ(rows.headerItem()->text(0), LangText(1, kListTitles, 1));
    EXPECT_EQ(rows.headerItem()->text(1), LangText(1, kListTitles, 4));
    EXPECT_EQ(rows.columnWidth(0), 180);
    EXPECT_EQ(pane->Root(), rows.invisibleRootItem()) << "rows are top-level items";
    ASSERT_EQ(rows.topLevelItemCount(), 3) << "the page header is no row";
    EXPECT_EQ(list.Names(), (QStringList{"Sales", "Stores", "Works"}));
    EXPECT_EQ(rows.topLevelItem(1)->text(1), QStringLiteral("2"));
    EXPECT_EQ(pane->TotalPages(), 2);

    // A changed record rewrites every column of its row.
    FakeRecord changed = *pane->RecordOf(rows.topLevelItem(1));
    // The copy is altered and stored back through the pane; changing the id makes a difference in
    // the second column while the name in the first stays the same.
    changed.id = 42;
    pane->StoreRecord(rows.topLevelItem(1), changed);
    EXPECT_EQ(rows.topLevelItem(1)->text(1), QStringLiteral("42"));
}

TEST_F(RecordListFormTest, WithoutAPageThePaneKeepsItsSelectionThroughADelete)
{
    OpenList();
    list.Select({"Sales", "Works"});
    EXPECT_EQ(pane->SelectedCount(), 2);
    list.Select({});
    EXPECT_EQ(pane->SelectedCount(), 0);

    service.deleteFails[QStringLiteral("Stores")] = -3001;
    list.Select({"Sales", "Stores", "Works"});
    ASSERT_EQ(pane->SelectedCount(), 3);
    ClearReport();
    Command(RecordPaneBase::kCmdDelete);
    ASSERT_TRUE(list.Idle());
    EXPECT_EQ(list.Names(), QStringList{"Stores"});
    EXPECT_TRUE(pane->Tree().IsSelected(list.Item("Stores")));
    EXPECT_EQ(pane->SelectedCount(), 1);
    EXPECT_EQ(Colours(NewLines()), (std::vector<uint32_t>{kBlack, kGreen, kRed, kGreen, kRed}));

    // Refresh empties the selection with the list.
    pane->Refresh();
    ASSERT_TRUE(list.Idle());
    // Stores was still selected after the failed delete. The refresh lists it again as a new row,
    // and the old selection is not carried over.
    EXPECT_EQ(pane->SelectedCount(), 0);
    EXPECT_EQ(list.Names(), QStringList{"Stores"});
}

TEST_F(RecordPaneTest, APagingCommandThePageRefusesKeepsThePageShown)
{
    service.pageCount = 3;
    Open(true);
    fixture.ShowInHelpHost();
    frame_input::ClickItemLabel(pane->Tree(), Item("Sales"));
    ASSERT_TRUE(pane->Tree().IsSelected(Item("Sales")));
    frame_input::TypeIntoRow(page->PropList(), page->nameRow, QStringLiteral("Sales North"));
    ASSERT_EQ(page->IsModified(), 1);
    // Taken after the first load and before the click, so any further read of the list shows up as
    // a difference.
    const int listed = service.listCalls.load();
    {
        // Button 2 is Cancel, so the page keeps its edits and the paging command has to be given
        // up.
        commtest::BoxAnswer cancel(2);
        ASSERT_TRUE(frame_input::ClickButton(pane->Bar(), RecordPaneBase::kCmdNextPage));
        EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
    }
    // Should a list have been started after all, it is finished by now and would be seen in the
    // count below.
    ASSERT_TRUE(Idle());
    EXPECT_EQ(service.listCalls.load(), listed) << "the list was read again";
    EXPECT_EQ(pane->CurrentPage(), 1) << "the page number moved on while page 1 stays shown";
    EXPECT_FALSE(Enabled(RecordPaneBase::kCmdFirstPage));
    EXPECT_EQ(page->IsModified(), 1);
}
