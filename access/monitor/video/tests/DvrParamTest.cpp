/*
 * Tests the editing of the recorder link, first through the presenter and then through the dialog,
 * against a fake kit that logs its calls and a profile held in memory. A test takes a form from
 * Start, changes it and passes it to Accept with a mask of the changed rows. It then checks the
 * outcome, the kit's calls, the stored container and the link. The link is the global one, so what
 * a save or a login does to it can be seen directly.
 */
#include "access/monitor/video/DlgSetDvrParam.h"
#include "access/monitor/video/DvrParamPresenter.h"
#include "communication/tests/CommTestSupport.h"
#include "core/crypto/DataProtection.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "VideoTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr unsigned kSection = 0xD000002Au;
// The first octet sits in the top byte, so adding 1 to this value gives 10.0.0.6.
constexpr uint32_t kAddress = (10u << 24) | 5u;  // 10.0.0.5

class DvrParam : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key file lies in the test's own temporary folder, so passwords can be sealed without
        // touching another key.
        SetDataProtectionKeyFile(keys.path() + QStringLiteral("/key.bin"));
        link = TestLink();
        link.AnalogChannels = 4;  // the link edited is the global one, as in the plug-in
        // Differs from the 4 set above, so a test can tell whether a login replaced the link's
        // count.
        kit.info[52] = 8;
    }
    void TearDown() override { SetDataProtectionKeyFile(QString()); }

    DvrParamPresenter Presenter(uint32_t resolved = kAddress)
    {
        return DvrParamPresenter(link, adapter, &profile, [resolved](const QString&) { return resolved; });
    }

    QTemporaryDir keys;
    VideoStateGuard state;
    FakeKit kit;
    // Built from the kit's function table, so kit must be declared before it: members are built in
    // declaration order and destroyed in reverse.
    CVideoManageDVR adapter{kit.Table()};
    CMemoryProfile profile;
    DvrLinkParam& link = GlobalDvrLink();
};

} // namespace

TEST_F(DvrParam, NothingChangedClosesLikeCancel)
{
    DvrParamPresenter presenter = Presenter();
    const DvrParamForm form = presenter.Start();
    EXPECT_FALSE(form.noDevice);
    EXPECT_EQ(form.address, kAddress);
    // A mask of 0 says that no row was changed. Accept must then end before it reaches the kit, so
    // not even "init" is logged, and before it creates the container.
    EXPECT_EQ(presenter.Accept(form, 0).outcome, DvrParamPresenter::Outcome::Cancel);
    EXPECT_TRUE(kit.calls.isEmpty());
    EXPECT_FALSE(profile.HasContainer(QStringLiteral("VideoParam")));
}

TEST_F(DvrParam, FailedTestLoginsSayWhyAndSaveNothing)
{
    struct Case {
        int64_t handle;
        uint32_t error;
        unsigned text;
        QStringList args;
    };
    // Each case pairs the kit's error with the text expected for it. Only the unreachable case
    // fills in arguments, and these are the edited address and port, not those of the link.
    const Case cases[] = {
        {-1, 1, 12, {}},                                            // wrong password
        {-1, 7, 11, {QStringLiteral("10.0.0.6"), QStringLiteral("8001")}},  // unreachable
    };
    for (const Case& c : cases) {
        kit.loginHandle = c.handle;
        kit.lastError = c.error;
        DvrParamPresenter presenter = Presenter();
        DvrParamForm form = presenter.Start();
        form.address = kAddress + 1;
        form.port = 8001;
        const auto result = presenter.Accept(form, 1u << kDvrAddress);
        EXPECT_EQ(result.outcome, DvrParamPresenter::Outcome::Stay);
        EXPECT_TRUE(result.message.IsText(1, kSection, c.text)) << c.text;
        EXPECT_EQ(result.message.args, c.args);
        EXPECT_FALSE(profile.HasContainer(QStringLiteral("VideoParam")));
        EXPECT_EQ(link.DVRAddress, QStringLiteral("10.0.0.5"));
    }
}

TEST_F(DvrParam, ANewLinkIsTestedSavedAndLoggedInAgain)
{
    DvrParamPresenter presenter = Presenter();
    DvrParamForm form = presenter.Start();
    form.port = 8001;
    form.userName = QStringLiteral("  keeper ");
    // The mask holds one bit per row, at the position of the row's id, so two changed rows are
    // joined with |.
    const auto result = presenter.Accept(form, 1u << kDvrPort | 1u << kDvrUser);
    EXPECT_EQ(result.outcome, DvrParamPresenter::Outcome::Saved);
    // The order matters: the test login closes its handle 7 again before the adapter logs in with
    // the saved link. Both logins already carry the name without its blanks.
    EXPECT_EQ(kit.calls, QStringList({"init", "login 10.0.0.5:8001 keeper secret", "logout 7",
                                      "login 10.0.0.5:8001 keeper secret"}));
    EXPECT_EQ(link.Port, 8001);
    EXPECT_EQ(link.UserName, QStringLiteral("keeper"));
    // The adapter logged in with the global link, which took the counts.
    EXPECT_EQ(GlobalDvrLink().AnalogChannels, 8);
    const auto saved = profile.Container(QStringLiteral("VideoParam"));
    EXPECT_EQ(saved.value(QStringLiteral("Port")), QStringLiteral("8001"));
    EXPECT_EQ(saved.value(QStringLiteral("HasDevice")), QStringLiteral("1"));
    // The prefix marks a protected value; the clear password must not reach the profile.
    EXPECT_TRUE(saved.value(QStringLiteral("Password")).startsWith(QStringLiteral("$enc1$")));
}

