// The controller search, password, picker and LAN search-and-add dialogs, offscreen: the stored
// search choice and its read rules, the password checks, the sorted picker, and the LAN list
// against a simulated network. Renders build/test-output/lan-add.png.
// The profile first: the property grid's headers hide the name of its rectangle type.
#include "core/PropertiesManager.h"

#include "access/config/dialogs/DlgAddCtrl.h"
#include "access/config/dialogs/DlgChangeCommPass.h"
#include "access/config/dialogs/DlgSearchCtrl.h"
#include "access/config/dialogs/DlgSelCtrl.h"

#include "access/service/DataService.h"
#include "communication/tests/CommTestSupport.h"
#include "controller/CommSettings.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "tests/support/WidgetTestSupport.h"
#include "tools/ctrlsim/controller/DiscoverySim.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

// Gives each test a profile file of its own in a temporary folder. The members are built before
// SetUp and destroyed after TearDown, so the profile is released while its folder still exists.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without a
        // folder for its profile.
        ASSERT_TRUE(m_dir.isValid());
        g_property.Initialize(m_dir.filePath(QStringLiteral("profile.xml")));
    }
    void TearDown() override { g_property.Uninitialize(); }

    commtest::ProgramEnvironment environment;
    QTemporaryDir m_dir;
};

using SearchDialog = ProfileTest;

// Hands the stored texts straight to Read, so no profile is needed. Each case sets at most one
// key, and the remaining columns show that the other values keep their defaults.
TEST(FindCtrl, StoredValuesAreReadByTheirRules)
{
    struct Case {
        const char* what;
        FindCtrlStored stored;
        int mode, serial;
        QString host;
        int port, first, last;
    };
    const QString host = QStringLiteral("192.168.1.100");
    // In the address cases the shift binds before the or: 32 | 5 << 16 means first 32 and last 5,
    // which Read swaps to 5 and 32. In 1 | 200 << 16 the last address is cut to 127.
    const Case cases[] = {
        {"nothing stored", {}, 0, 0, host, 50000, 0, 31},
        {"any mode but 0 is the network", {.mode = "5"}, 1, 0, host, 50000, 0, 31},
        {"serial 25 is the last port", {.serial = "25"}, 0, 19, host, 50000, 0, 31},
        {"port 0", {.port = "0"}, 0, 0, host, 1, 0, 31},
        {"port 70000", {.port = "70000"}, 0, 0, host, 65535, 0, 31},
        {"first above last", {.address = QString::number(32 | 5 << 16)}, 0, 0, host, 50000, 5, 32},
        {"last beyond 127", {.address = QString::number(1 | 200 << 16)}, 0, 0, host, 50000, 1, 127},
        {"domain trimmed", {.domain = "  door.example "}, 0, 0, "door.example", 50000, 0, 31},
    };
    for (const Case& c : cases) {
        const CtrlSearchTarget t = find_ctrl::Read(c.stored, host);
        EXPECT_EQ(t.link.CommMode, c.mode) << c.what;
        EXPECT_EQ(t.link.CommData1, c.serial) << c.what;
        EXPECT_EQ(t.link.CommString, c.host) << c.what;
        EXPECT_EQ(t.link.CommData2, c.port) << c.what;
        EXPECT_EQ(t.firstAddress, c.first) << c.what;
        EXPECT_EQ(t.lastAddress, c.last) << c.what;
    }
}

