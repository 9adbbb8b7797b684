// The employee page on a fresh system database, offscreen, as the operator uses it: what it
// shows and lets edit for one or several employees, what it refuses before any worker, what a
// save writes, the photo and the identity-card reader. Renders build/test-output/employee-page.png.
#include "access/personnel/employee/EmployeeFilterForm.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeePhotoStrip.h"
#include "access/personnel/employee/EmployeeSite.h"
#include "access/personnel/group/GroupDialogs.h"
#include "access/personnel/card/CardRules.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"

#include "communication/tests/CommTestSupport.h"
#include "core/tests/DataBaseTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TreeClicks.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/crypto/DataProtection.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/ProgramFolder.h"
#include "core/VersionControl.h"
#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace employee_page;

// A reader whose card the test lays on and takes away.
struct ReaderDesk {
    QByteArray record;        // empty: no card
    // A null image stands for a card without a picture. FakeReader::read then removes whatever
    // lies at the photo path, so a picture from an earlier read cannot pass for this card's.
    QImage picture;
    // Counts calls to read, with or without a card on the desk, so zero proves that the page did
    // not ask the reader at all.
    int reads = 0;
};

// The reader keeps only a reference to the test's desk. A test can therefore change the card after
// the page has made its reader, and the next read sees the change. The desk must outlive the
// reader.
class FakeReader : public IIdCardReader {
public:
    explicit FakeReader(ReaderDesk& desk) : m_desk(desk) {}
    int open() override { return 0; }
    // Returns 1 when no card lies on the desk and leaves the record and the file alone. With a
    // card it returns 0, hands over the record and brings the file at photoPath into line with the
    // picture: written as BMP, or removed.
    int read(QByteArray& record, const QString& photoPath) override
    {
        // Counted before the check for a card, so that an attempt on an empty reader shows as
        // well.
        ++m_desk.reads;
        if (m_desk.record.isEmpty())
            return 1;
        record = m_desk.record;
        // A card without a picture leaves none at the path.
        if (!m_desk.picture.isNull())
            m_desk.picture.save(photoPath, "BMP");
        else
            QFile::remove(photoPath);
        return 0;
    }
    void close() override {}

private:
    ReaderDesk& m_desk;
};

// Builds a card record of IdCardRecord::kSize zero bytes with the texts written over it at fixed
// byte offsets. Each UTF-16 unit goes low byte first, so 'L' (U+004C) at offset 0 becomes 4C 00,
// and "Lee Ann" takes bytes 0 to 13. What is not written stays zero. The lambda checks no lengths:
// a name over 28 units would run into the birth date at byte 56.
QByteArray ReaderRecord(const QString& name, const QString& birth, const QString& code)
{
    QByteArray bytes(IdCardRecord::kSize, '\0');
    const auto put = [&](int at, const QString& text) {
        for (int i = 0; i < text.size(); ++i) {
            bytes[at + 2 * i] = char(text[i].unicode() & 0xFF);
            bytes[at + 2 * i + 1] = char(text[i].unicode() >> 8);
        }
    };
    put(0, name);
    put(56, birth);
    put(148, code);
    put(260, QStringLiteral("2"));
    return bytes;
}

// The usual course of a test is to store its employees, call Open, select, edit and save, then
// read the tables back with Column. Settings that shape the panes, such as the pane maker, have to
// be in place before Open. A test that opens the page several times closes the fixture itself and
// sets page to null after each round.
class EmployeePageTest : public ::testing::Test {
protected:
    // The profile and the reader maker are program-wide settings, so they are installed before any
    // test body can open a page. The two departments give the Store calls IDs 1 and 2 to refer to.
    void SetUp() override
    {
        SetUiProfile(&profile);
        // Each call makes a new reader, yet they share the one desk, so it does not matter when or
        // how often the page asks for one. The lambda holds this, which is why TearDown takes it
        // out again.
        SetIdCardReaderMaker([this] { return std::make_unique<FakeReader>(desk); });
        Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Sales'), (2, 'Works')"));
    }
    // The order matters: pending edits are dropped first, then the page is closed while its
    // settings still stand, and only then are the program-wide settings put back. A setting left
    // behind, such as card format 1, would change how later tests in the same process behave.
    void TearDown() override
    {
        // Null when the test never opened a page or has closed it already; otherwise the edits are
        // dropped so that closing meets none.
        if (page)
            page->ClearModify();
        fixture.Close();
        SetIdCardReaderMaker({});
        SetAcPaneMaker({});
        GetVersionControl()->m_nCardFormat = 0;
        GetVersionControl()->m_bExpertMode = 1;
        SetUiProfile(nullptr);
    }

