// Steps 1-6 of the road: the first start, the controllers, schedules and access group, the card
// holders and their faces, the smart download and the upload of what happened at the doors.
#include "tests/system/RoadFixture.h"
#include "tests/system/RoadMonth.h"

#include "shell/frame/MainMenu.h"
#include "tests/support/XlsTestWriter.h"
#include "ui/ExMessageBox.h"
#include "ui/bars/ExToolBar.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/grid/ExListCtrl.h"
#include "ui/propgrid/PropKinds.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <bit>
#include <set>

namespace road {

// 1: the first start on an empty folder; the administrator sets a password and logs in again.
void Road::FirstStart()
{
    StepClock clock("1 first start, login, password");
    // A database left in the folder would make this an ordinary start, so the step stops here if
    // there is one.
    ASSERT_FALSE(QFile::exists(copy.File(QStringLiteral("Database/Property2.mdb"))));
    StartProgram(QString());
    EXPECT_EQ(offeredName, QStringLiteral("Administrator"));
    EXPECT_GT(g_user.m_nUserID, 0);
    EXPECT_TRUE(QFile::exists(copy.File(QStringLiteral("Database/Property2.mdb"))));
    ASSERT_EQ(run->App().SubSystems().size(), 2) << "both plug-ins are hosted";

    // The answer is registered before the command, because the dialog opens while the command
    // runs.
    answers.Expect("CDlgChangePwd", [](QWidget* modal) {
        auto* dialog = qobject_cast<CDlgChangePwd*>(modal);
        dialog->OldBox()->clear();
        dialog->NewBox()->setText(kPassword);
        dialog->RepeatBox()->setText(kPassword);
        dialog->accept();
        return true;
    });
    run->Frame()->OnCmdMsg(MainCommand::ChangePassword);
    // He logs in again with the new one.
    answers.Expect("CDlgLogin", LogInWith(kPassword));
    // Logging in with the new password shows that the change took effect and was not merely
    // accepted by the dialog.
    run->Frame()->OnCmdMsg(MainCommand::Relogin);
    // An answer still pending means its dialog never came up; without this check a menu command
    // that did nothing could pass.
    EXPECT_TRUE(answers.Pending().isEmpty()) << answers.Pending().join(u',').toStdString();
    EXPECT_GT(g_user.m_nUserID, 0);
    EXPECT_EQ(run->Frame()->StatusBar()->PaneText(CKorvelFrame::kUserPane), QStringLiteral("User: Administrator"));
    const QString stored =
        Column(QStringLiteral("SELECT UserPassword FROM \"User\" WHERE UserName = 'Administrator'")).value(0).toString();
    // An empty column would pass the next check without proving anything, so it is ruled out
    // first.
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(kPassword)) << "never stored in the clear";
    // A picture of eight colours or fewer fails, which catches a window that came up blank.
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("1-first-start.png"))), 8);
}