TEST_F(DvrParam, NoRecorderSkipsTheTestSavesHasDeviceZeroAndZeroesTheCounts)
{
    // Together with the 4 analog channels from SetUp this makes both counts nonzero, so the zeros
    // checked below must come from the save.
    link.IpChannels = 2;
    DvrParamPresenter presenter = Presenter();
    DvrParamForm form = presenter.Start();
    form.noDevice = true;
    EXPECT_EQ(presenter.Accept(form, 1u << kDvrNoDevice).outcome, DvrParamPresenter::Outcome::Saved);
    EXPECT_TRUE(kit.CallsOf(QStringLiteral("login")).isEmpty());
    // The stored key has the opposite sense of the field: NoDevice 1 is written as HasDevice "0".
    EXPECT_EQ(profile.Container(QStringLiteral("VideoParam")).value(QStringLiteral("HasDevice")), QStringLiteral("0"));
    EXPECT_EQ(GlobalDvrLink().NoDevice, 1);
    EXPECT_EQ(GlobalDvrLink().AnalogChannels, 0);
    EXPECT_EQ(GlobalDvrLink().IpChannels, 0);
}

TEST_F(DvrParam, AnUnresolvableAddressMarksOnlyTheFormAndAFailedReloginKeepsTheSave)
{
    DvrParamPresenter presenter = Presenter(0xFFFFFFFFu);
    const DvrParamForm form = presenter.Start();
    // The failed lookup ticks the box in the form only.
    EXPECT_TRUE(form.noDevice);
    EXPECT_EQ(link.NoDevice, 0);  // Cancel would leave the link as it was

    // The test login works, the login again does not: the settings stay saved.
    DvrParamPresenter good = Presenter();
    DvrParamForm changed = good.Start();
    changed.port = 8002;
    // Counts the logins: the first returns handle 3 and passes as the test login, the second
    // returns -1 and fails as the adapter's own. The lambda holds a reference to it, so it is
    // declared before the adapter that uses the lambda.
    int logins = 0;
    RecorderSdk sdk = kit.Table();
    sdk.login = [&logins](const QString&, uint16_t, const QString&, const QString&, QByteArray&) {
        return int64_t(++logins == 1 ? 3 : -1);
    };
    sdk.lastError = [] { return 1u; };
    CVideoManageDVR flaky(sdk);
    DvrParamPresenter second(link, flaky, &profile, [](const QString&) { return kAddress; });
    const auto result = second.Accept(changed, 1u << kDvrPort);
    // Stay reports the failed second login but undoes nothing: port 8002 is by then both in the
    // profile and in the link.
    EXPECT_EQ(result.outcome, DvrParamPresenter::Outcome::Stay);
    EXPECT_TRUE(result.message.IsText(1, kSection, 12));
    EXPECT_EQ(profile.Container(QStringLiteral("VideoParam")).value(QStringLiteral("Port")), QStringLiteral("8002"));
    EXPECT_EQ(link.Port, 8002);
}