    void Exec(const QString& sql, const QVariantList& params = {}) { ExecSystem(sql, params); }
    QStringList Column(const QString& sql, const QVariantList& params = {}) { return SystemColumn(sql, params); }
    // Adds the employee through the server class and not by plain SQL, so a card number gets its
    // row in Card as well. The ID returned is the one EmployeeAdd puts into the record. The
    // defaults of -1 stand for no department and no card. A failed add is reported, but the test
    // goes on.
    int Store(const QString& name, int department = -1, qint64 card = -1)
    {
        CEmployeeData e;
        e.EmployeeName = name;
        e.DepartmentID = department;
        e.CardNumber = card;
        EXPECT_GE(CAcServer().EmployeeAdd(e), 0) << name.toStdString();
        return e.EmployeeID;
    }
    // An employee whose stored photo is a red picture in Photos/ under that file name.
    int StoreWithPhoto(const QString& name, const QString& file)
    {
        const QDir folder(ProgramFolder());
        folder.mkpath(QStringLiteral("Photos"));
        const int id = Store(name);
        // The column holds the bare file name; the page looks for it in Photos under the program
        // folder. It is set by SQL, so no copying of the page's own takes part.
        Exec(QStringLiteral("UPDATE Employee SET Photo = ? WHERE EmployeeID = ?"), {file, id});
        QImage red(30, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        EXPECT_TRUE(red.save(folder.filePath(QStringLiteral("Photos/") + file)));
        return id;
    }
    // Opens the site and copies the fixture's pointers for short use in the tests. They are
    // borrowed: after fixture.Close they must not be used until the next Open.
    void Open()
    {
        fixture.Open(15);
        site = fixture.site.get();
        pane = fixture.pane;
        page = fixture.page;
    }
    bool Idle() { return fixture.Idle(); }
    void Select(const QStringList& names) { fixture.Select(names); }
    CProperty* Row(int id) { return page->Row(id); }
    // Chooses an option of a row as the grid does.
    void Choose(int id, uint32_t data)
    {
        // Sets a row's option by its data value. A mixed row goes through UpdateValue with the
        // option's text. For a plain row the text, the option data and the modified flag are set
        // one by one, and the page is then told by hand, because it keeps its own mask of changed
        // rows.
        CProperty* row = Row(id);
        if (row->IsMultiValue()) {   // the operator's choice replaces the mixed mark
            row->SetCurOptionItemData(data);
            row->UpdateValue(row->GetOptionByData(data));
            return;
        }
        row->SetValue(PropVariant::Bstr(row->GetOptionByData(data)));
        row->SetCurOptionItemData(data);
        row->SetModifiedFlag();
        page->OnPropertyModified(0, row);
    }
    void Type(int id, const QString& text) { commtest::TypeInRow(page->PropList(), Row(id), text); }
    // A row's text set as an edit that empties it.
    void Clear(int id)
    {
        Row(id)->SetValue(PropVariant::Bstr(QString()));
        Row(id)->SetModifiedFlag();
        page->OnPropertyModified(0, Row(id));
    }
    QStringList ReportLines() const
    {
        const CReportLog& log = site->ReportPane()->Log();
        QStringList lines;
        for (int i = 0; i < log.LineCount(); ++i)
            lines << log.Line(i);
        return lines;
    }
    // True only if the save started a worker and the site came to rest afterwards. A save that was
    // refused or had nothing to do gives false.
    bool Saves()
    {
        page->OnSave();
        // Read straight after OnSave, because once Idle has run the worker is done and the slot is
        // free again. Idle stands first in the return so that it is waited for in either case.
        const bool started = pane->Slot().busy();
        return Idle() && started;
    }

    // Members are destroyed in reverse order: the fixture with its page goes first, then the desk
    // its readers refer to, then the profile and the environment. Moving the fixture up would
    // break that.
    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    ReaderDesk desk;
    RecordSiteFixture<CAcDockEmployeePane, CAcDockEmployeeProp> fixture;
    CAcSite* site = nullptr;
    CAcDockEmployeePane* pane = nullptr;
    CAcDockEmployeeProp* page = nullptr;
};

TEST_F(EmployeePageTest, ThePhotoAreaAsksForItsOwnTopicAndTheRestOfThePageForThePages)
{
    Open();
    HelpTopicHost& host = fixture.ShowInHelpHost();
    EmployeePhotoStrip* strip = page->PhotoStrip();
    const QPoint photo = strip->PhotoArea().center();
    // Ten pixels under the photo's lower edge but still on the strip. The assertion below guards
    // this: on a lower strip the click would miss the widget and the case would prove nothing.
    const QPoint belowPhoto(strip->PhotoArea().center().x(), strip->PhotoArea().bottom() + 10);
    ASSERT_LT(belowPhoto.y(), strip->height());
    // The photo answers with topic 1212 to the left and the right button, the rest of the page
    // with 1192. The empty list for the middle button means that no topic may be asked for.
    ExpectHelpTopics(host.topics, {
        {"left on the photo", strip, photo, Qt::LeftButton, {1212}},
        {"right on the photo", strip, photo, Qt::RightButton, {1212}},
        {"middle on the photo", strip, photo, Qt::MiddleButton, {}},
        {"left below the photo", strip, belowPhoto, Qt::LeftButton, {1192}},
        {"right on the tool bar", &page->ToolBar(), QPoint(page->ToolBar().width() - 5, 5), Qt::RightButton, {1192}},
    });
}

TEST_F(EmployeePageTest, WhatTheSelectionShowsAndLetsEdit)
{
    Store(QStringLiteral("Ann"), 1, 500);
    Store(QStringLiteral("Bob"), 2);
    Store(QStringLiteral("Cid"), 2);
    Open();
    // nameEnabled is checked against both the name and the code row, since both belong to one
    // person and are locked together once several are selected.
    struct Case {
        const char* label;
        QStringList selected;
        bool nameEnabled, cardEnabled, pinEnabled, groupEnabled, flagEnabled;
        bool departmentMixed;
    };
    // Ann is in department 1, Bob and Cid are in 2. So Ann with Bob gives a mixed department and
    // Bob with Cid a common one, while the enabled rows are the same for both pairs.
    const Case cases[] = {
        {"one", {"Ann"}, true, true, true, true, true, false},
        {"two departments", {"Ann", "Bob"}, false, false, true, true, true, true},
        {"one department", {"Bob", "Cid"}, false, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        EXPECT_EQ(page->ShownCount(), int(c.selected.size())) << c.label;
        EXPECT_EQ(Row(Prop::Name)->IsEnabled(), c.nameEnabled) << c.label;
        EXPECT_EQ(Row(Prop::Code)->IsEnabled(), c.nameEnabled) << c.label;
        EXPECT_EQ(Row(Prop::Card)->IsEnabled(), c.cardEnabled) << c.label;
        EXPECT_EQ(Row(Prop::Pin)->IsEnabled(), c.pinEnabled) << c.label;
        EXPECT_EQ(Row(Prop::Group)->IsEnabled(), c.groupEnabled) << c.label;
        EXPECT_EQ(Row(Prop::Flag0)->IsEnabled(), c.flagEnabled) << c.label;
        EXPECT_EQ(Row(Prop::Department)->IsMultiValue(), c.departmentMixed) << c.label;
        EXPECT_FALSE(Row(Prop::Flag2)->IsVisible()) << "limited uses are never shown";
    }
    Select({"Ann"});
    EXPECT_EQ(Row(Prop::Card)->GetValue().ToString(), QStringLiteral("500"));
    EXPECT_EQ(Row(Prop::Department)->GetValue().ToString(), QStringLiteral("Sales"));
}

TEST_F(EmployeePageTest, AnUnreadableListShowsNothingAndLeavesNoCommandOn)
{
    Store(QStringLiteral("Ann"));
    Store(QStringLiteral("Bob"));
    // With Bob left and Ann not, the two together give both the Left and the Return command
    // someone to act on once the list can be read.
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 4 WHERE EmployeeName = 'Bob'"));   // left
    // Asks the pane for a command's state by passing it a CCmdUI for that command and reading back
    // whether it ended up enabled.
    const auto enabled = [this](unsigned command) {
        CCmdUI ui(command);
        pane->OnUpdateCmdMsg(ui);
        return ui.Enabled() != 0;
    };
    struct Case {
        const char* table;
        unsigned failedText;   // the red line's text before the error text
    };
    // One table for each list the page needs: the departments and the access groups. Each has its
    // own message, so the text number also shows which read failed.
    const Case cases[] = {{"Department", 60}, {"Employees", 62}};
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        // The rename makes the read fail but keeps the rows, so renaming back restores the list.
        // It comes before Open, so the page meets the failure from the start.
        Exec(QStringLiteral("ALTER TABLE %1 RENAME TO Unreadable").arg(table));
        Open();
        CEmployeeFilter all;
        // Bob has left, so the filter is widened to every state before he is selected together
        // with Ann.
        all.State = employee_filter::kAllStates;
        ASSERT_TRUE(pane->TakeFilter(all, 1u << employee_filter::StateRow));
        ASSERT_TRUE(Idle());
        Select({"Ann", "Bob"});
        // The selection in the tree stands, but the page refuses to take it over: -1 means nothing
        // is shown, and the pane counts nobody as selected. That count is what keeps the commands
        // off.
        EXPECT_EQ(page->ChangeItem(&pane->Tree(), nullptr), -1) << c.table;
        EXPECT_EQ(page->ShownCount(), 0) << c.table;
        EXPECT_EQ(pane->SelectedCount(), 0) << c.table;
        for (int command : {employee_pane::Command::Left, employee_pane::Command::Return, employee_pane::Command::Delete})
            EXPECT_FALSE(enabled(unsigned(command))) << c.table << ", command " << command;
        // Only the message's first line is compared, because the error text of the database
        // follows and is not fixed here.
        const QString failed = LangText(1, CAcDockEmployeeProp::kSection, c.failedText).split(u'\n').front();
        EXPECT_FALSE(ReportLines().filter(failed).isEmpty()) << c.table;

        // The list is read again at the next selection change.
        Exec(QStringLiteral("ALTER TABLE Unreadable RENAME TO %1").arg(table));
        Select({"Ann", "Bob"});
        EXPECT_EQ(page->ShownCount(), 2) << c.table;
        EXPECT_TRUE(enabled(employee_pane::Command::Left)) << c.table;
        EXPECT_TRUE(enabled(employee_pane::Command::Return)) << c.table;
        fixture.Close();
        // Close has ended the page's life, so the pointer is cleared; TearDown would otherwise
        // call ClearModify on it if the next round stopped before its Open.
        page = nullptr;
    }
}

// Extra-field names that cannot be read to their end leave the default names and say why.
TEST_F(EmployeePageTest, ExtraFieldNamesReadOnlyInPartLeaveTheDefaultsAndARedLine)
{
    Store(QStringLiteral("Ann"));
    // This name can be read, since its row lies ahead of the damage. The test expects it to be
    // dropped all the same: names are taken over completely or not at all.
    Exec(QStringLiteral("UPDATE EmpExtInfo SET ExtInfoName = 'Badge' WHERE ExtID = 0"));
    // Thirty names of 900 characters push the table over several database pages. The damage to the
    // last one then leaves row 0 readable, and the read breaks off on the way and not at its
    // start.
    for (int id = 10; id < 40; ++id)  // rows the page passes over, filling further pages
        Exec(QStringLiteral("INSERT INTO EmpExtInfo (ExtID, ExtInfoName) VALUES (?, ?)"), {id, QString(900, u'x')});
    DamageLastRowsPage(QStringLiteral("EmpExtInfo"));
    Open();
    Select({"Ann"});
    const QString failed = LangText(1, CAcDockEmployeeProp::kSection, 67).split(u'\n').front();
    EXPECT_FALSE(ReportLines().filter(failed).isEmpty()) << ReportLines().join(u'\n').toStdString();
    // The default name is the language text with the field's number put in, here 1. "Badge" in its
    // place would mean that a partial read had been taken over.
    EXPECT_EQ(Row(Prop::Ext1)->GetName(), Fmt(LangText(1, 0x10, 8), 1));
}

TEST_F(EmployeePageTest, ASaveWritesTheChangedFieldsToEverySelectedEmployee)
{
    Store(QStringLiteral("Ann"), 1);
    Store(QStringLiteral("Bob"), 2);
    Store(QStringLiteral("Cid"), 2);
    Exec(QStringLiteral("UPDATE Employee SET Job = 'Cook' WHERE EmployeeName = 'Bob'"));
    Open();

    // Two departments: the department shows mixed; chosen, it is written to both, nothing else.
    Select({"Ann", "Bob"});
    Choose(Prop::Department, 2);
    ASSERT_TRUE(Saves());
    // Department and job are joined into one text per employee. "2Cook" shows that Bob's job
    // survived a save that changed only the department, and the third "2" is Cid, who was not
    // selected and was in department 2 already.
    EXPECT_EQ(Column(QStringLiteral("SELECT DepartmentID || IFNULL(Job, '') FROM Employee ORDER BY EmployeeID")),
              (QStringList{"2", "2Cook", "2"}));
    const QString lines = ReportLines().join(u'\n');
    EXPECT_TRUE(lines.contains(Fmt(LangText(1, CAcDockEmployeeProp::kSaveSection, 13), QStringLiteral("Bob"))))
        << "Bob held the department already: unchanged" << lines.toStdString();

    // Several: PIN, group and a flag are saved to all.
    Select({"Ann", "Bob", "Cid"});
    Type(Prop::Pin, QStringLiteral("123456"));
    Choose(Prop::Group, 0);
    // Flag0 is bit 0 of the Flag column, which the query below reads as Flag & 1.
    Choose(Prop::Flag0, 1);
    ASSERT_TRUE(Saves());
    EXPECT_EQ(Column(QStringLiteral("SELECT EmployeesID || '/' || (Flag & 1) FROM Employee")),
              (QStringList{"0/1", "0/1", "0/1"}));
    // The PIN is not stored as typed, so only its presence is checked here: no employee may be
    // left without one.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Employee WHERE Password IS NULL OR Password = ''")),
              QStringList{"0"});
    EXPECT_FALSE(page->IsModified());
}

