/*
 * Tests the options from the inside out: the model's mask and row visibility, ApplyOptions, the
 * stored extra-field names, and last the dialog, driven by property edits, keys and clicks.
 * RecordingEffects takes the place of the program's effects, so a test compares a list of calls,
 * order included, instead of looking at the profile or the services. The database and dialog tests
 * run in a temporary program folder. The dialog tests need the English texts loaded before a
 * dialog is built.
 */
#include "controller/CommSettings.h"
#include "controller/tests/FakeAddressSource.h"
#include "core/PropertiesManager.h"
#include "core/tests/DataBaseTestSupport.h"
#include "shell/options/DlgOptions.h"
#include "shell/options/ProgramOptions.h"
#include "shell/options/ExtraFieldNames.h"
#include "shell/options/OptionsModel.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/ExMessageBox.h"
#include "tests/support/HangLimit.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Row n owns bit n, so the third name, row 4 + 2 = 6, gives 1 << 6. A fresh model for each case
// keeps one change from showing in the next mask.
TEST(OptionsModel, EachRowSetsItsBitWhileItDiffersFromItsStartValue)
{
    OptionsValues start;
    // Type 2 shows neither the interval nor the day rows, yet the cases below expect their bits:
    // the mask goes by values, not by what is visible.
    start.schedule = {.type = 2, .interval = 60, .hour = 8, .minute = 15};
    start.extraFieldNames = {"A", "B", "C", "D"};
    start.serviceAddress = 0x0100007F;
    start.servicePort = 50003;
    struct Case {
        const char* name;
        std::function<void(OptionsValues&)> change;
        uint32_t mask;
    };
    // Hour and minute share row 24, so a changed minute gives that one bit. An hour set to 9 and
    // back to 8 gives 0, since the mask compares values with the start and does not record edits.
    const Case cases[] = {
        {"nothing", [](OptionsValues&) {}, 0},
        {"card format", [](OptionsValues& v) { v.cardFormat = 1; }, 1u << 11},
        {"third name", [](OptionsValues& v) { v.extraFieldNames[2] = "Badge"; }, 1u << 6},
        {"interface and port", [](OptionsValues& v) { v.serviceAddress = 0; v.servicePort = 1; }, 0x600},
        {"type", [](OptionsValues& v) { v.schedule.type = 1; }, 1u << 20},
        {"interval", [](OptionsValues& v) { v.schedule.interval = 90; }, 1u << 21},
        {"day and weekday", [](OptionsValues& v) { v.schedule.day = 3; v.schedule.dayOfWeek = 2; }, 3u << 22},
        {"minute", [](OptionsValues& v) { v.schedule.minute = 16; }, 1u << 24},
        {"changed and changed back", [](OptionsValues& v) { v.schedule.hour = 9; v.schedule.hour = 8; }, 0},
    };
    for (const Case& c : cases) {
        OptionsModel model(start);
        c.change(model.Edit());
        EXPECT_EQ(model.ChangeMask(), c.mask) << c.name;
    }
}

TEST(OptionsModel, ScheduleRowsShowForTheirTypesOnly)
{
    // Rows interval, day, weekday, time for the types 0..4.
    const bool shown[5][4] = {
        {false, false, false, false}, {true, false, false, false}, {false, false, false, true},
        {false, false, true, true},   {false, true, false, true},
    };
    // The order must match the columns of the table above, because r indexes both.
    const int rows[4] = {OptionsModel::UploadInterval, OptionsModel::UploadDay, OptionsModel::UploadDayOfWeek,
                         OptionsModel::UploadTime};
    for (int type = 0; type < 5; ++type)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(OptionsModel::RowVisible(rows[r], type), shown[type][r]) << "type " << type << " row " << rows[r];
    // A row outside the schedule shows even for type 0, which hides the four schedule rows.
    EXPECT_TRUE(OptionsModel::RowVisible(OptionsModel::CardFormat, 0));
}

// Records what OK asked for.
class RecordingEffects : public OptionsEffects {
public:
    void StoreProfile(const UploadSchedule& s, int cardFormat) override
    {
        // The text holds only the type and the card format, which keeps the expected lists short;
        // the whole schedule goes to stored for tests that check the time.
        calls << QStringLiteral("profile type=%1 card=%2").arg(s.type).arg(cardFormat);
        stored = s;
    }
    int StoreExtraFieldNames(const std::array<QString, 4>&, uint32_t mask, QString& error) override
    {
        calls << QStringLiteral("names %1").arg(mask);
        // The text is set even when the result is 0, so code that judged failure by the text
        // instead of the result would add an error call and fail the tests.
        error = QStringLiteral("disk full");
        return namesResult;
    }
    void ShowError(const QString& text) override { calls << "error " + text; }
    void StoreServiceParams(uint32_t address, uint16_t port) override
    {
        calls << QStringLiteral("service %1:%2").arg(address).arg(port);
    }
    void RestartAntiPassback() override { calls << "restart service"; }
    void RestartUpload() override { calls << "restart upload"; }