// 2: the network controllers by LAN discovery, the bus by its search and the page, clocks set.
void Road::Controllers()
{
    StepClock clock("2 controllers, clocks");
    ASSERT_NE(op->Open(kControllerSite), nullptr);
    // Returning false leaves the answer pending until the scan has listed both network
    // controllers; accepting earlier would add too few.
    answers.Expect("CDlgAddCtrl", [](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>();
        if (!list || list->topLevelItemCount() < 2)
            return false;  // still scanning
        auto* all = modal->findChild<QCheckBox*>();
        // A click toggles the box, so it is clicked only when it is not yet checked.
        if (!all->isChecked())
            all->click();
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    ASSERT_TRUE(op->ListCommand(kCmdLanAdd));
    for (const Building::Network& n : building.addresses) {
        // The underscore ends the address in the controller's name, so an address ending in .1
        // does not also match one ending in .12.
        const QStringList names = op->ItemTexts().filter(QString::fromStdString(n.ip + '_'));
        EXPECT_EQ(names.size(), 1) << n.ip << ": " << op->ItemTexts().join(u',').toStdString();
        // The order of this list matters: network controllers first, then those on the bus. The
        // smart download step pairs it by index with building.All().
        controllerNames << names;
    }

    answers.Expect("CAcDlgSearchCtrl", [](QWidget* modal) {
        auto* grid = modal->findChild<CPropList*>();
        // Sets a row's option and its shown text together, so that the two agree when the dialog
        // is accepted.
        const auto choose = [grid](int id, uint32_t data) {
            CProperty* row = grid->FindItemByData(uint32_t(id));
            row->SetCurOptionItemData(data);
            row->SetValue(PropVariant::Bstr(row->GetOptionByData(data)));
        };
        choose(kSearchMode, 0);
        choose(kSearchCom, kBusCom);
        grid->FindItemByData(kSearchFirst)->SetValue(PropVariant::I4(1));
        grid->FindItemByData(kSearchLast)->SetValue(PropVariant::I4(4));
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    ASSERT_TRUE(op->ListCommand(kCmdSearch));
    // The search is checked by its report alone; the bus controllers are entered by hand in the
    // loop below.
    const QStringList found = op->ReportLines().filter(QStringLiteral("QB-610"));
    EXPECT_EQ(found.size(), 2) << op->ReportLines().join(u'\n').toStdString();

    for (int address : Building::kBusAddresses) {
        const QString name = QStringLiteral("Bus %1").arg(address);
        ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
        op->Choose(kCtrlType, kTypeQB610);
        op->Choose(kCtrlLink, 0);
        op->Choose(kCtrlComPort, kBusCom);
        op->Type(kCtrlBusAddress, QString::number(address));
        op->Type(kCtrlName, name);
        ASSERT_TRUE(op->Save()) << name.toStdString() << '\n' << op->ReportLines().join(u'\n').toStdString();
        controllerNames << name;
    }
    // Network and bus controllers together: a controller stored twice, once by a search and once
    // by hand, would show here.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller")), 4);

    op->Select(controllerNames);
    ASSERT_TRUE(op->ListCommand(kCmdAdjustTime)) << op->ReportLines().join(u'\n').toStdString();
    const int year = QDate::currentDate().year();
    // The simulated devices are asked, not the program's own report. Only the year is compared, so
    // the time the command takes does not matter.
    for (const auto& [endpoint, address] : building.All())
        EXPECT_EQ(building.sim.Controller(endpoint, address).clock.year, year)
            << endpoint << '/' << address << '\n' << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("2-controllers.png"))), 8);
    HideHelpPane(op->Site());
    KeepLayout(kControllerSite);
}

namespace {

// A time put into a cell of a grid page and left, as its editor does.
void EditTime(ExListView* view, GridListModel& cells, int row, int column, QTime time)
{
    // The cell takes a full date and time, and the date here only carries the time. The commit
    // goes straight to the model, so the signal that an editor would send on leaving the cell is
    // emitted by hand.
    ASSERT_TRUE(cells.CommitDate(row, column, QDateTime(QDate(2000, 1, 1), time), true)) << row << '/' << column;
    emit view->GridEndEdit(row, column);
}

template <class Cells>
void ChooseInGrid(ExListView* view, Cells& cells, int row, int column, int option)
{
    // The option is passed on unchanged: callers give a value such as kGranted or an index into
    // the cell's option texts. A failed assertion leaves only this helper, and the calling step
    // goes on.
    ASSERT_TRUE(cells.CommitOption(row, column, option)) << row << '/' << column;
    emit view->GridEndEdit(row, column);
}

} // namespace

// 2: a week schedule, a holiday schedule, a department and an access group with its rights on
// three readers, each on its page.
void Road::SchedulesAndGroup()
{
    StepClock clock("2 schedules, department, access group");
    // The week schedule has to be saved before the access group, whose page offers it by name
    // further down.
    ASSERT_NE(op->Open(kWeekSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kWeekName);
    auto* week = op->Page()->findChild<CExListCtrl*>();
    ASSERT_NE(week, nullptr);
    // Rows 0 to 6 are the days; columns 1 and 2 take the start and the end, 07:00 and 19:00.
    for (int day = 0; day < 7; ++day) {
        EditTime(week, week->Cells(), day, 1, QTime(7, 0));
        EditTime(week, week->Cells(), day, 2, QTime(19, 0));
    }
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("2-week-schedule.png"))), 8);
    KeepLayout(kWeekSite);

    ASSERT_NE(op->Open(kHolidaySite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kHolidayName);
    auto* date = dynamic_cast<CPropEnableDateTime*>(op->Row(kFirstHolidayRow));
    ASSERT_NE(date, nullptr);
    // The date is set on the row directly, so the modified flag and the notice to the page, which
    // editing would bring, are given by hand before saving.
    date->SetDate(QDateTime(QDate(2008, 12, 25), QTime(0, 0)), true);
    date->SetModifiedFlag();
    op->Page()->OnPropertyModified(op->Page()->PropList().GetDlgCtrlID(), date);
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();

    // The department is needed in the next step, where the employee page looks it up by this name.
    ASSERT_NE(op->Open(kDepartmentSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kDepartmentName);
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();

    ASSERT_NE(op->Open(kGroupSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kGroupName);
    auto* rights = op->Page()->findChild<CExListCtrlBig*>();
    ASSERT_NE(rights, nullptr);
    // The rows may arrive after the page has opened, so the loop below waits until there are
    // enough of them.
    ASSERT_TRUE(WaitUntil([&] { return rights->GetItemCount() >= kRightReaders; }));
    for (int row = 0; row < kRightReaders; ++row) {
        ChooseInGrid(rights, rights->Cells(), row, kRightColumn, int(kGranted));
        const ItemType* weeks = rights->GetItemType(row, kWeekColumn);
        ASSERT_NE(weeks, nullptr);
        // indexOf gives -1 when the schedule is not offered; the assertion stops that from being
        // committed as an option.
        const int office = int(weeks->m_optionTexts.indexOf(kWeekName));
        ASSERT_GE(office, 0) << weeks->m_optionTexts.join(u',').toStdString();
        ChooseInGrid(rights, rights->Cells(), row, kWeekColumn, office);
    }
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();
    // The joins count only rights that point at both names. The names in the query are literals
    // and have to change together with kGroupName and kWeekName.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader r JOIN Employees g ON g.EmployeesID = r.EmployeesID "
                                   "JOIN WeekSchedule w ON w.WeekID = r.WeekID WHERE g.EmployeesName = 'Staff' "
                                   "AND w.WeekName = 'Office hours'")),
              kRightReaders);
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("2-access-group.png"))), 8);
    KeepLayout(kGroupSite);
}