TEST_F(EmployeePageTest, TheAttendanceFormEditsTheCareFlagAndHasNoGroupPicker)
{
    // The attendance program makes the site's panes in their attendance form.
    SetAcPaneMaker(AttendanceForm<CAcDockEmployeePane, CAcDockEmployeeProp>("CAcDockEmployeePane", "CAcDockEmployeeProp"));
    GetVersionControl()->m_bExpertMode = 0;
    Store(QStringLiteral("Ann"), 1);
    Store(QStringLiteral("Bob"), 1);
    // Any value but 0 counts as care set. Bob's 2 differs from the 1 that the page writes, so it
    // shows later whether he was written to.
    Exec(QStringLiteral("UPDATE Employee SET Care = 2 WHERE EmployeeName = 'Bob'"));
    Open();

    Select({"Ann"});
    EXPECT_EQ(Row(Prop::Flag4)->GetName(), LangText(1, 0xD0010018, 0));
    EXPECT_TRUE(Row(Prop::Flag4)->IsVisible()) << "shown outside expert mode";
    EXPECT_FALSE(Row(Prop::Flag0)->IsVisible()) << "the access flags stay expert only";
    // Text 4 is the "no" of the no/yes pair, and text 5 the "yes".
    EXPECT_EQ(Row(Prop::Flag4)->GetValue().ToString(), LangText(0, 0, 4));
    EXPECT_FALSE(Row(Prop::Group)->IsVisible());
    EXPECT_EQ(Row(Prop::Group)->GetOptionCount(), 0) << "no group list is read";

    Select({"Ann", "Bob"});
    EXPECT_TRUE(Row(Prop::Flag4)->IsMultiValue());
    Choose(Prop::Flag4, 1);
    ASSERT_TRUE(Saves());
    // Choosing yes writes 1 for Ann only. Bob's row said yes already, so his 2 stays. Flag & 16 is
    // bit 4, which the same row edits in the access form; here it has to remain 0 for both.
    EXPECT_EQ(Column(QStringLiteral("SELECT EmployeeName || ':' || Care || '/' || (Flag & 16) FROM Employee ORDER BY EmployeeID")),
              (QStringList{"Ann:1/0", "Bob:2/0"}))
        << "care set where it was not, Flag bit 4 untouched";
}