// Starts the dialog from a stored network choice, refuses a blank host, then mends the host in the
// same dialog and accepts. It pins the order inside accept: the choice is saved first and checked
// afterwards, so even a refused entry is found in the profile.
TEST_F(SearchDialog, OkWithANetworkLinkAndABlankHostIsRefusedAfterTheChoiceWasKept)
{
    ASSERT_TRUE(g_property.FindContainer(QStringLiteral("FindCtrl"), 1));
    g_property.SetProperty(QStringLiteral("Mode"), 1);
    // Packs first address 3 and last address 10. They come back in the target at the end, although
    // the test never edits the range.
    g_property.SetProperty(QStringLiteral("Address"), QStringLiteral("%1").arg(3 | 10 << 16));
    CtrlSearchTarget target;
    // A marker value: the last check expects it to be unchanged once OK has filled the target.
    target.link.CtrlType = 0x10122;
    CAcDlgSearchCtrl dialog(nullptr, &target);
    EXPECT_TRUE(dialog.RowOf(CAcDlgSearchCtrl::kHostRow)->IsVisible());
    EXPECT_FALSE(dialog.RowOf(CAcDlgSearchCtrl::kComRow)->IsVisible());
    dialog.RowOf(CAcDlgSearchCtrl::kHostRow)->SetValue(PropVariant::Bstr(QStringLiteral("   ")));
    {
        // Made before accept(), since the message box belongs to that call. The scope ends it
        // before the second accept(), which is expected to pass without a box.
        commtest::BoxAnswer ok(0);
        dialog.accept();
        ASSERT_TRUE(commtest::WaitUntil([&] { return ok.Seen() > 0; }));
        EXPECT_EQ(ok.Text(), LangText(1, 0xD0000004, 3));
    }
    EXPECT_NE(dialog.result(), IDOK);
    ASSERT_TRUE(g_property.FindContainer(QStringLiteral("FindCtrl"), 0));
    EXPECT_EQ(g_property.GetString(QStringLiteral("Domain")), QStringLiteral("   "));

    dialog.RowOf(CAcDlgSearchCtrl::kHostRow)->SetValue(PropVariant::Bstr(QStringLiteral(" 10.1.2.3 ")));
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(target.link.CommString, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(target.firstAddress, 3);
    EXPECT_EQ(target.lastAddress, 10);
    EXPECT_EQ(target.link.CtrlType, 0x10122u) << "the range travels in fields of its own";
}

// Covers the password rules as plain functions, without a dialog: how two texts are judged, and
// how a password turns into text and back.
TEST(CommPassDialog, TheTwoTextsAreCheckedBeforeAnythingIsKept)
{
    using comm_pass::Check;
    const quint16 fallback = 0x0000;
    struct Case {
        QString first, second;
        Check expected;
    };
    // Letter case does not make a mismatch. "0000" spells the fallback 0x0000, so it leads to the
    // same question as two empty texts, and equal texts of two or five characters are refused for
    // their length.
    const Case cases[] = {
        {"ab12", "AB12", Check::Accept},      {"ab12", "ab13", Check::Mismatch}, {"ab", "ab", Check::WrongLength},
        {"", "", Check::AskDefault},          {"0000", "0000", Check::AskDefault}, {"12345", "12345", Check::WrongLength},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comm_pass::CheckTexts(c.first, c.second, fallback), c.expected) << c.first.toStdString();
    // The two conversions mirror each other. The fallback is shown as empty text and empty text is
    // read as the fallback given; another password is four hex digits, written in upper case and
    // also read in lower case.
    EXPECT_EQ(comm_pass::TextOf(fallback, fallback), QString());
    EXPECT_EQ(comm_pass::TextOf(0xbeef, fallback), QStringLiteral("BEEF"));
    EXPECT_EQ(comm_pass::PasswordOf(QString(), 0x1234), 0x1234);
    EXPECT_EQ(comm_pass::PasswordOf(QStringLiteral("beef"), 0x1234), 0xBEEF);
}

// Drives the dialog as an operator would and checks when OK is enabled, which message appears, and
// what the dialog hands back. Each case gets a fresh dialog, so no edit carries over to the next.
TEST(CommPassDialog, OperatorEditsDecideOkTheAnswerAndTheApplyFlag)
{
    LoadEnglishTexts();
    struct Case {
        const char* what;
        QString first, second;
        bool turnApplyOff;
        int answer;          // the button of a message box, -1 when none is expected
        unsigned message;    // its text
        bool accepted;
        bool apply;
    };
    // Answer 0 does not have the same effect in each case. After message 10 the dialog stays open,
    // while after messages 21 and 9 it goes on and closes with OK.
    const Case cases[] = {
        {"case only differs", "ab12", "AB12", false, -1, 0, true, true},
        {"two characters", "ab", "ab", false, 0, 10, false, true},
        {"both emptied", "", "", false, 0, 21, true, true},
        {"apply turned off", "1234", "1234", true, 0, 9, true, false},
    };
    for (const Case& c : cases) {
        CAcDlgChangeCommPass dialog(nullptr, QStringLiteral("4321"));
        dialog.show();
        EXPECT_FALSE(dialog.OkButton()->isEnabled()) << c.what;
        std::unique_ptr<commtest::BoxAnswer> box;
        // Made only where a message is expected, and before accept() so that it is ready when the
        // box appears. It lives until the end of this pass.
        if (c.answer >= 0)
            box = std::make_unique<commtest::BoxAnswer>(c.answer);
        if (c.turnApplyOff) {
            // Imitates an edit in the grid step by step: the option's data, its shown text and the
            // modified flag are set separately, and then the dialog is told. Changing this row
            // alone must not enable OK.
            CProperty* apply = dialog.RowOf(CAcDlgChangeCommPass::kApplyRow);
            apply->SetCurOptionItemData(0);
            apply->SetValue(PropVariant::Bstr(LangText(0, 0, 4)));
            apply->SetModifiedFlag();   // as the grid marks an edited row
            dialog.OnPropertyModified(6000, apply);
            EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "only the apply row changed";
        }
        commtest::TypeInRow(dialog.PropList(), dialog.RowOf(CAcDlgChangeCommPass::kPasswordRow), c.first);
        commtest::TypeInRow(dialog.PropList(), dialog.RowOf(CAcDlgChangeCommPass::kConfirmRow), c.second);
        // Emptying the rows counts as an edit too, so OK must be enabled even in the case with two
        // empty texts.
        EXPECT_TRUE(dialog.OkButton()->isEnabled()) << c.what;
        dialog.accept();
        if (box) {
            ASSERT_TRUE(commtest::WaitUntil([&] { return box->Seen() > 0; })) << c.what;
            EXPECT_EQ(box->Text(), LangText(1, comm_pass::kSection, c.message)) << c.what;
        }
        EXPECT_EQ(dialog.result() == IDOK, c.accepted) << c.what;
        // The values are compared only after an accepted dialog. The password text comes back as
        // typed, so "ab12" is not turned into upper case.
        if (c.accepted) {
            EXPECT_EQ(dialog.PasswordText(), c.first) << c.what;
            EXPECT_EQ(dialog.Apply(), c.apply) << c.what;
        }
    }
}

using Picker = ProfileTest;

// Checks both outcomes of Fill: 0 with a message and a cancelled dialog when there are no
// controllers, and 1 with a sorted combo when there are some.
TEST_F(Picker, ListsTheControllersSortedWithTheFirstChosenAndAnEmptyTableCloses)
{
    {
        // This part needs a table without controllers, so it has to run before the three are added
        // below.
        CAcDlgSelCtrl dialog;
        commtest::BoxAnswer ok(0);
        EXPECT_EQ(dialog.Fill(), 0);
        ASSERT_TRUE(commtest::WaitUntil([&] { return ok.Seen() > 0; }));
        EXPECT_EQ(ok.Text(), LangText(1, CAcDlgSelCtrl::kSection, 1));
        EXPECT_EQ(dialog.result(), IDCANCEL);
    }
    CDataService service;
    // The three controllers share one host, so each gets its own port to keep their addresses
    // apart.
    int port = 50000;
    // Neither the order of adding nor a case-sensitive sort would give the expected list: the
    // latter would put C-three before b-two.
    for (const char* name : {"b-two", "C-three", "A-one"}) {
        CControllerData c;
        GetControllerDefault(0x10122, &c);
        c.CtrlName = QString::fromLatin1(name);
        c.CommMode = 1;
        c.CommString = QStringLiteral("127.0.0.1");
        c.CommData2 = port++;
        ASSERT_GE(service.CtrlAdd(c), 0);
    }
    CAcDlgSelCtrl dialog;
    ASSERT_EQ(dialog.Fill(), 1);
    QStringList names;
    for (int i = 0; i < dialog.Combo()->count(); ++i)
        names << dialog.Combo()->itemText(i);
    EXPECT_EQ(names, (QStringList{"A-one", "b-two", "C-three"}));
    EXPECT_EQ(dialog.Combo()->currentIndex(), 0);
    // Accepted without touching the combo, so the ID must be that of the first sorted entry.
    dialog.accept();
    EXPECT_EQ(dialog.SelectedCtrl(), dialog.Combo()->itemData(0).toInt());
}

// A found controller on the simulated network.
ctrlsim::LanController Found(uint32_t ip, uint8_t lastMac, uint8_t modelByte = 131)
{
    ctrlsim::LanController c;
    c.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, lastMac};
    c.ip = ip;
    c.mask = 0xFFFFFF00;
    c.gateway = (ip & 0xFFFFFF00) | 1;
    c.modelByte = modelByte;
    return c;
}