    QStringList calls;
    UploadSchedule stored;
    // A negative value makes storing the names fail.
    int namesResult = 0;
};

TEST(ApplyOptions, StoresWhatChangedAndRestartsOnlyTheServicesConcerned)
{
    LoadEnglishTexts();
    OptionsValues start;
    // The expected calls print this address in decimal, 16777343.
    start.serviceAddress = 0x0100007F;
    start.servicePort = 50003;
    struct Case {
        const char* name;
        std::function<void(OptionsValues&)> change;
        int namesResult;
        QStringList calls;
    };
    // The effects get the name bits counted from field 0, not from row 4: names 1 and 4 are rows 4
    // and 7, and arrive as 1 + 8 = 9. After a failure the service is still stored and restarted,
    // so one error must not end the run. With address 0 the port is stored but there is no
    // restart.
    const Case cases[] = {
        {"nothing (or Cancel)", [](OptionsValues&) {}, 0, {}},
        {"card format alone: all seven keys, no restart", [](OptionsValues& v) { v.cardFormat = 1; }, 0,
         {"profile type=0 card=1"}},
        {"schedule", [](OptionsValues& v) { v.schedule.type = 2; }, 0, {"profile type=2 card=0", "restart upload"}},
        {"names 1 and 4", [](OptionsValues& v) { v.extraFieldNames[0] = "x"; v.extraFieldNames[3] = "y"; }, 0,
         {"names 9"}},
        {"names fail, the rest still runs",
         [](OptionsValues& v) { v.extraFieldNames[1] = "x"; v.servicePort = 5; },
         -3001,
         {"names 2", "error The name of an extra field could not be stored.\ndisk full", "service 16777343:5",
          "restart service"}},
        {"port without an interface: stored, service left alone",
         [](OptionsValues& v) { v.serviceAddress = 0; v.servicePort = 6000; }, 0, {"service 0:6000"}},
    };
    for (const Case& c : cases) {
        OptionsModel model(start);
        c.change(model.Edit());
        RecordingEffects effects;
        effects.namesResult = c.namesResult;
        ApplyOptions(model, effects);
        EXPECT_EQ(effects.calls, c.calls) << c.name;
    }
}

class ExtraFieldNamesTest : public TempProgramFolder {};

TEST_F(ExtraFieldNamesTest, ReadsStoredNamesOverDefaultsAndStoresAnyCharacter)
{
    {
        // The inner block ends this connection before the names are read back.
        CDataBase db;
        ASSERT_GE(OpenSystem(db), 0);
        // ExtID counts from 0, so this is the first name. The blanks around it must be gone after
        // reading, and the name of blanks stored next must leave the default "d2".
        ASSERT_GE(db.Excute(QStringLiteral("UPDATE EmpExtInfo SET ExtInfoName = ? WHERE ExtID = ?"), {"  Badge  ", 0}), 0);
        ASSERT_GE(db.Excute(QStringLiteral("UPDATE EmpExtInfo SET ExtInfoName = ? WHERE ExtID = ?"), {"   ", 1}), 0);
        // An ExtID of 4 lies past the four names and must be passed over; taken as an index it
        // would write beyond the array.
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO EmpExtInfo (ExtID, ExtInfoName) VALUES (4, 'Ignored')")), 0);
    }
    std::array<QString, 4> names{"d1", "d2", "d3", "d4"};
    ASSERT_EQ(ReadExtraFieldNames(names), 0);
    EXPECT_EQ(names, (std::array<QString, 4>{"Badge", "d2", "d3", "d4"}));

    // The second name holds both kinds of quotes and a semicolon, which must come back as plain
    // text. The other three differ from what is stored, so a write that ignored the mask would
    // show up.
    names = {"x", R"(O'Brien's "car"; DROP TABLE Card)", "y", "z"};
    ASSERT_EQ(WriteExtraFieldNames(names, 0x2), 0); // only the second
    // Fresh defaults tell a value read from the table from one left over in the array that was
    // written.
    std::array<QString, 4> back{"d1", "d2", "d3", "d4"};
    ASSERT_EQ(ReadExtraFieldNames(back), 0);
    EXPECT_EQ(back, (std::array<QString, 4>{"Badge", names[1], "d3", "d4"}));
}

class DlgOptionsTest : public TempProgramFolder {
protected:
    void SetUp() override
    {
        // The tests compare with English texts such as "Extra Info 1" and choose "Weekly" by name.
        LoadEnglishTexts();
        TempProgramFolder::SetUp();
    }
};