// A PIN sealed under another installation's key reads as none (a database brought from elsewhere
// before its key file): a rename in either workspace writes back what it read, so the stored PIN
// and its lookup key stay as they were.
TEST_F(EmployeePageTest, ARenameInEitherFormKeepsAPinThisInstallationCannotOpen)
{
    using namespace frame_input;
    // Has the outer form of a sealed PIN, but its content was not made with this installation's
    // key, so opening it fails.
    const QString sealedElsewhere = QStringLiteral("$enc1$") + QString::fromLatin1(QByteArray(48, 'x').toBase64());
    // The access form has to come first: once installed, the attendance pane maker stays until
    // TearDown.
    for (const bool attendance : {false, true}) {
        SCOPED_TRACE(attendance ? "attendance" : "access");
        if (attendance)
            SetAcPaneMaker(
                AttendanceForm<CAcDockEmployeePane, CAcDockEmployeeProp>("CAcDockEmployeePane", "CAcDockEmployeeProp"));
        Exec(QStringLiteral("DELETE FROM Employee"));
        const int ann = Store(QStringLiteral("Ann"), 1);
        // Written by SQL, past the server, which would seal the PIN itself and work out its own
        // PinKey. The plain 'key' can be told from any value that a save would compute.
        Exec(QStringLiteral("UPDATE Employee SET Password = ?, PinKey = 'key' WHERE EmployeeID = ?"), {sealedElsewhere, ann});
        Open();
        fixture.ShowInHelpHost();
        ClickItemLabel(pane->Tree(), fixture.Item(QStringLiteral("Ann")));
        ASSERT_TRUE(Row(Prop::Name));
        TypeIntoRow(page->PropList(), Row(Prop::Name), QStringLiteral("Anna"));
        QWidget* save = SaveButton(*page);
        ASSERT_TRUE(save && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Column(QStringLiteral("SELECT EmployeeName FROM Employee")), QStringList{"Anna"});
        // Both columns are compared to the letter. A save that wrote the PIN it had read as none
        // would empty them, and one that sealed it again would change them.
        EXPECT_EQ(Column(QStringLiteral("SELECT Password || '|' || PinKey FROM Employee")),
                  QStringList{sealedElsewhere + QStringLiteral("|key")});
        page->ClearModify();
        fixture.Close();
        page = nullptr;
    }
}

TEST_F(EmployeePageTest, RefusalsComeBeforeAnyWorker)
{
    Store(QStringLiteral("Ann"), 1, 900);
    // Gives Ann a second card beside her first, 900. Clearing the first then leaves the second
    // alone, which is the state the second case needs.
    Exec(QStringLiteral("UPDATE Employee SET NFCLow = 55, NFCHigh = 0 WHERE EmployeeName = 'Ann'"));
    Open();
    Select({"Ann"});
    struct Case {
        const char* label;
        std::function<void()> edit;
        QString box;   // the text the box starts with
    };
    const Case cases[] = {
        {"five-digit PIN", [&] { Type(Prop::Pin, QStringLiteral("12345")); },
         HarbixGetErrorMessage(record_frame::kRefusedRecord, EmployeeInvalid::PinLength)},
        {"second card without a first", [&] { Clear(Prop::Card); }, LangText(1, CAcDockEmployeeProp::kSection, 68)},
    };
    for (const Case& c : cases) {
        // Selecting again loads the stored values, so that each case starts without the edit that
        // the case before it made and dropped.
        Select({"Ann"});
        c.edit();
        // The answer has to be waiting before OnSave brings up the box, for nobody else would
        // close it. It then holds the text for the comparison.
        commtest::BoxAnswer ok(0);
        page->OnSave();
        ASSERT_TRUE(commtest::WaitUntil([&] { return ok.Seen() == 1; })) << c.label;
        EXPECT_EQ(ok.Text(), c.box) << c.label;
        // An idle slot after the box shows that the refusal came before any worker was started,
        // and the modified flag shows that the operator's edit is kept for correction.
        EXPECT_FALSE(pane->Slot().busy()) << c.label;
        EXPECT_TRUE(page->IsModified()) << c.label;
        page->ClearModify();
        GetVersionControl()->m_nCardFormat = 0;
    }

    // A nameless new employee.
    ASSERT_TRUE(pane->AddRecord());
    Clear(Prop::Name);
    commtest::BoxAnswer ok(0);
    page->OnSave();
    ASSERT_TRUE(commtest::WaitUntil([&] { return ok.Seen() == 1; }));
    EXPECT_EQ(ok.Text(), HarbixGetErrorMessage(record_frame::kRefusedRecord, EmployeeInvalid::EmptyName));
    EXPECT_FALSE(pane->Slot().busy());
}

TEST_F(EmployeePageTest, TheValidityAsksOnlyBeforeTheCurrentHourAndItsFlagResetsIt)
{
    Store(QStringLiteral("Ann"));
    Open();
    // A day that is never today: the date row starts at the real hour, and a case on that hour
    // would count as unchanged.
    const QDate day(2020, 1, 6);
    // Pins the page's clock to 10:30. The comparison goes by whole hours: 09:00 lies before the
    // current hour and asks, while 10:00 does not, although it is earlier than 10:30.
    page->SetClock([day] { return QDateTime(day, QTime(10, 30)); });
    Select({"Ann"});
    Choose(Prop::Flag3, 1);
    EXPECT_TRUE(Row(Prop::ValidDate)->IsEnabled());
    struct Case {
        QTime valid;
        bool asks;
    };
    for (const Case& c : {Case{QTime(9, 0), true}, Case{QTime(10, 0), false}}) {
        Row(Prop::ValidDate)->SetValue(PropVariant::Date(QDateTime(day, c.valid)));
        Row(Prop::ValidDate)->SetModifiedFlag();
        page->OnPropertyModified(0, Row(Prop::ValidDate));
        commtest::BoxAnswer cancel(2);   // OK and Cancel: the first and the last button
        page->OnSave();
        EXPECT_EQ(cancel.Seen() == 1, c.asks) << c.valid.toString().toStdString();
        if (c.asks) {
            EXPECT_TRUE(page->IsModified()) << "Cancel keeps the edits";
        }
        ASSERT_TRUE(Idle());
        if (c.asks) {
            // Flag & 8 is bit 3, the one behind Flag3. It is still 0 because Cancel stopped the
            // save as a whole, the flag included.
            EXPECT_EQ(Column(QStringLiteral("SELECT Flag & 8 FROM Employee")), QStringList{"0"}) << "nothing saved";
        } else {
            EXPECT_EQ(Column(QStringLiteral("SELECT substr(ValidDate, 1, 13) FROM Employee")), QStringList{"2020-01-06 10"});
        }
        page->ClearModify();
        // The edits were just dropped, so the row is loaded again and the expiry switched on anew;
        // without it the date row could be disabled for the next case.
        Select({"Ann"});
        Choose(Prop::Flag3, 1);
    }

    // Flags 15 and 17 back to no: their count and date reset and count as unchanged.
    for (const auto& [flag, dependent] : {std::pair{Prop::Flag3, Prop::ValidDate}, std::pair{Prop::Flag2, Prop::ValidNum}}) {
        Choose(flag, 1);
        // Each dependent row first gets a value that counts as changed. Only then does it mean
        // something that switching the flag off clears its bit in the mask.
        Row(dependent)->SetValue(dependent == Prop::ValidNum ? PropVariant::UI4(7)
                                                             : PropVariant::Date(QDateTime(QDate(2027, 1, 2), QTime(8, 0))));
        Row(dependent)->SetModifiedFlag();
        page->OnPropertyModified(0, Row(dependent));
        // The mask has one bit per row, at the position of the row's ID.
        ASSERT_TRUE(page->ModifiedMask() & (1u << dependent));
        Choose(flag, 0);
        EXPECT_FALSE(Row(dependent)->IsEnabled()) << dependent;
        EXPECT_FALSE(page->ModifiedMask() & (1u << dependent)) << dependent;
    }
}