TEST_F(DvrParam, TheCandidateDropsBlanksAndCutsLongTexts)
{
    DvrParamForm form;
    form.noDevice = false;
    form.port = 8000;
    // Ten characters over kDvrTextLimit, so the name is cut from 60 to 50.
    form.userName = QString(60, QLatin1Char('u'));
    form.password = QStringLiteral(" pw ");
    const DvrLinkParam c = DvrParamPresenter::CandidateOf(form, QStringLiteral(" 192. 168.1. 20 "));
    // Blanks inside the address go as well as those at its ends.
    EXPECT_EQ(c.DVRAddress, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(c.UserName.size(), 50);
    EXPECT_EQ(c.Password, QStringLiteral("pw"));
    EXPECT_EQ(DvrParamPresenter::AddressText(kAddress), QStringLiteral("10.0.0.5"));
}

TEST_F(DvrParam, TheDialogsCheckBoxTurnsTheLinkRowsOffAndOn)
{
    link.NoDevice = 1;
    CAcDlgSetDvrParam dialog(&link, nullptr, &adapter);
    for (DvrParamRow id : {kDvrAddress, kDvrPort, kDvrUser, kDvrPassword})
        EXPECT_FALSE(dialog.Row(id)->IsEnabled()) << id;
    EXPECT_TRUE(dialog.Row(kDvrPassword)->IsPassword());
    CProperty* box = dialog.Row(kDvrNoDevice);
    // As the grid does after an edit.
    box->SetValue(PropVariant::Bool(false));
    box->SetModifiedFlag();
    dialog.OnPropertyModified(6000, box);
    EXPECT_EQ(dialog.ModifiedMask(), 1u << kDvrNoDevice);
    for (DvrParamRow id : {kDvrAddress, kDvrPort, kDvrUser, kDvrPassword})
        EXPECT_TRUE(dialog.Row(id)->IsEnabled()) << id;
    // Back to the start: nothing changed, OK ends like Cancel.
    box->SetValue(PropVariant::Bool(true));
    box->SetModifiedFlag();
    dialog.OnPropertyModified(6000, box);
    // The mask follows the difference from the starting value, not the number of edits: true to
    // false sets the bit, and back to true clears it although the modified flag was set again.
    EXPECT_EQ(dialog.ModifiedMask(), 0u);
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_TRUE(kit.calls.isEmpty());
}

TEST_F(DvrParam, NoRecorderIsTickedOnlyForALinkWithoutOneOrAnAddressThatDoesNotResolve)
{
    struct Case {
        int noDevice;
        uint32_t resolved;
        bool ticked;
    };
    const Case cases[] = {{0, kAddress, false}, {0, 0, false}, {0, 0xFFFFFFFFu, true}, {1, kAddress, true}};
    for (const Case& c : cases) {
        link.NoDevice = c.noDevice;
        EXPECT_EQ(Presenter(c.resolved).Start().noDevice, c.ticked) << c.noDevice << " " << c.resolved;
    }
    // The dialog over a stored 0.0.0.0: a recorder at that address, its rows open to edit.
    LoadEnglishTexts();
    link.NoDevice = 0;
    link.DVRAddress = QStringLiteral("0.0.0.0");
    CAcDlgSetDvrParam dialog(&link, nullptr, &adapter);
    dialog.show();
    EXPECT_FALSE(dialog.Row(kDvrNoDevice)->GetValue().ToBool());
    for (DvrParamRow id : {kDvrAddress, kDvrPort, kDvrUser, kDvrPassword})
        EXPECT_TRUE(dialog.Row(id)->IsEnabled()) << id;
    SaveWidgetPicture(dialog, "dvr_link_null_address.png");
}

TEST_F(DvrParam, ALinkThatCannotBeSavedAsksWhetherToDropTheChangesAndCancelKeepsThem)
{
    LoadEnglishTexts();
    // A damaged key file: the password cannot be stored protected, so nothing is saved.
    QFile key(keys.path() + QStringLiteral("/key.bin"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("bad");
    key.close();
    const int port = link.Port;
    CAcDlgSetDvrParam dialog(&link, nullptr, &adapter);
    dialog.show();
    QLineEdit* edit = ClickRowValue(dialog.PropList(), dialog.Row(kDvrPort));
    ASSERT_NE(edit, nullptr);
    // Selects the old port first, so the typed digits replace it rather than extend it. Return
    // then commits the edit, which the mask check below confirms.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("8001"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(dialog.ModifiedMask(), 1u << kDvrPort);

    const ExMessageBoxButtons set = ExMessageBoxButtonSet(MB_OKCANCEL | MB_ICONERROR);
    QStringList buttons;
    int ok = -1, cancel = -1;
    // Collects the captions of the buttons shown and the slot numbers of OK and Cancel, because
    // BoxAnswer is told which slot to press.
    for (int i = 0; i < 3; ++i)
        if (set.shown[i]) {
            buttons << LangText(1, 2, set.textId[i]);
            (set.result[i] == IDOK ? ok : cancel) = i;
        }
    // Cancel has to come first: it leaves the dialog open for the second click, while OK drops the
    // changes and closes it.
    for (const int answer : {cancel, ok}) {
        SCOPED_TRACE(answer == ok ? "OK" : "Cancel");
        commtest::BoxAnswer box(answer);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        ASSERT_EQ(box.Seen(), 1);
        EXPECT_EQ(box.Text(), LangText(1, 2, 21));
        EXPECT_EQ(box.Buttons(), buttons);
        EXPECT_EQ(dialog.isVisible(), answer == cancel) << "Cancel keeps the changes to try again";
        EXPECT_EQ(link.Port, port) << "nothing is in force";
        EXPECT_FALSE(profile.HasContainer(QStringLiteral("VideoParam")));
    }
    // Nothing was saved, so dropping the changes ends the dialog as Cancel although OK was
    // pressed.
    EXPECT_EQ(dialog.result(), IDCANCEL);
}