TEST_F(DlgOptionsTest, TypeRowShowsItsScheduleRowsAndOkAppliesTheChanges)
{
    RecordingEffects effects;
    CDlgOptions dialog(nullptr, &effects);
    CProperty* type = dialog.Row(OptionsModel::UploadType);
    ASSERT_NE(type, nullptr);
    // Rows 4..7 exist because the names could be read; the test with the damaged table expects
    // them to be missing.
    for (int id : {4, 5, 6, 7, 9, 10, 11, 20, 21, 22, 23, 24})
        EXPECT_NE(dialog.Row(id), nullptr) << id;
    EXPECT_EQ(dialog.Row(4)->GetValue().ToString(), QStringLiteral("Extra Info 1"));

    type->SetValue(PropVariant::Bstr(QStringLiteral("Weekly")));
    // The value was set from code, so the test calls the handler itself to have the dialog react
    // to the new type.
    dialog.OnPropertyModified(0, type);
    EXPECT_FALSE(dialog.Row(OptionsModel::UploadInterval)->IsVisible());
    EXPECT_FALSE(dialog.Row(OptionsModel::UploadDay)->IsVisible());
    EXPECT_TRUE(dialog.Row(OptionsModel::UploadDayOfWeek)->IsVisible());
    EXPECT_TRUE(dialog.Row(OptionsModel::UploadTime)->IsVisible());
    // Hiding the interval and day rows must leave their values alone, so the type's bit is the
    // only one set.
    EXPECT_EQ(dialog.ChangeMask(), 1u << 20);

    dialog.resize(420, 460);
    dialog.show();
    const QImage picture = dialog.grab().toImage();
    // The picture is kept for looking at; the test itself checks no more than that it has a width.
    picture.save(SaveWidgetPicture(dialog, "options-dialog.png"));
    EXPECT_GT(picture.width(), 0);

    // Row 5 is field 1, which reaches the effects as mask 1 << 1 = 2.
    CProperty* name = dialog.Row(5);
    name->SetValue(PropVariant::Bstr(QStringLiteral("Car plate")));
    dialog.OnPropertyModified(0, name);
    dialog.accept();
    // Weekly is type 3. No service call is expected, since rows 9 and 10 kept their values, and
    // the upload restart comes after the storing.
    EXPECT_EQ(effects.calls, QStringList({"profile type=3 card=0", "names 2", "restart upload"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Names that cannot be read to their end are an error, not the default names: the dialog shows
// the error box and no extra-field rows.
TEST_F(DlgOptionsTest, ExtraFieldNamesReadOnlyInPartShowTheErrorBox)
{
    {
        CDataBase db;
        ASSERT_GE(OpenSystem(db), 0);
        // A valid name in field 0 gives the read something to return in part, which must still
        // count as a failure.
        ASSERT_GE(db.Excute(QStringLiteral("UPDATE EmpExtInfo SET ExtInfoName = 'Badge' WHERE ExtID = 0")), 0);
        // Ids 10..39 lie outside the four names. Their 30 texts of 900 characters make the table
        // grow, so that its last page is not the one with the names.
        for (int id = 10; id < 40; ++id)  // rows the dialog passes over, filling further pages
            ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO EmpExtInfo (ExtID, ExtInfoName) VALUES (?, ?)"),
                                {id, QString(900, u'x')}),
                      0);
    }
    DamageLastRowsPage(QStringLiteral("EmpExtInfo"));
    std::array<QString, 4> names{"d1", "d2", "d3", "d4"};
    EXPECT_LT(ReadExtraFieldNames(names), 0);

    QString shown;
    // The box opens while the dialog is being constructed, so the answer has to be ready before
    // that. It keeps the text and clicks the first button, without which the constructor would not
    // return.
    testsupport::ModalAnswer box("the error box", testsupport::IsWindowOf<CExMessageBox>, [&](QWidget* window) {
        auto* message = dynamic_cast<CExMessageBox*>(window);
        shown = message->Text();
        message->Button(0)->click();
        return true;
    });
    RecordingEffects effects;
    CDlgOptions dialog(nullptr, &effects);
    // Only the beginning is compared, as the text that follows it is not fixed here.
    EXPECT_TRUE(shown.startsWith(LangText(1, 16, 9))) << shown.toStdString();
    for (int id : {4, 5, 6, 7})
        EXPECT_EQ(dialog.Row(id), nullptr) << id;
}

// The upload time as the operator sets it: a daily upload chosen by its first letter, then a
// click on the hour, 23, a click on the hour again, Right and 45.
TEST_F(DlgOptionsTest, TheUploadTimeIsTheTimeTyped)
{
    RecordingEffects effects;
    CDlgOptions dialog(nullptr, &effects);
    dialog.resize(420, 460);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The keys below go to whichever widget has the focus, so the window must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, korvtest::kHangMs));
    CPropList& grid = *dialog.Grid();
    ClickRowName(grid, dialog.Row(OptionsModel::UploadType));
    TypeAndEnter(QStringLiteral("d"));
    ASSERT_EQ(dialog.Row(OptionsModel::UploadType)->GetValue().ToString(), LangText(1, 16, 22));
    // The time row shows for types 2, 3 and 4, so its being visible also confirms that the typed
    // letter changed the type.
    CProperty* time = dialog.Row(OptionsModel::UploadTime);
    ASSERT_TRUE(time->IsVisible());

    const auto clickHour = [&] {
        // The row is scrolled into view before its rectangle is read, because a click needs the
        // position it has on screen then. Eight pixels past the column border falls on the hour,
        // at the start of the value.
        grid.EnsureVisible(time, true);
        const QRect r = time->GetRect();
        const int valueStart = grid.GetListRect().left() + grid.GetLeftColumnWidth();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(valueStart + 8, r.center().y()));
        QApplication::processEvents();
    };
    clickHour();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("23"));
    // The second click comes while 23 has been typed but not entered, and must not lose it. Right
    // then moves on to the minutes.
    clickHour();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    TypeAndEnter(QStringLiteral("45"));
    EXPECT_EQ(time->FormatProperty(), QStringLiteral("23:45"));

    // A port the row refuses keeps the dialog open on it; OK stores nothing until it is mended.
    CProperty* port = dialog.Row(OptionsModel::ServicePort);
    ASSERT_NE(port, nullptr);
    ClickRowName(grid, port);
    // 70000 is more than a 16-bit port can hold, the limit being 65535, so the row refuses it and
    // stays in editing.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("70000"));
    dialog.accept();
    EXPECT_TRUE(effects.calls.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(port->IsInPlaceEditing());
    // Escape drops the refused text; without it the next accept would be held up again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    dialog.accept();
    EXPECT_EQ(effects.stored.type, 2);
    EXPECT_EQ(effects.stored.hour, 23);
    EXPECT_EQ(effects.stored.minute, 45);
}