// Controllers keep a card's valid date with a two-digit year: a date outside 2000-01-01 00:00 ..
// 2099-12-31 23:00 is refused with its field before any worker, typed or stored by an older version.
TEST_F(EmployeePageTest, AValidDateTheControllersCannotHoldIsRefusedWithItsField)
{
    const int ann = Store(QStringLiteral("Ann"));
    // The expiry is still off, so this date does no harm until Flag3 is switched on. The first
    // case does just that and is refused, though no date was typed.
    Exec(QStringLiteral("UPDATE Employee SET ValidDate = '2100-01-01 00:00:00' WHERE EmployeeID = ?"), {ann});
    Open();
    // In 1999 the permitted dates all lie ahead, so the accepted cases bring no question about a
    // past date. The 1899 date lies before this clock and still has to give the refusal, not the
    // question.
    page->SetClock([] { return QDateTime(QDate(1999, 6, 1), QTime(8, 0)); });   // no question before the refusal
    const QString yes = LangText(0, 0, 5);
    struct Case {
        const char* typed;   // null: only the expiry is switched on, over the stored date
        const char* stored;  // null: refused
    };
    // The refused cases come first, because after them the database must still hold the flag off
    // and the date of 2100. The limits are tested to the hour: 2099-12-31 23 is accepted, and one
    // hour later, 2100-01-01 00, is refused.
    const Case cases[] = {
        {nullptr, nullptr},
        {"1899-12-31 10", nullptr},
        {"2100-01-01 00", nullptr},
        {"2000-01-01 00", "2000-01-01 00"},
        {"2099-12-31 23", "2099-12-31 23"},
    };
    // The operator switches the expiry on, then tries one date after another.
    ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Ann"))});
    CPropList& grid = page->PropList();
    // The expiry is switched on through the row's own editor and stays on, as an unsaved edit,
    // through all the refused cases. It is first written by the first accepted date.
    auto* flag = qobject_cast<QLineEdit*>(ClickRowName(grid, Row(Prop::Flag3)));
    ASSERT_NE(flag, nullptr);
    QTest::keyClicks(flag, yes);
    QTest::keyClick(flag, Qt::Key_Return);
    ASSERT_EQ(Row(Prop::Flag3)->GetValue().ToString(), yes);
    ASSERT_TRUE(Row(Prop::ValidDate)->IsEnabled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "the expiry alone");
        if (c.typed) {
            ClickRowName(grid, Row(Prop::ValidDate));
            TypeAndEnter(QString::fromLatin1(c.typed));
            EXPECT_EQ(Row(Prop::ValidDate)->GetValue().ToDate().toString(QStringLiteral("yyyy-MM-dd HH")),
                      QString::fromLatin1(c.typed));
        }
        commtest::BoxAnswer ok(0);
        QWidget* save = frame_input::SaveButton(*page);
        ASSERT_TRUE(save != nullptr && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        ASSERT_TRUE(Idle());
        if (!c.stored) {
            ASSERT_EQ(ok.Seen(), 1);
            EXPECT_EQ(ok.Text(), HarbixGetErrorMessage(record_frame::kRefusedRecord, EmployeeInvalid::ValidDate));
            EXPECT_TRUE(page->IsModified());
            EXPECT_EQ(Column(QStringLiteral("SELECT (Flag & 8) || ' ' || substr(ValidDate, 1, 13) FROM Employee")),
                      QStringList{"0 2100-01-01 00"})
                << "nothing saved";
            QApplication::setActiveWindow(page->window());   // the closed box gives it back, as a window system does
            continue;
        }
        EXPECT_EQ(ok.Seen(), 0);
        // After a save the flag reads 8, so the text is for example "8 2000-01-01 00": the expiry
        // and its date arrived together.
        EXPECT_EQ(Column(QStringLiteral("SELECT (Flag & 8) || ' ' || substr(ValidDate, 1, 13) FROM Employee")),
                  QStringList{QStringLiteral("8 ") + QString::fromLatin1(c.stored)});
    }
}

TEST_F(EmployeePageTest, ACardChangeReleasesTheOldCard)
{
    const int ann = Store(QStringLiteral("Ann"), -1, 700);
    // A face on the terminals, which must learn the new card.
    Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, 'f', 'k', 2)"), {ann});
    Open();
    Select({"Ann"});
    Type(Prop::Card, QStringLiteral("701"));
    ASSERT_TRUE(Saves());
    // The old card's row stays in the table but belongs to nobody and has state 0. IFNULL is
    // needed because in SQL joining a text with NULL gives NULL, which would hide the state too.
    EXPECT_EQ(Column(QStringLiteral("SELECT IFNULL(EmployeeID, 'NULL') || '/' || CardState FROM Card WHERE CardLow = 700")),
              QStringList{"NULL/0"});
    EXPECT_EQ(Column(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = 701")), QStringList{QString::number(ann)});
    EXPECT_EQ(Column(QStringLiteral("SELECT ModifyFlag FROM BioFeature")), QStringList{"3"});
}

TEST_F(EmployeePageTest, ACardNumberIsTypedAndPastedWhereTheClickLeftTheCaret)
{
    const int ann = Store(QStringLiteral("Ann"));
    const int bob = Store(QStringLiteral("Bob"), -1, 500);
    Open();
    struct Case {
        const char* employee;
        int id;
        const char* typed;
        const char* pasted;
        const char* card;
    };
    // Typed and pasted digits must join in order behind what is there: "4711" and "0815" give
    // 47110815, and Bob's 500 with "1" and "23" gives 500123. A caret left in front of the number,
    // or a selection that typing replaces, would give other numbers.
    const Case cases[] = {
        {"Ann", ann, "4711", "0815", "47110815"},   // an empty field: the click falls past its blanks
        {"Bob", bob, "1", "23", "500123"},          // after the number the field shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.employee);
        Select({QString::fromLatin1(c.employee)});
        QLineEdit* line = ClickRowValue(page->PropList(), Row(Prop::Card));
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, QString::fromLatin1(c.typed));
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(Row(Prop::Card)->GetValue().ToString(), QString::fromLatin1(c.card));
        ASSERT_TRUE(Saves());
        EXPECT_EQ(Column(QStringLiteral("SELECT CardLow FROM Card WHERE EmployeeID = ?"), {c.id}),
                  QStringList{QString::fromLatin1(c.card)});
    }
}