namespace {

// The option of a page row that shows this text.
uint32_t OptionData(CProperty* row, const QString& text)
{
    // Finds the data for a text by trying the values 0 to 4095 in turn and returning the first
    // match. The found flag tells a real option from the text returned for unused data. A text
    // that is not found fails the test but returns 0, so the caller carries on.
    for (uint32_t data = 0; data < 4096; ++data) {
        bool found = false;
        if (row->GetOptionByData(data, &found) == text && found)
            return data;
    }
    ADD_FAILURE() << "no option " << text.toStdString();
    return 0;
}

} // namespace

// The shown employee's access group, chosen in its picker: F4 on the group row runs its "..."
// button, the group is clicked and the picker closed with OK.
void Road::ChooseGroupInPicker(const QString& name)
{
    answers.Expect("CAcDlgSelGroup", [name](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>();
        QTreeWidgetItem* group = nullptr;
        // The iterator walks the whole tree, so a group nested under another is found as well.
        for (QTreeWidgetItemIterator it(tree); *it != nullptr && group == nullptr; ++it)
            if ((*it)->text(0) == name)
                group = *it;
        if (group == nullptr)
            return false;  // still listing
        tree->setCurrentItem(group);
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    CPropList& grid = op->Page()->PropList();
    CProperty* row = op->Row(kEmpGroup);
    ASSERT_NE(row, nullptr);
    // The key press acts on the grid's current row, so focus and selection have to be in place
    // before F4 is sent.
    grid.setFocus();
    grid.SetCurSel(row);
    QTest::keyClick(&grid, Qt::Key_F4);
    ASSERT_TRUE(answers.Pending().isEmpty()) << "the picker came up";
    // If an editor still has the focus, Return finishes it before the row's value is read.
    if (QWidget* editor = QApplication::focusWidget())
        QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(row->GetValue().ToString(), name);
}

// The shown employee's photo, chosen through Import Photo.
void Road::ImportPhoto()
{
    // An uncompressed picture: a face terminal takes photos of 30 KB to 512 KB only.
    const QString file = copy.File(QStringLiteral("face.bmp"));
    // At three bytes a pixel this is 240 * 320 * 3 = 230,400 bytes, or 225 KB, well inside the
    // terminal's range. A smaller picture or a compressed format could drop below 30 KB.
    QImage face(240, 320, QImage::Format_RGB888);
    face.fill(QColor(200, 160, 120));
    ASSERT_TRUE(face.save(file));
    answers.Expect("QFileDialog", [file](QWidget* modal) { return ChooseFile(modal, file); });
    // This command goes to the page that shows the employee, unlike the add command, which goes to
    // the list.
    ASSERT_TRUE(Operator::Command(dynamic_cast<CCommandTarget*>(op->Page()), kCmdImportPhoto));
    EXPECT_TRUE(answers.Pending().isEmpty());
}

// 3: card holders typed on the employee page, with cards, PINs, department and group.
void Road::CardHolders()
{
    StepClock clock("3 card holders");
    ASSERT_NE(op->Open(kEmployeeSite), nullptr);
    for (int i = 1; i <= kTypedHolders; ++i) {
        ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
        op->Type(kEmpName, HolderName(i));
        // The number is padded to three digits, so the first holder gets E001.
        op->Type(kEmpCode, QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')));
        op->Choose(kEmpDepartment, OptionData(op->Row(kEmpDepartment), kDepartmentName));
        op->Type(kEmpCard, QString::number(HolderCard(i)));
        op->Type(kEmpPin, HolderPin(i));
        ChooseGroupInPicker(kGroupName);
        // Only the first holder gets a photo. The file count below and the face step both depend
        // on that.
        if (i == 1)
            ImportPhoto();
        ASSERT_TRUE(op->Save()) << i << '\n' << op->ReportLines().join(u'\n').toStdString()
                                << answers.unexpected.join(u'\n').toStdString();
    }
    // The join leaves out cards without a holder, so the count matches only if each saved card
    // belongs to an employee.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")), kTypedHolders);
    // The first holder's photo was copied into the program's photo folder.
    const QString photo = Column(QStringLiteral("SELECT Photo FROM Employee WHERE EmployeeName = 'Holder 01'")).value(0).toString();
    EXPECT_FALSE(photo.isEmpty());
    EXPECT_EQ(QDir(copy.File(QStringLiteral("Photos"))).entryList(QDir::Files).size(), 1);

    // The others come from a workbook: the import settings as they stand, the question, the file.
    const QString workbook = copy.File(QStringLiteral("staff.xls"));
    // The import dialog's answer fills this in and the file dialog's answer reads it, so both
    // share ownership of the string.
    auto sheet = std::make_shared<QString>();
    answers.Expect("CAcDlgEmpImport", [sheet](QWidget* modal) {
        *sheet = modal->findChild<CPropList*>()->FindItemByData(kImportSheetRow)->GetValue().ToString();
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    auto written = std::make_shared<bool>(false);
    answers.Expect("QFileDialog", [sheet, workbook, written](QWidget* modal) {
        // The answer may run again if the file could not be chosen at the first try; the workbook
        // is then already there and is not written twice.
        if (*written)
            return ChooseFile(modal, workbook);
        *written = true;
        // The sheet has to bear the name shown in the import settings, which is known only once
        // that dialog has been answered. That is why the workbook is written while the file dialog
        // is open.
        XlsTestSheet rows{*sheet, {}};
        // Numbering goes on after the typed holders, so names, codes and cards do not clash. There
        // is no heading row, and the empty variants keep the later values in their columns. No PIN
        // is given, which the download check relies on. The day of the birth-month date is the
        // running number, so at most 31 holders fit.
        for (int i = kTypedHolders + 1; i <= kTypedHolders + kImportedHolders; ++i)
            rows.rows.append({QVariant(), HolderName(i), QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')),
                              kDepartmentName, int(HolderCard(i)), QVariant(), QVariant(), QVariant(), QVariant(),
                              QVariant(), i % 2 == 0, QDate(1990, 1, i - kTypedHolders)});
        EXPECT_TRUE(WriteXlsWorkbook(workbook, {rows}));
        return ChooseFile(modal, workbook);
    });
    // One command brings up all three dialogs, so their answers are registered beforehand.
    ASSERT_TRUE(op->ListCommand(kCmdImport));
    EXPECT_TRUE(answers.Pending().isEmpty()) << answers.Pending().join(u',').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")),
              kTypedHolders + kImportedHolders)
        << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("3-employees.png"))), 8);
    KeepLayout(kEmployeeSite);
}

namespace {

// A controller holds what the database gives it: each access group with a right on one of its
// readers, with as many readers and their week schedule, those week schedules, and the cards of
// the groups' members.
void ExpectHoldsItsShare(const ctrlsim::SimController& device, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    // Gives one line per access group: its number, how many of this controller's readers it may
    // use, and the lowest and highest week schedule among them.
    const auto rights = Rows(QStringLiteral("SELECT r.EmployeesID, COUNT(*), MIN(r.WeekID), MAX(r.WeekID) "
                                            "FROM EmployeesReader r JOIN Reader rd ON rd.ReaderID = r.ReaderID "
                                            "JOIN Door d ON d.DoorID = rd.DoorID JOIN Controller c ON c.CtrlID = d.CtrlID "
                                            "WHERE c.CtrlName = ? GROUP BY r.EmployeesID"),
                             {name}, 4);
    // Without rights in the database an empty controller would match, and the comparison would
    // prove nothing.
    ASSERT_FALSE(rights.isEmpty());
    std::set<int> groups;
    for (const auto& [number, group] : device.groups)
        groups.insert(number);
    std::set<int> expectedGroups;
    for (const QVariantList& right : rights) {
        const int id = right[0].toInt();
        expectedGroups.insert(id);
        const auto held = device.groups.find(id);
        // A missing group is not reported here; the comparison of the two sets after the loop does
        // that.
        if (held == device.groups.end())
            continue;
        // The readers are the bits above the lowest four: 0xB0 shifted gives 1011 in binary, which
        // is readers 0, 1 and 3, a count of three.
        const int readers = held->second.rights >> 4;
        EXPECT_EQ(std::popcount(unsigned(readers)), right[1].toInt()) << "group " << id;
        // When lowest and highest are equal there is just one schedule, so right[2] can stand for
        // each reader in the loop below.
        ASSERT_EQ(right[2], right[3]) << "one week schedule per group here";
        for (int reader = 0; reader < 4; ++reader)
            if (readers & (1 << reader)) {
                EXPECT_EQ(int(held->second.weekTables[reader]), right[2].toInt()) << "group " << id;
                EXPECT_EQ(device.weekTables.count(right[2].toInt()), 1u) << "week " << right[2].toInt();
            }
    }
    // Comparing whole sets catches a group left over on the controller as well as one that never
    // arrived.
    EXPECT_EQ(groups, expectedGroups);

    std::set<qint64> cards;
    for (const auto& [record, card] : device.cards)
        cards.insert(qint64(card.card));
    std::set<qint64> expectedCards;
    // The database keeps a card number in two 32-bit halves. The masks turn a half stored as a
    // negative number back into its unsigned value: -1 becomes 4294967295. High 1 and low 2 give
    // 4294967298.
    for (const QVariantList& card :
         Rows(QStringLiteral("SELECT (c.CardHigh & 4294967295) * 4294967296 + (c.CardLow & 4294967295) FROM Card c "
                             "JOIN Employee e ON e.EmployeeID = c.EmployeeID WHERE e.EmployeesID IN ("
                             "SELECT r.EmployeesID FROM EmployeesReader r JOIN Reader rd ON rd.ReaderID = r.ReaderID "
                             "JOIN Door d ON d.DoorID = rd.DoorID JOIN Controller k ON k.CtrlID = d.CtrlID "
                             "WHERE k.CtrlName = ?)"),
              {name}, 1))
        expectedCards.insert(card[0].toLongLong());
    EXPECT_EQ(cards, expectedCards);

    // Each card record carries its holder's PIN: six digits packed two to a byte behind the group,
    // the options, the end of validity and the count of passages (all ones: no PIN).
    constexpr size_t kPinAt = 8;
    for (const auto& [record, card] : device.cards) {
        SCOPED_TRACE(testing::Message() << "card " << card.card);
        // The size is checked before three bytes are read from kPinAt on.
        ASSERT_GE(card.rest.size(), kPinAt + 3);
        // Recovers the holder's number from the card, which works only while HolderCard gives
        // consecutive numbers.
        const int holder = int(qint64(card.card) - HolderCard(0));
        // Each half byte is one digit, so printing in hex restores the PIN: bytes 12, 34 and 56
        // hex read "123456". Imported holders have none and show ffffff.
        const QString pin = QString::asprintf("%02x%02x%02x", card.rest[kPinAt], card.rest[kPinAt + 1], card.rest[kPinAt + 2]);
        EXPECT_EQ(pin, holder <= kTypedHolders ? HolderPin(holder) : QStringLiteral("ffffff"));
    }
}

} // namespace

// 3: the face terminal that enrols, and the first holder's face made from his photo on it.
void Road::Face()
{
    StepClock clock("3 face terminal");
    ASSERT_NE(op->Open(kFaceTerminalSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kTermName, QStringLiteral("Lobby face"));
    // It becomes the enrolment terminal: the page asks first.
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    // Choosing the use is what raises the question, so its answer has to be registered before this
    // line and not just before saving.
    op->Choose(kTermUse, kEnrolmentUse);
    op->Type(kTermAddress, QStringLiteral("127.0.0.1"));
    // The port is asked from the running simulator, so the page gets the one it really listens on.
    op->Type(kTermPort, QString::number(building.face.Port()));
    op->Type(kTermPassword, kFacePassword);
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString() << answers.unexpected.join(u'\n').toStdString();

    ASSERT_NE(op->Open(kFaceSite), nullptr);
    op->Select({HolderName(1)});
    // This picture was saved by ImportPhoto during the card holder step, which therefore has to
    // run first.
    const QString file = copy.File(QStringLiteral("face.bmp"));
    // The capture window for his face from a photo, then the photo.
    answers.Expect("CDlgBase", [](QWidget* modal) {
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    answers.Expect("QFileDialog", [file](QWidget* modal) { return ChooseFile(modal, file); });
    ASSERT_TRUE(op->ListCommand(kCmdFaceFromPhoto));
    // The terminal knows a person by the database's employee number, so that number is fetched for
    // the checks on the simulator.
    const int id = Count(QStringLiteral("SELECT EmployeeID FROM Employee WHERE EmployeeName = 'Holder 01'"));
    EXPECT_TRUE(building.face.HasPerson(id)) << op->ReportLines().join(u'\n').toStdString()
                                             << answers.unexpected.join(u'\n').toStdString();
    // The request paths are gathered only to explain a failure.
    std::string paths;
    for (const facesim::HttpRequest& request : building.face.Requests())
        paths += request.path + ' ';
    EXPECT_GE(building.face.Photos(id), 1) << paths << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("3-face.png"))), 8);
}

// 4: the smart download leaves every controller as the database says; a second one sends nothing.
void Road::SmartDownload()
{
    StepClock clock("4 smart download");
    ASSERT_NE(op->Open(kDownloadSite), nullptr);
    // With the log emptied, the requests counted below belong to this download alone.
    building.sim.ClearLog();
    ASSERT_TRUE(op->ListCommand(kCmdSmartDownload)) << op->ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller WHERE ModifyFlag <> 0")), 0)
        << op->ReportLines().join(u'\n').toStdString();
    // Shows that the counter sees the traffic; otherwise the zero expected of the second download
    // would mean little.
    EXPECT_GT(building.Requests(), 0);
    const auto devices = building.All();
    // Device and name are matched by position, so building.All() and controllerNames have to keep
    // the same order.
    for (size_t i = 0; i < devices.size(); ++i)
        ExpectHoldsItsShare(building.sim.Controller(devices[i].first, devices[i].second), controllerNames[int(i)]);
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("4-download.png"))), 8);
    KeepLayout(kDownloadSite);

    building.sim.ClearLog();
    ASSERT_TRUE(op->ListCommand(kCmdSmartDownload));
    EXPECT_EQ(building.Requests(), 0) << "nothing is left to send";
}