using LanAdd = ProfileTest;

// Runs the LAN dialog from scan to stored record against simulated controllers. It follows one
// stored match, one address that answers twice and one unknown model through the list, the check
// boxes, the picture and the final add.
TEST_F(LanAdd, ListsInAddressOrderMatchesStoredOnesAndAddsTheChecked)
{
    ctrlsim::DiscoverySim lan;
    ASSERT_NE(lan.Port(), 0);
    // Points the discovery at the simulator on the loopback address. This must happen before Fill,
    // which starts the scan.
    ASSERT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, lan.Port()), 0);
    constexpr uint32_t kHigh = 0xC0A80164;   // 192.168.1.100
    constexpr uint32_t kTwice = 0x0A000005;  // 10.0.0.5
    // Added out of address order, with one address twice. The unknown model is dropped, so four
    // answers leave three rows.
    lan.AddController(Found(kHigh, 0x5E));
    lan.AddController(Found(kTwice, 0x01));
    lan.AddController(Found(0x0A000009, 0x09, 200));   // a model nobody knows
    lan.AddController(Found(kTwice, 0x02));
    CDataService service;
    CControllerData hall;
    GetControllerDefault(0x10122, &hall);
    hall.CtrlName = QStringLiteral("Hall");
    hall.CommMode = 1;
    // Stored at the address that answers twice, so exactly one of those two rows must be tied to
    // it.
    hall.CommString = QStringLiteral("10.0.0.5");
    ASSERT_GE(service.CtrlAdd(hall), 0);

    CDlgAddCtrl dialog;
    ASSERT_EQ(dialog.Fill(), 1);
    // Put back before the row checks, so that an ASSERT failing further down cannot skip it.
    Pellogen_SetDiscoveryTarget(0, 0);
    QTreeWidget& list = *dialog.List();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    const auto row = [&](int i) { return list.topLevelItem(i); };
    EXPECT_EQ(row(0)->text(2), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(row(0)->text(7), QStringLiteral("00 1A 2B 3C 4D 01")) << "answers at one address keep their order";
    EXPECT_EQ(row(1)->text(7), QStringLiteral("00 1A 2B 3C 4D 02"));
    EXPECT_EQ(row(2)->text(2), QStringLiteral("192.168.1.100"));
    EXPECT_EQ(row(1)->text(4), QStringLiteral("Hall")) << "the later answer is the stored one";
    EXPECT_TRUE(row(0)->text(4).isEmpty());
    EXPECT_FALSE(row(1)->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(row(1)->data(0, Qt::CheckStateRole).isValid()) << "a stored controller has no check box";
    // Of three rows the stored one does not count. The other two start checked, which is why OK is
    // enabled and the select-all box is on.
    EXPECT_EQ(dialog.Checks().checkable, 2);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialog.SelectAll()->isChecked());

    // With one of two rows checked OK stays enabled, as it needs only one, while select-all needs
    // both.
    row(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.SelectAll()->isChecked());
    row(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "the last checked row was unchecked";
    dialog.SelectAll()->click();
    EXPECT_EQ(dialog.Checks().checked, 2);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    dialog.resize(dialog.size());
    const QImage picture = SaveAndGrabPicture(dialog, "lan-add.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, dialog, list));
    // Grid lines: the bottom edge of a row and the right edge of its cells.
    const QImage cells = list.viewport()->grab().toImage();
    // Column 2 holds the address text. visualRect uses viewport coordinates, which match the
    // picture because the viewport itself was grabbed.
    const QRect address = list.visualRect(list.model()->index(2, 2));
    const QRgb line = CDlgAddCtrl::GridLineColour(list.palette()).rgb();
    EXPECT_EQ(cells.pixel(address.center().x(), address.bottom()), line) << "a row's bottom line";
    EXPECT_EQ(cells.pixel(address.right(), address.center().y()), line) << "a cell's right line";

    {
        // Row 0 shares its address with Hall and is still checked, so adding it is refused and a
        // box reports it. Row 2 is added all the same, and the dialog closes with OK.
        commtest::BoxAnswer ok(0);
        dialog.accept();
        ASSERT_TRUE(commtest::WaitUntil([&] { return ok.Seen() > 0; }));
    }
    EXPECT_EQ(dialog.result(), IDOK);
    ASSERT_EQ(dialog.Refused().size(), 1);
    EXPECT_TRUE(dialog.Refused().front().startsWith(QStringLiteral("10.0.0.5_001A2B3C4D01: ")));
    EXPECT_TRUE(dialog.Refused().front().contains(HarbixGetErrorMessage(-3502, kCtrlErrDuplicateAddress).trimmed()));

    CDataBase db;
    // Reads the table itself instead of asking the dialog. Besides Hall only the controller from
    // row 2 may be there.
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    ASSERT_EQ(db.Query(QStringLiteral("SELECT CtrlName, CommString, CommData2, CommAddress, CommMode FROM Controller "
                                      "WHERE CtrlName <> ?"),
                       {QStringLiteral("Hall")}),
              0);
    ASSERT_TRUE(db.HasData());
    EXPECT_EQ(db.GetField(0).toString(), QStringLiteral("192.168.1.100_001A2B3C4D5E"));
    EXPECT_EQ(db.GetField(1).toString(), QStringLiteral("192.168.1.100"));
    // RecordOf sets neither the port nor the communication address, so these two values show what
    // the record held before its own fields were filled in.
    EXPECT_EQ(db.GetField(2).toInt(), 50000);
    EXPECT_EQ(db.GetField(3).toInt(), 0);
    EXPECT_EQ(db.GetField(4).toInt(), 1);
    db.MoveNext();
    // No second record follows, so the refused row left nothing behind in the table.
    EXPECT_FALSE(db.HasData());
}

} // namespace