// Two employees selected by clicks in the list, with differing values in every kind of row: what
// is typed or chosen, and only that, is stored for both. Clicks on a date row's name and then its
// value (the birthday and the validity, both differing) open one editor each.
TEST_F(EmployeePageTest, SeveralEmployeesTakeWhatIsTypedOrChosenInEveryKindOfRow)
{
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (5, 'Day shift'), (6, 'Night shift')"));
    Store(QStringLiteral("Ann"));
    Store(QStringLiteral("Bob"));
    Exec(QStringLiteral("UPDATE Employee SET Telephone = '111', Birthday = '1980-01-01 00:00:00', Password = '111111', "
                        "EmployeesID = 6, Flag = 8, ValidDate = '2030-01-01 08:00:00' WHERE EmployeeName = 'Ann'"));
    Exec(QStringLiteral("UPDATE Employee SET Telephone = '999', Birthday = '1985-06-06 00:00:00', Password = '999999', "
                        "EmployeesID = 6, Flag = 8, ValidDate = '2031-02-02 09:00:00' WHERE EmployeeName = 'Bob'"));
    // From here on Ann is in group 5 and Bob in group 6, so the group row is mixed like the
    // others.
    Exec(QStringLiteral("UPDATE Employee SET EmployeesID = 5 WHERE EmployeeName = 'Ann'"));
    Open();
    ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Ann")), fixture.Item(QStringLiteral("Bob"))});
    ASSERT_EQ(page->ShownCount(), 2);
    // Checked first, because a row with a common value would take the simpler path and prove
    // nothing about mixed rows.
    for (int id : {Prop::Telephone, Prop::Birthday, Prop::Pin, Prop::Group, Prop::ValidDate})
        ASSERT_TRUE(Row(id)->IsMultiValue()) << id;
    CPropList& grid = page->PropList();

    // Opening an editor on a mixed date and leaving it with Escape must not put a date in. The
    // validity is not edited after this, so the final query also shows that both stored dates
    // outlived the clicks.
    for (int id : {Prop::Birthday, Prop::ValidDate}) {
        ClickRowName(grid, Row(id));
        ClickRowValue(grid, Row(id));
        EXPECT_TRUE(Row(id)->IsInPlaceEditing()) << id;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(Row(id)->IsMultiValue()) << "a click gives no date: " << id;
    }

    ClickRowName(grid, Row(Prop::Birthday));
    TypeAndEnter(QStringLiteral("1990-05-17"));
    ASSERT_NE(ClickRowValue(grid, Row(Prop::Telephone)), nullptr);
    TypeAndEnter(QStringLiteral("222"));
    ASSERT_NE(ClickRowValue(grid, Row(Prop::Pin)), nullptr);
    TypeAndEnter(QStringLiteral("654321"));

    // The access-group picker: a click on the group, then OK.
    testsupport::ModalAnswer picker("the group picker", testsupport::IsWindowOf<CAcDlgSelGroup>, [](QWidget* window) {
        auto* dialog = static_cast<CAcDlgSelGroup*>(window);
        QTreeWidgetItem* day = nullptr;
        for (int i = 0; i < dialog->Root()->childCount(); ++i)
            if (dialog->Root()->child(i)->text(0) == QStringLiteral("Day shift"))
                day = dialog->Root()->child(i);
        if (day == nullptr)
            return false;
        ClickTreeItems(dialog->Tree(), {day});
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == LangText(1, 2, 1))
                button->click();
        return true;
    });
    ClickRowValue(grid, Row(Prop::Group));
    // The row's editor is a composite widget; the cast reaches the small button at its end that
    // opens the picker.
    auto* editor = dynamic_cast<PropEditorWidgets*>(Row(Prop::Group)->GetEditor());
    ASSERT_TRUE(editor != nullptr && editor->Button() != nullptr);
    // The button acts on the press, and the picker's answer may close the editor with it: the
    // release goes to the button only while it is there.
    QPointer<QWidget> button = editor->Button();
    QTest::mousePress(button, Qt::LeftButton);
    if (button)
        QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(picker.Seen(), 1);
    EXPECT_TRUE(Row(Prop::Group)->IsModified());

    ASSERT_TRUE(Saves());
    // What was entered is now the same for both, while the validity still differs: 2030-01-01 08
    // for Ann and 2031-02-02 09 for Bob.
    EXPECT_EQ(Column(QStringLiteral("SELECT EmployeeName || ' ' || Telephone || ' ' || substr(Birthday, 1, 10) || ' ' || "
                                    "EmployeesID || ' ' || substr(ValidDate, 1, 13) FROM Employee ORDER BY EmployeeName")),
              (QStringList{"Ann 222 1990-05-17 5 2030-01-01 08", "Bob 222 1990-05-17 5 2031-02-02 09"}));
    // The column holds sealed text, so each PIN is opened before it is compared.
    for (const QString& stored : Column(QStringLiteral("SELECT Password FROM Employee"))) {
        QString pin;
        ASSERT_TRUE(UnprotectSecret(stored, &pin));
        EXPECT_EQ(pin, QStringLiteral("654321"));
    }
}

// The gender is typed as well as chosen: what is typed is the choice whose text it names, shown
// and stored alike; a text that names no choice is refused with the editor kept, as refused
// values are. The employee page in both workspaces' forms.
TEST_F(EmployeePageTest, ATypedGenderIsTheChoiceItNamesOrIsRefused)
{
    const QString male = LangText(0, 0, 14);
    const QString female = LangText(0, 0, 15);
    for (bool attendance : {false, true}) {
        SCOPED_TRACE(attendance ? "attendance" : "access");
        if (attendance)
            SetAcPaneMaker(AttendanceForm<CAcDockEmployeePane, CAcDockEmployeeProp>("CAcDockEmployeePane", "CAcDockEmployeeProp"));
        Exec(QStringLiteral("DELETE FROM Employee"));
        const int bob = Store(QStringLiteral("Bob"));
        Open();
        struct Case {
            QString typed;
            QString shown;   // empty: refused
            int stored;
        };
        // The stored value in a refused case is the one the case before left. "female" stores 1,
        // "M" is refused and leaves 1, the male text in capitals stores 0, and "Somebody" leaves
        // 0. So case does not matter, but a single first letter is not enough. Reordering the
        // cases changes the expected values.
        const Case cases[] = {
            {female, female, 1},
            {QStringLiteral("M"), QString(), 1},
            {male.toUpper(), male, 0},
            {QStringLiteral("Somebody"), QString(), 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Bob"))});
            CProperty* gender = Row(Prop::Gender);
            const QString before = gender->GetValue().ToString();
            QWidget* editor = ClickRowName(page->PropList(), gender);
            ASSERT_TRUE(gender->IsInPlaceEditing());
            TypeAndEnter(c.typed);
            if (c.shown.isEmpty()) {
                EXPECT_TRUE(gender->IsInPlaceEditing()) << "refused: the editor stays";
                // The red text marks the refusal. The row's value and the page's modified state
                // must be as before, so a refused entry cannot be saved by accident.
                EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(Qt::red));
                EXPECT_EQ(gender->GetValue().ToString(), before);
                EXPECT_FALSE(page->IsModified());
                // Closes the editor that the refusal kept open, so that the next case starts from
                // a row that is not being edited.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                EXPECT_FALSE(gender->IsInPlaceEditing());
                EXPECT_EQ(gender->GetValue().ToString(), c.shown);
                QWidget* save = frame_input::SaveButton(*page);
                ASSERT_TRUE(save != nullptr && save->isEnabled());
                QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
                ASSERT_TRUE(Idle());
                EXPECT_TRUE(ReportLines().join(u'\n').contains(Fmt(LangText(1, CAcDockEmployeeProp::kSaveSection, 12), QStringLiteral("Bob"))))
                    << ReportLines().join(u'\n').toStdString();
            }
            EXPECT_EQ(Column(QStringLiteral("SELECT Gender FROM Employee WHERE EmployeeID = ?"), {bob}),
                      QStringList{QString::number(c.stored)});
        }
        fixture.Close();
        page = nullptr;
    }
}