// 6: what happened at the doors is collected: every record stored once, the memories cleared.
void Road::RecordUpload()
{
    StepClock clock("6 event and alarm upload");
    constexpr int kCardEvent = 2, kAlarm = 1;  // a card let through; an input alarm
    // This card belongs to no employee. Its events count towards the upload but not towards the
    // holder's passages at the end.
    constexpr uint64_t kUnknownCard = 99999999;
    int events = 0, alarms = 0;
    // The month's punches at the first controller's readers, at the hours of the table below.
    const int first = building.network.front();
    for (const Punch& punch : kPunches) {
        // The simulated clock is moved to the time of the punch before the card is shown, so that
        // the event falls at that hour.
        building.sim.Update(first, 0, [&punch](ctrlsim::SimController& c) {
            // Days in the table start at 1, so day 1 adds nothing to the start of the month.
            const QDate day = MonthStart().addDays(punch.day - 1);
            // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0 and leaves
            // the other days alone.
            c.clock = {day.year(), day.month(), day.day(), punch.at.hour(), punch.at.minute(), 0, day.dayOfWeek() % 7};
        });
        building.sim.PresentCardAt(first, 0, punch.reader, uint64_t(HolderCard(punch.holder)), kCardEvent);
        ++events;
    }
    // Passages, a stranger and an alarm at every controller, now.
    for (const auto& [endpoint, address] : building.All()) {
        // This also brings the first controller's clock back from the last punch to the present.
        building.sim.Update(endpoint, address, [](ctrlsim::SimController& c) {
            const QDateTime now = QDateTime::currentDateTime();
            c.clock = {now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute(),
                       now.time().second(), now.date().dayOfWeek() % 7};
        });
        // Each controller gets two events and one alarm, so four of them add 8 and 4. The last
        // check expects one passage of holder 3 per controller, so he must not appear in kPunches.
        for (uint64_t card : {uint64_t(HolderCard(3)), kUnknownCard}) {
            building.sim.PresentCardAt(endpoint, address, 1, card, kCardEvent);
            ++events;
        }
        building.sim.AlarmAt(endpoint, address, 1, kAlarm);
        ++alarms;
    }
    // The expected numbers include what the fixture counted as monitored, because those records
    // are uploaded here too.
    const struct {
        int site;
        const char* table;
        int scripted;
        const char* picture;
    } kUploads[] = {{kEventUploadSite, "EventRecord", events + monitoredEvents, "6-event-upload.png"},
                    {kAlarmUploadSite, "AlarmRecord", alarms + monitoredAlarms, "6-alarm-upload.png"}};
    for (const auto& upload : kUploads) {
        SCOPED_TRACE(upload.table);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(upload.table));
        // The table may already hold rows, so only the increase is compared.
        const int before = Count(count);
        ASSERT_NE(op->Open(upload.site), nullptr);
        op->Select(controllerNames);
        ASSERT_TRUE(op->ListCommand(kCmdUpload)) << op->ReportLines().join(u'\n').toStdString();
        EXPECT_EQ(Count(count) - before, upload.scripted) << op->ReportLines().join(u'\n').toStdString();
        EXPECT_GT(ColourCount(op->Shot(QLatin1String(upload.picture))), 8);
        KeepLayout(upload.site);
        // A second upload finds nothing new.
        ASSERT_TRUE(op->ListCommand(kCmdUpload));
        // The total is still measured from before the first upload, so a record stored twice would
        // raise it.
        EXPECT_EQ(Count(count) - before, upload.scripted);
    }
    for (const auto& [endpoint, address] : building.All()) {
        // The controller's own memory is checked, since a correct count in the database does not
        // show that the records were cleared.
        const ctrlsim::SimController c = building.sim.Controller(endpoint, address);
        EXPECT_TRUE(c.events.records.empty()) << endpoint << '/' << address;
        EXPECT_TRUE(c.alarms.records.empty()) << endpoint << '/' << address;
    }
    // The card's passages are the holder's.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventRecord e JOIN Employee m ON m.EmployeeID = e.EmployeeID "
                                   "WHERE m.EmployeeName = '%1'")
                        .arg(HolderName(3))),
              int(building.All().size()));
}

} // namespace road