// The service address the profile holds, and the port changed by the operator: OK stores the
// interface row's own value, which is empty when no local interface has the stored address.
TEST_F(DlgOptionsTest, APortChangeStoresTheInterfaceShownAndRestartsTheServiceOnlyForOne)
{
    // The fake source decides which interfaces the dialog finds, so the result does not depend on
    // the computer running the test.
    FakeAddressSource addresses;
    addresses.Add("eth0", "192.168.1.10");
    // The service parameters are the process's: put back as they were, with the profile closed.
    struct Restore {
        quint32 address = 0;
        quint16 port = 0;
        Restore() { GetAPServiceParam(address, port); }
        // The destructor also runs when an ASSERT leaves the test early, so later tests meet the
        // old parameters.
        ~Restore()
        {
            SetAPServiceParam(address, port);
            g_property.Uninitialize();
        }
    } restore;
    // The profile is opened after restore has copied the parameters, so the copy holds the values
    // from before this test.
    ASSERT_EQ(g_property.Initialize(Path(QStringLiteral("profile.xml"))), 1);
    struct Case {
        const char* name;
        const char* stored;
        QString shown;
        QStringList calls;
    };
    const Case cases[] = {
        {"an address of this computer", "192.168.1.10", QStringLiteral("[192.168.1.10] - eth0"),
         {QStringLiteral("service %1:6000").arg(FakeAddressSource::Address("192.168.1.10")), "restart service"}},
        {"an address no interface has", "10.9.8.7", QString(), {"service 0:6000"}},
    };
    for (const Case& c : cases) {
        // Both cases begin with port 50003, so that typing 6000 is a change and sets the port's
        // bit.
        ASSERT_EQ(SetAPServiceParam(FakeAddressSource::Address(c.stored), 50003), 0);
        RecordingEffects effects;
        CDlgOptions dialog(nullptr, &effects);
        dialog.resize(420, 460);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, korvtest::kHangMs));
        EXPECT_EQ(dialog.Row(OptionsModel::ServiceInterface)->GetValue().ToString(), c.shown) << c.name;

        ClickRowName(*dialog.Grid(), dialog.Row(OptionsModel::ServicePort));
        // Selecting the old port makes the typed digits replace it instead of joining it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        TypeAndEnter(QStringLiteral("6000"));
        const auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QAbstractButton* ok = nullptr;
        // The button is found by its role, which does not depend on the language. A real click
        // also tests that the button is connected, which calling accept() would not.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                ok = button;
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(effects.calls, c.calls) << c.name << ": " << effects.calls.join(u'|').toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
    }
}

} // namespace