// The no/yes rows take a typed entry as the gender row does (the text typed shows in the editor
// and names the entry stored); the row that enables the validity date takes no typing: its keys
// step to the entry whose first letter they are.
TEST_F(EmployeePageTest, TheFlagRowsTakeATypedEntryAsTheGenderRowDoes)
{
    const QString yes = LangText(0, 0, 5);
    // bit is the row's place in the Flag column. typed tells whether the editor shows the letters
    // as they come, or steps to a whole entry instead.
    struct Case {
        int id;
        int bit;
        bool typed;
    };
    const Case cases[] = {
        {Prop::Flag0, 0, true}, {Prop::Flag1, 1, true}, {Prop::Flag4, 4, true}, {Prop::Flag3, 3, false}};
    const int bob = Store(QStringLiteral("Bob"));
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Bob"))});
        CProperty* row = Row(c.id);
        ASSERT_TRUE(row->IsVisible());
        ClickRowName(page->PropList(), row);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, yes.left(2));
        // After two letters a typing row shows just those two, while the stepping row already
        // shows the complete entry. This is the point where the two kinds can be told apart; after
        // Return both hold the same value.
        EXPECT_EQ(editor->text(), c.typed ? yes.left(2) : yes) << "typed text shows as typed";
        QTest::keyClicks(editor, yes.mid(2));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(row->GetValue().ToString(), yes);
        QWidget* save = frame_input::SaveButton(*page);
        ASSERT_TRUE(save != nullptr && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        ASSERT_TRUE(Idle());
        // Shifts the row's own bit down to the lowest place, for example 8 >> 3 = 1 for Flag3. The
        // flags saved by earlier cases stay set and do not disturb the check.
        EXPECT_EQ(Column(QStringLiteral("SELECT (Flag >> ?) & 1 FROM Employee WHERE EmployeeID = ?"), {c.bit, bob}),
                  QStringList{QStringLiteral("1")});
    }
}

// The access group is chosen in its picker, behind the row's "..." button: the row is no list,
// and keys do not step it to another group.
TEST_F(EmployeePageTest, TheAccessGroupIsChosenInItsPickerAlone)
{
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (5, 'Day shift'), (6, 'Night shift')"));
    Store(QStringLiteral("Ann"));
    Exec(QStringLiteral("UPDATE Employee SET EmployeesID = 5 WHERE EmployeeName = 'Ann'"));
    Open();
    ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Ann"))});
    CProperty* group = Row(Prop::Group);
    ASSERT_EQ(group->GetValue().ToString(), QStringLiteral("Day shift"));
    ClickRowValue(page->PropList(), group);
    auto* editor = dynamic_cast<PropEditorWidgets*>(group->GetEditor());
    ASSERT_TRUE(editor != nullptr && editor->Button() != nullptr);
    EXPECT_EQ(editor->Button()->text(), QStringLiteral("..."));
    EXPECT_EQ(editor->List(), nullptr) << "no drop-down list";
    // In a list row, Down and Up would step to a neighbour, and N would find "Night shift" by its
    // first letter. Here none of the three may move the row off group 5.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_N})
        QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(group->GetValue().ToString(), QStringLiteral("Day shift"));
    EXPECT_EQ(group->GetCurOptionItemData(), 5u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(page->IsModified());
}

// A card number that names no card, typed on the page, is refused as the Cards pane refuses it:
// a red line, nothing written. It never becomes another card.
TEST_F(EmployeePageTest, ACardNumberThatNamesNoCardIsRefusedWithARedLine)
{
    Store(QStringLiteral("Ann"), -1, 900);
    Open();
    struct Case {
        const char* typed;
        int format;
        QString reason;
    };
    const QString notACard = LangText(1, card_rules::kCardSection, 44);
    // The card format decides how a typed number is read, so each case brings its own. In format 0
    // both zero and a number that is too long are simply no card; in format 1 the number part has
    // a limit, and passing it has its own reason.
    const Case cases[] = {
        {"0", 0, notACard},
        {"9999999999999", 0, notACard},
        {"00799999", 1, HarbixGetErrorMessage(card_number::Error::NumberPartTooLarge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set before the row is clicked, so that the entry and the save both see the same format.
        GetVersionControl()->m_nCardFormat = c.format;
        ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Ann"))});
        ClickRowName(page->PropList(), Row(Prop::Card));
        TypeAndEnter(QString::fromLatin1(c.typed));
        // The row accepts the entry and shows it in its normalized form; the refusal comes only
        // with the save.
        EXPECT_EQ(Row(Prop::Card)->GetValue().ToString(), NormalizedCardText(QString::fromLatin1(c.typed)));
        page->OnSave();
        EXPECT_FALSE(pane->Slot().busy()) << "no worker";
        // The expected line is the save message with the employee's name, four dashes and the
        // reason, which is how the report tells apart the two kinds of refusal.
        const QString line = Fmt(LangText(1, CAcDockEmployeeProp::kSaveSection, 14), QStringLiteral("Ann"))
                             + QStringLiteral("----") + c.reason;
        EXPECT_TRUE(ReportLines().join(u'\n').contains(line)) << ReportLines().join(u'\n').toStdString();
        EXPECT_TRUE(page->IsModified());
        // Ann's old card is still the one card that belongs to somebody: the refused number
        // neither replaced nor released it.
        EXPECT_EQ(Column(QStringLiteral("SELECT CardLow FROM Card WHERE EmployeeID IS NOT NULL")), QStringList{"900"});
        page->ClearModify();
        GetVersionControl()->m_nCardFormat = 0;
    }
}

TEST_F(EmployeePageTest, ThePhotoBitAndTheCopyIntoPhotos)
{
    const QDir folder(ProgramFolder());
    const int ann = StoreWithPhoto(QStringLiteral("Ann"), QStringLiteral("stored.png"));
    const QString chosen = folder.filePath(QStringLiteral("chosen.JPG"));
    QImage blue(30, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(chosen, "JPG"));
    Open();
    Select({"Ann"});
    const QString stored = page->StoredPhotoPath();
    // Canonical paths are compared, since the page and the test may spell the same file
    // differently.
    ASSERT_EQ(QFileInfo(stored).canonicalFilePath(), QFileInfo(folder.filePath(QStringLiteral("Photos/stored.png"))).canonicalFilePath());
    EXPECT_TRUE(page->PhotoLoaded());
    // Picks the photo's own bit out of the mask, so that changes in other rows cannot affect the
    // result.
    const auto bit = [&] { return (page->ModifiedMask() >> Prop::Photo) & 1u; };
    struct Step {
        const char* label;
        std::function<void()> act;
        uint64_t bit;
    };
    // The steps build on each other. The bit follows the difference from the stored photo and not
    // the number of actions: after clearing, taking the stored file again returns it to 0. The
    // last step leaves it at 1, which is what the save below works on.
    const Step steps[] = {
        {"the same file in other case", [&] { page->TakePhoto(stored.toUpper()); }, 0},
        {"clear", [&] { page->ClearPhoto(); }, 1},
        {"the stored file again", [&] { page->TakePhoto(stored); }, 0},
        {"another file", [&] { page->TakePhoto(chosen); }, 1},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(bit(), s.bit) << s.label;
    }
    ASSERT_TRUE(Saves());
    // The copy is named after the employee's ID, as eight hexadecimal digits filled with zeros,
    // and keeps the chosen file's extension as it was written: ID 26 gives 0000001a.JPG.
    const QString name = QStringLiteral("%1.JPG").arg(ann, 8, 16, QLatin1Char('0'));
    EXPECT_EQ(Column(QStringLiteral("SELECT Photo FROM Employee")), QStringList{name});
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Photos/") + name)));

    // A new employee counts its photo as changed from the start.
    ASSERT_TRUE(pane->AddRecord());
    EXPECT_EQ(bit(), 1u);
    page->ClearModify();
}

TEST_F(EmployeePageTest, AChosenFileThatIsNoPictureIsNotCopiedIntoPhotosAndTheLineSaysSo)
{
    const QDir folder(ProgramFolder());
    folder.mkpath(QStringLiteral("Photos"));
    const int ann = Store(QStringLiteral("Ann"));
    const QString chosen = folder.filePath(QStringLiteral("holiday.jpg"));
    QFile text(chosen);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Plain text under a picture's extension. The name alone would pass, so the refusal has to
    // come from trying to load the content.
    text.write("Name;Code\r\nAnn;1\r\n");
    text.close();
    Open();
    Select({"Ann"});
    page->TakePhoto(chosen);
    EXPECT_FALSE(page->PhotoLoaded());
    // The save itself still goes through; only the copy is left out, and the report says so.
    ASSERT_TRUE(Saves());
    const QString name = QStringLiteral("%1.jpg").arg(ann, 8, 16, QLatin1Char('0'));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Photos/") + name)));
    EXPECT_TRUE(ReportLines().join(u'\n').contains(Fmt(LangText(1, CAcDockEmployeeProp::kSection, 69), QStringLiteral("Ann"))))
        << ReportLines().join(u'\n').toStdString();
}

TEST_F(EmployeePageTest, TheReaderFillsOneIdleEmployeeOncePerCard)
{
    Store(QStringLiteral("Ann"));
    Store(QStringLiteral("Bob"));
    Open();
    EXPECT_TRUE(page->ReaderPolled());
    desk.record = ReaderRecord(QStringLiteral("Lee Ann"), QStringLiteral("19800105"), QStringLiteral("ID-7"));
    desk.picture = QImage(48, 64, QImage::Format_RGB32);
    desk.picture.fill(Qt::darkGreen);

    Select({"Ann", "Bob"});
    page->PollReader();
    // The card was on the desk already, so zero reads means that the page did not ask, and not
    // that it found nothing.
    EXPECT_EQ(desk.reads, 0) << "nothing with two shown";
    Select({"Ann"});
    // Puts the page into the state it has while an operation runs. The matching call with 0 has to
    // follow, or the read further down would not happen either.
    page->DisableForOp(1);
    page->PollReader();
    EXPECT_EQ(desk.reads, 0) << "nothing while busy";
    page->DisableForOp(0);

    page->PollReader();
    EXPECT_EQ(Row(Prop::Name)->GetValue().ToString(), QStringLiteral("Lee Ann"));
    EXPECT_EQ(Row(Prop::Code)->GetValue().ToString(), QStringLiteral("ID-7"));
    EXPECT_EQ(Row(Prop::Birthday)->GetValue().ToDate().date(), QDate(1980, 1, 5));
    EXPECT_EQ(Row(Prop::Gender)->GetCurOptionItemData(), 1u);
    EXPECT_TRUE(page->PhotoLoaded());
    EXPECT_FALSE(page->PhotoPath().startsWith(QDir::tempPath() + QStringLiteral("/korveltmp")))
        << "the picture goes to a folder of the program's own";
    // The values from the card count as edits like typed ones, so a save would write them.
    const uint64_t mask = page->ModifiedMask();
    EXPECT_TRUE(mask & (1u << Prop::Name));
    EXPECT_TRUE(mask & (1u << Prop::Birthday));

    // Left on the reader, the card is not applied again.
    Type(Prop::Name, QStringLiteral("Ann"));
    page->PollReader();
    EXPECT_EQ(Row(Prop::Name)->GetValue().ToString(), QStringLiteral("Ann"));
    // Taken off and laid on again, it is.
    const QByteArray card = desk.record;
    // The page has to see the empty reader once in between. Without this poll the same record
    // would look as if it had been lying there all along and would be passed over.
    desk.record.clear();
    page->PollReader();
    desk.record = card;
    page->PollReader();
    EXPECT_EQ(Row(Prop::Name)->GetValue().ToString(), QStringLiteral("Lee Ann"));

    site->resize(900, 520);
    const QImage picture = SaveAndGrabPicture(*site, "employee-page.png");
    ASSERT_FALSE(picture.isNull());
    EmployeePhotoStrip* strip = page->PhotoStrip();
    // The photo area is given in the strip's coordinates, while the picture shows the whole site,
    // so its corner is mapped over.
    const QRect area(strip->mapTo(site, strip->PhotoArea().topLeft()), strip->PhotoArea().size());
    // More than 6144 green pixels are needed. The card's picture has only 48 x 64 = 3072, so the
    // check passes only if the photo is scaled up to its area.
    EXPECT_GT(CountPixels(picture, area, QColor(Qt::darkGreen)), 96 * 128 / 2) << "the photo fills its area";
    page->ClearModify();
}

// A card read with no picture still makes the reader's picture the employee's photo: the page
// shows that none could be loaded, and the photo counts as changed.
TEST_F(EmployeePageTest, ACardReadWithoutAPictureTakesTheReadersPathAndShowsNoPhoto)
{
    // Starts from a photo that loads, so that the missing one below cannot be confused with an
    // employee who never had any.
    StoreWithPhoto(QStringLiteral("Ann"), QStringLiteral("stored.png"));
    Open();
    ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Ann"))});
    ASSERT_TRUE(page->PhotoLoaded());
    ASSERT_EQ((page->ModifiedMask() >> Prop::Photo) & 1u, 0u);

    // The card is laid on the reader; the page's own timer reads it.
    desk.record = ReaderRecord(QStringLiteral("Lee Ann"), QStringLiteral("19800105"), QStringLiteral("ID-7"));
    // The wait lets the event loop run, which is what fires the page's timer; PollReader is not
    // called by hand here. The limit only ends a test that hangs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Row(Prop::Name)->GetValue().ToString() == QStringLiteral("Lee Ann"); }, korvtest::kHangMs));
    EXPECT_EQ(QFileInfo(page->PhotoPath()).fileName(), QStringLiteral("korveltmp.bmp"));
    EXPECT_FALSE(page->PhotoLoaded());
    // The photo's path has moved from the stored file to the reader's, and that alone makes it
    // count as changed, whether or not a picture could be loaded.
    EXPECT_EQ((page->ModifiedMask() >> Prop::Photo) & 1u, 1u);
    page->ClearModify();
}

} // namespace
