// The face-terminal site and the face site as the operator uses them, offscreen, over a fresh
// database and the face-terminal stub on loopback. Renders build/test-output/face-terminal-site.png
// and face-pane.png.
#include "access/personnel/card/CardNumber.h"
#include "access/personnel/face/FaceDialogs.h"
#include "access/personnel/face/FacePane.h"
#include "access/personnel/face/FaceRules.h"
#include "access/personnel/face/FaceTerminalSite.h"
#include "access/personnel/face/tests/FaceTestSupport.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/shell/AcSitePane.h"
#include "access/shell/AcSites.h"

#include "tests/support/LinkCutter.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/User.h"
#include "ui/ExMessageBox.h"
#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <memory>

using namespace face;
using namespace facetest;
using namespace record_frame;

namespace {

class FaceSites : public FaceDatabase {
protected:
    void SetUp() override
    {
        FaceDatabase::SetUp();
        SetUiProfile(&profile);
        savedRights = g_user.m_strRight;
        g_user.SetRight(int(kRightDownload), 1);
    }
    void TearDown() override
    {
        // Edits left on the page are dropped, so that closing the site asks nothing.
        if (page)
            page->ClearModify();
        terminals.Close();
        faces.Close();
        SetAcPaneMaker({});
        SetUiProfile(nullptr);
        g_user.m_strRight = savedRights;
        FaceDatabase::TearDown();
    }
    // A stored access terminal at an address where nothing answers.
    CMirovDeviceData Gate()
    {
        CMirovDeviceData gate;
        gate.BioName = QStringLiteral("Gate");
        gate.IPAddress = QStringLiteral("127.0.0.3");
        gate.IPPort = stub.Port();
        EXPECT_EQ(server.MirovDeviceAdd(gate), 0);
        return gate;
    }
    void OpenTerminals()
    {
        terminals.Open(22);
        pane = terminals.pane;
        page = terminals.page;
    }
    // Gives an option row one of its options as the grid does.
    void ChooseOption(CProperty* row, uint32_t data)
    {
        row->SetValue(PropVariant::Bstr(row->GetOptionByData(data)));
        row->SetCurOptionItemData(data);
        row->SetModifiedFlag();
        page->OnPropertyModified(0, row);
    }
    // The last report line of the site, without its time stamp.
    QString LastLine(CAcSite* site) const
    {
        const CReportLog& log = site->ReportPane()->Log();
        for (int i = 0; i < log.LineCount(); ++i) {
            const QString text = log.Line(i);
            if (text.isEmpty())
                continue;
            const int stamp = text.indexOf(QStringLiteral("] : "));
            return stamp >= 0 ? text.mid(stamp + 4) : text;
        }
        return {};
    }

    // The point of an item's name in the pane's tree.
    QPoint NameOf(const QString& name) const
    {
        const QRect rect = pane->Tree().visualItemRect(terminals.Item(name));
        return {rect.left() + 8, rect.center().y()};
    }
    // A left click on the item's name.
    void ClickItem(const QString& name)
    {
        SendMouseSteps(pane->Tree().viewport(), MouseClick(Qt::LeftButton, NameOf(name)));
        QApplication::processEvents();
    }
    // A right click on the item's name, then a click on the command in the menu that opens.
    void RunMenuCommand(const QString& name, unsigned command)
    {
        bool picked = false;
        QTimer pick;
        pick.setInterval(5);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            pick.stop();
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->data().toUInt() == command && action->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    picked = true;
                    return;
                }
            menu->close();
        });
        pick.start();
        QWidget* viewport = pane->Tree().viewport();
        const QPoint at = NameOf(name);
        SendMouseSteps(viewport, MouseClick(Qt::RightButton, at));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
        QApplication::processEvents();
        EXPECT_TRUE(picked) << "command " << command << " in the menu of " << name.toStdString();
    }
    // Types password into both rows of the next password dialog and clicks its OK.
    static testsupport::ModalAnswer AnswerPasswordDialog(const QString& password)
    {
        return testsupport::ModalAnswer(
            "the password dialog", testsupport::IsWindowOf<CDlgChangePassword>, [password](QWidget* window) {
                auto* dialog = dynamic_cast<CDlgChangePassword*>(window);
                for (uint32_t row : {CDlgChangePassword::kNewRow, CDlgChangePassword::kConfirmRow}) {
                    QLineEdit* edit = ClickRowValue(dialog->PropList(), dialog->Row(row));
                    if (!edit)
                        return false;
                    QTest::keyClicks(edit, password);
                    QTest::keyClick(edit, Qt::Key_Return);
                }
                QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
                return true;
            });
    }
    // Whether a line of the report reads text.
    bool HasLine(const QString& text) const
    {
        const CReportLog& log = terminals.site->ReportPane()->Log();
        for (int i = 0; i < log.LineCount(); ++i)
            if (log.Line(i).section(QStringLiteral(" : "), 1) == text)
                return true;
        return false;
    }
    // The newest report line that names the item and carries an error, and its colour.
    std::pair<std::string, uint32_t> FailureLineOf(const QString& name) const
    {
        const CReportLog& log = terminals.site->ReportPane()->Log();
        for (int i = 0; i < log.LineCount(); ++i)
            if (log.Line(i).contains(name) && log.Line(i).contains(QStringLiteral("----")))
                return {log.Line(i).section(QStringLiteral(" : "), 1).toStdString(), log.LineColor(i).value};
        return {};
    }

    CMemoryProfile profile;
    QString savedRights;
    RecordSiteFixture<CAcDockMirovDevPane, CAcDockMirovDevProp> terminals;
    RecordSiteFixture<CAcDockFacePane, NoPage> faces;
    CAcDockMirovDevPane* pane = nullptr;
    CAcDockMirovDevProp* page = nullptr;
};

// The face pane with the operator's answers to its capture dialogs.
class ScriptedFacePane : public CAcDockFacePane {
public:
    std::vector<int> answers;
    std::vector<int> shown;   // employee ids
    int overABox = 0;         // dialogs asked for while a message box (the Stop question) was up
    QString photo;
    int photosChosen = 0;
    std::function<void(size_t)> whenShown;   // called with the count of dialogs shown so far

protected:
    int RunCaptureDialog(CFaceCaptureDialog& dialog) override
    {
        shown.push_back(dialog.Info().EmployeeID);
        if (dynamic_cast<CExMessageBox*>(QApplication::activeModalWidget()) != nullptr)
            ++overABox;
        if (whenShown)
            whenShown(shown.size());
        if (answers.empty())
            return IDCANCEL;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    QString ChoosePhotoFile() override
    {
        ++photosChosen;
        return photo;
    }
};

// The face site is made with a ScriptedFacePane, which `made` points to once it is.
void UseScriptedFacePane(ScriptedFacePane*& made)
{
    SetAcPaneMaker([&made](const QString& name) -> std::unique_ptr<CDockPane> {
        if (name != QStringLiteral("CAcDockFacePane"))
            return nullptr;
        auto pane = std::make_unique<ScriptedFacePane>();
        made = pane.get();
        return pane;
    });
}

// The terminal pane with the operator's answer to the address dialog.
class ScriptedTerminalPane : public CAcDockMirovDevPane {
protected:
    bool AskAddress(QString& address, QString& mask, QString& gateway, QString& dns) override
    {
        address = QStringLiteral("127.0.0.4");
        mask = QStringLiteral("255.0.0.0");
        gateway = dns = QStringLiteral("127.0.0.1");
        return true;
    }
};

} // namespace

TEST_F(FaceSites, SavingAnEnrolmentTerminalAsksAndTheOtherStepsDown)
{
    Gate();
    OpenTerminals();
    ASSERT_EQ(terminals.Names(), (QStringList{"Lobby", "Gate"}));
    EXPECT_EQ(pane->ItemImage(*pane->RecordOf(terminals.Item("Lobby"))), kEnrolmentImage);
    EXPECT_EQ(pane->ItemImage(*pane->RecordOf(terminals.Item("Gate"))), kAccessImage);

    terminals.Select({"Gate"});
    ChooseOption(page->Row(kUseType), 1);
    ASSERT_EQ(page->IsModified(), 1);
    {
        commtest::BoxAnswer ok(0);
        page->OnSave();
        EXPECT_EQ(ok.Text(), LangText(1, kTerminalSection, 28));
    }
    ASSERT_TRUE(terminals.Idle());
    // The list is read again once the save has ended.
    ASSERT_TRUE(commtest::WaitUntil([&] {
        const QTreeWidgetItem* lobby = terminals.Item("Lobby");
        return !pane->Slot().busy() && lobby && pane->RecordOf(lobby)->UseType == kAccessUse;
    }));
    EXPECT_EQ(Int(QStringLiteral("SELECT UseType FROM BioDevice WHERE BioName = 'Lobby'")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT UseType FROM BioDevice WHERE BioName = 'Gate'")), 1);
    EXPECT_EQ(pane->ItemImage(*pane->RecordOf(terminals.Item("Lobby"))), kAccessImage);
    EXPECT_EQ(pane->ItemImage(*pane->RecordOf(terminals.Item("Gate"))), kEnrolmentImage);

    // Cancel at the question saves nothing.
    terminals.Select({"Lobby"});
    ChooseOption(page->Row(kUseType), 0);
    {
        commtest::BoxAnswer cancel(1);
        page->OnSave();
    }
    EXPECT_FALSE(pane->Slot().busy());
    EXPECT_EQ(Int(QStringLiteral("SELECT UseType FROM BioDevice WHERE BioName = 'Lobby'")), 2);
}

TEST_F(FaceSites, TwoSelectedTerminalsAreShownButNotEditedAndATakenNameKeepsTheNewOne)
{
    Gate();
    OpenTerminals();
    terminals.Select({"Lobby", "Gate"});
    ASSERT_EQ(pane->SelectedCount(), 2);
    for (int id : {kName, kUseType, kReaderProtocol, kVoice, kDisplayName, kCompany, kAddress, kMask, kGateway, kDns, kPort,
                   kPassword})
        EXPECT_FALSE(page->Row(id)->IsEnabled()) << id;
    EXPECT_TRUE(page->Row(kName)->IsMultiValue());
    EXPECT_TRUE(page->Row(kAddress)->IsMultiValue()) << "the addresses differ";
    EXPECT_FALSE(page->Row(kMask)->IsMultiValue());
    EXPECT_FALSE(page->Row(kScreen)->IsVisible());
    EXPECT_EQ(page->IsModified(), 0) << "Save stays off";
    EXPECT_TRUE(page->Row(kPassword)->IsPassword());

    const QImage picture = SaveAndGrabPicture(*terminals.site, "face-terminal-site.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *terminals.site, pane->Tree()));
    EXPECT_TRUE(PictureShowsChild(picture, *terminals.site, page->PropList()));

    // A new terminal named like a stored one: the refusal is shown and it stays new.
    ASSERT_TRUE(pane->AddRecord());
    QTreeWidgetItem* added = terminals.Item(LangText(1, kTerminalSection, 2));
    ASSERT_NE(added, nullptr);
    for (int id : {kName, kUseType, kReaderProtocol, kVoice, kDisplayName, kCompany, kScreen, kAddress, kMask, kGateway,
                   kDns, kPort, kPassword})
        EXPECT_TRUE(page->Row(id)->IsModified()) << "a new terminal's row " << id << " shows changed";
    commtest::TypeInRow(page->PropList(), page->Row(kName), QStringLiteral("Lobby"));
    commtest::TypeInRow(page->PropList(), page->Row(kAddress), QStringLiteral("127.0.0.9"));
    {
        // The list is read again after the save, through the page's question: Cancel keeps it.
        commtest::BoxAnswer refusal(0);
        commtest::BoxAnswer keep(2, [&] { return refusal.Seen() > 0; });
        page->OnSave();
        ASSERT_TRUE(commtest::WaitUntil([&] { return keep.Seen() > 0; }));
        EXPECT_EQ(refusal.Text(), HarbixGetErrorMessage(kRefusedRecord, 2));
        EXPECT_EQ(keep.Text(), LangText(1, 2, 20));
    }
    ASSERT_TRUE(terminals.Idle());
    EXPECT_TRUE(pane->IsNewItem(added));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioDevice")), 2);
}

TEST_F(FaceSites, AFailedSaveAndAnAddressChangeReadTheListAgainThroughThePagesQuestion)
{
    SetAcPaneMaker([](const QString& name) -> std::unique_ptr<CDockPane> {
        if (name != QStringLiteral("CAcDockMirovDevPane"))
            return nullptr;
        return std::make_unique<ScriptedTerminalPane>();
    });
    Gate();
    OpenTerminals();
    struct Case {
        const char* label;
        QString refusal;   // a trigger that refuses the save, or none
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a failed save",
         QStringLiteral("CREATE TRIGGER keep_company BEFORE UPDATE OF Company ON BioDevice "
                        "BEGIN SELECT RAISE(ABORT, 'kept'); END"),
         [this] { page->OnSave(); }},
        {"an address change while the page holds edits", {}, [this] { pane->SetAddress(); }},
    };
    QString shown = QStringLiteral("Gate");
    for (const Case& c : cases) {
        terminals.Select({shown});
        commtest::TypeInRow(page->PropList(), page->Row(kCompany), QStringLiteral("Acme"));
        // Renamed elsewhere meanwhile: the new name shows once the list is read again.
        const QString renamed = shown + QStringLiteral("+");
        Exec(QStringLiteral("UPDATE BioDevice SET BioName = ? WHERE BioName = ?"), {renamed, shown});
        if (!c.refusal.isEmpty())
            Exec(c.refusal);
        commtest::BoxAnswer no(1);
        c.act();
        ASSERT_TRUE(commtest::WaitUntil([&] { return no.Seen() > 0; }, commtest::kWaitMs)) << c.label;
        EXPECT_EQ(no.Text(), LangText(1, 2, 20)) << c.label;
        ASSERT_TRUE(terminals.Idle()) << c.label;
        EXPECT_EQ(terminals.Names(), (QStringList{"Lobby", renamed})) << c.label;
        EXPECT_EQ(page->IsModified(), 0) << c.label << ": the edits were dropped";
        Exec(QStringLiteral("DROP TRIGGER IF EXISTS keep_company"));
        shown = renamed;
    }
}

// A walk that reaches a terminal at the address or with the password a change without an answer
// set aside stores what it found; a later page Save of another field, with the pane's copy read
// before, writes that field over the row as it is now and keeps what was found. So does a Save
// over a row another program wrote meanwhile.
TEST_F(FaceSites, ASaveAfterAWalkThatStoredWhatItFoundKeepsIt)
{
    const QString found = QStringLiteral("127.0.0.15"), foundPassword = QStringLiteral("51de");
    const std::pair<const char*, unsigned> walks[] = {{"Detect", CAcDockMirovDevPane::kCmdDetect},
                                                      {"Adjust Time", CAcDockMirovDevPane::kCmdClock},
                                                      {"Download", CAcDockMirovDevPane::kCmdDownload},
                                                      {"Download All", CAcDockMirovDevPane::kCmdDownloadAll}};
    for (const auto& [walk, command] : walks) {
        for (const bool address : {true, false}) {
            SCOPED_TRACE(std::string(walk) + (address ? ", address" : ", password"));
            facesim::FaceTerminalSim sim{kTerminalPassword};
            sim.SetFollowAddress(true);
            ASSERT_TRUE(sim.Start());
            CMirovDeviceData side;
            side.BioName = QStringLiteral("Side");
            side.IPAddress = QStringLiteral("localhost");
            side.IPPort = sim.Port();
            side.BioPassWord = QString::fromLatin1(kTerminalPassword);
            ASSERT_EQ(server.MirovDeviceAdd(side), 0);
            // The terminal took the change, its answer was lost and it was silent for the check:
            // the row keeps the old value, the new one set aside.
            if (address) {
                sim.LoseAnswerNext("/setNetInfo");
                sim.StopAnsweringAfter(2, facesim::Silence::Down);
                ASSERT_EQ(server.SetIPAddress(side, found, side.IPMask, side.IPGate, side.DNS), FaceError::AddressOutcomeUnknown);
            } else {
                sim.LoseAnswerNext("/setPassWord", 1);
                sim.StopAnsweringAfter(2, facesim::Silence::Down);
                ASSERT_EQ(server.ChangePassword(side, foundPassword), FaceError::PasswordOutcomeUnknown);
            }
            sim.AnswerAgain();

            OpenTerminals();
            ClickItem(QStringLiteral("Side"));
            commtest::TypeInRow(page->PropList(), page->Row(kCompany), QStringLiteral("Acme"));
            RunMenuCommand(QStringLiteral("Side"), command);
            ASSERT_TRUE(terminals.Idle());
            const QVariantList row{side.BioID};
            ASSERT_EQ(Text(QStringLiteral("SELECT IPAddress FROM BioDevice WHERE BioID = ?"), row),
                      address ? found : side.IPAddress)
                << "the walk stored where it found the terminal";
            page->OnSave();
            ASSERT_TRUE(terminals.Idle());
            EXPECT_EQ(Text(QStringLiteral("SELECT Company FROM BioDevice WHERE BioID = ?"), row), QStringLiteral("Acme"));
            std::vector<CMirovDeviceData> listed;
            ASSERT_GE(server.MirovDeviceList(
                          [](void* context, CMirovDeviceData& t) {
                              static_cast<std::vector<CMirovDeviceData>*>(context)->push_back(t);
                              return 0;
                          },
                          &listed),
                      0);
            const auto stored = std::find_if(listed.begin(), listed.end(), [&](const auto& t) { return t.BioID == side.BioID; });
            ASSERT_NE(stored, listed.end());
            EXPECT_EQ(stored->IPAddress, address ? found : side.IPAddress);
            EXPECT_EQ(stored->BioPassWord, address ? side.BioPassWord : foundPassword);
            EXPECT_EQ(pane->RecordOf(terminals.Item("Side"))->IPAddress, stored->IPAddress) << "the item shows the row";
            // The next open takes the row as it stands, at once.
            CMirovDeviceData next = *stored;
            EXPECT_EQ(server.AdjustBioTime(next, BioSystemTime{2026, 12, 18, 5, 11, 0, 0, 0}), 0);

            if (address && command == CAcDockMirovDevPane::kCmdDetect) {
                // Another program writes the row while the page holds an edit of another field.
                ClickItem(QStringLiteral("Side"));
                commtest::TypeInRow(page->PropList(), page->Row(kCompany), QStringLiteral("Bolt"));
                Exec(QStringLiteral("UPDATE BioDevice SET DNS = '1.0.0.1', Voice = 0 WHERE BioID = ?"), row);
                page->OnSave();
                ASSERT_TRUE(terminals.Idle());
                EXPECT_EQ(Text(QStringLiteral("SELECT Company FROM BioDevice WHERE BioID = ?"), row), QStringLiteral("Bolt"));
                EXPECT_EQ(Text(QStringLiteral("SELECT DNS FROM BioDevice WHERE BioID = ?"), row), QStringLiteral("1.0.0.1"));
                EXPECT_EQ(Int(QStringLiteral("SELECT Voice FROM BioDevice WHERE BioID = ?"), row), 0);
            }
            page->ClearModify();
            terminals.Close();
            pane = nullptr;
            page = nullptr;
            ASSERT_EQ(server.MirovDeviceDel(side.BioID), 0);
        }
    }
}

TEST_F(FaceSites, DetectTakesThePagesValuesAndTheClockTheInjectedTime)
{
    // Stored with a wrong password: only the page's unsaved one opens the terminal.
    Exec(QStringLiteral("UPDATE BioDevice SET BioPassWord = ''"));
    OpenTerminals();
    terminals.Select({"Lobby"});
    commtest::TypeInRow(page->PropList(), page->Row(kPassword), QString::fromLatin1(kTerminalPassword));
    pane->Detect();
    ASSERT_TRUE(terminals.Idle());
    EXPECT_EQ(LastLine(terminals.site.get()), LangText(1, kTerminalSection, 23));
    const auto orientation = Requests("/setScreenOrt");
    ASSERT_EQ(orientation.size(), 1u);
    EXPECT_EQ(Field(orientation[0], "orientation"), "2");
    ASSERT_EQ(Requests("/setNetInfo").size(), 1u);
    EXPECT_EQ(Field(Requests("/setNetInfo")[0], "ip"), "127.0.0.1");
    EXPECT_EQ(page->IsModified(), 1) << "Detect does not save";

    // The clock: the injected time, for the stored terminal with its stored password.
    Exec(QStringLiteral("UPDATE BioDevice SET BioPassWord = ?"), {ProtectSecret(QString::fromLatin1(kTerminalPassword))});
    {
        commtest::BoxAnswer no(1);   // leave the page's edit unsaved
        pane->Refresh();
    }
    ASSERT_TRUE(terminals.Idle());
    terminals.Select({"Lobby"});
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    pane->SetClock([when] { return when; });
    pane->AdjustTime();
    ASSERT_TRUE(terminals.Idle());
    EXPECT_EQ(LastLine(terminals.site.get()), LangText(1, kTerminalSection, 46));
    const qint64 standardOffsetMs = qint64(QTimeZone::systemTimeZone().standardTimeOffset(when)) * 1000;
    EXPECT_EQ(stub.LastTimestamp(), QDateTime(when.date(), when.time(), Qt::UTC).toMSecsSinceEpoch() - standardOffsetMs);
}

TEST_F(FaceSites, ANewTerminalGetsItsFirstPasswordAndAFailedDownloadReadsTheSameInBothDownloads)
{
    facesim::FaceTerminalSim fresh;   // out of its box: no password yet
    ASSERT_TRUE(fresh.Start());
    CMirovDeviceData door;
    door.BioName = QStringLiteral("Door");
    door.IPAddress = QStringLiteral("localhost");
    door.IPPort = fresh.Port();
    ASSERT_EQ(server.MirovDeviceAdd(door), 0);
    Gate();
    OpenTerminals();

    ClickItem(QStringLiteral("Door"));
    {
        testsupport::ModalAnswer passwords = AnswerPasswordDialog(QStringLiteral("c0ffee"));
        RunMenuCommand(QStringLiteral("Door"), CAcDockMirovDevPane::kCmdPassword);
        ASSERT_TRUE(commtest::WaitUntil([&] { return passwords.Seen() == 1; }));
    }
    ASSERT_TRUE(terminals.Idle());
    EXPECT_EQ(fresh.Password(), "c0ffee");
    EXPECT_TRUE(HasLine(LangText(1, kTerminalSection, 33))) << "Terminal passwords changed.";
    // Then the list is read again, by a worker that starts once the password's is collected.
    EXPECT_TRUE(commtest::WaitUntil([&] { return LastLine(terminals.site.get()) == LangText(1, kTerminalSection, 8); }))
        << LastLine(terminals.site.get()).toStdString();
    ASSERT_TRUE(terminals.Idle());
    CMirovDeviceData stored;
    ASSERT_GE(server.MirovDeviceList(
                  [](void* context, CMirovDeviceData& t) {
                      if (t.BioName == QStringLiteral("Door"))
                          *static_cast<CMirovDeviceData*>(context) = t;
                      return 0;
                  },
                  &stored),
              0);
    EXPECT_EQ(stored.BioPassWord.toStdString(), "c0ffee");

    // The next command opens the terminal with its new password.
    ClickItem(QStringLiteral("Door"));
    RunMenuCommand(QStringLiteral("Door"), CAcDockMirovDevPane::kCmdDetect);
    ASSERT_TRUE(terminals.Idle());
    EXPECT_EQ(LastLine(terminals.site.get()).toStdString(), LangText(1, kTerminalSection, 23).toStdString());
    EXPECT_EQ(facetest::RequestsTo(fresh, "/setNetInfo").size(), 1u) << "detected and set up";

    // Gate does not answer: its failure reads alike in the download to it and to all.
    ClickItem(QStringLiteral("Gate"));
    RunMenuCommand(QStringLiteral("Gate"), CAcDockMirovDevPane::kCmdDownload);
    ASSERT_TRUE(terminals.Idle());
    const auto toGate = FailureLineOf(QStringLiteral("Gate"));
    RunMenuCommand(QStringLiteral("Gate"), CAcDockMirovDevPane::kCmdDownloadAll);
    ASSERT_TRUE(terminals.Idle());
    EXPECT_EQ(LastLine(terminals.site.get()), LangText(1, kFaceSection, 20));
    const auto toAll = FailureLineOf(QStringLiteral("Gate"));
    EXPECT_EQ(toGate.second, kRed);
    EXPECT_EQ(toAll, toGate);
}

// The downloads to a face terminal send its persons one by one in one call to the service. The
// link to the terminal is held inside the download and let go once the Stop question is up: the
// download then waits before its next person, and the terminal hears nothing more while the
// question is up. Cancel lets it finish; OK stops it.
TEST_F(FaceSites, TheTerminalDownloadsWaitBetweenPersonsWhileTheStopQuestionIsUp)
{
    constexpr int kPersons = 60;
    Exec(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                        "INSERT INTO Employee (EmployeeID, EmployeeName) SELECT 7000 + k, 'Person ' || k FROM n")
             .arg(kPersons));
    linktest::HeldLink held(stub.Port());
    ASSERT_NE(held.link.Port(), 0);
    Exec(QStringLiteral("UPDATE BioDevice SET IPPort = ? WHERE BioName = 'Lobby'"), {held.link.Port()});
    OpenTerminals();
    struct Case {
        const char* name;
        unsigned command;
        int button;      // 0 OK, 2 Cancel
        QString last;    // the run's last line
    };
    const Case cases[] = {
        {"Download, Cancel", CAcDockMirovDevPane::kCmdDownload, 2, LangText(1, kFaceSection, 22)},
        {"Download, OK", CAcDockMirovDevPane::kCmdDownload, 0, LangText(1, 2, 50)},
        {"Download All, Cancel", CAcDockMirovDevPane::kCmdDownloadAll, 2, LangText(1, kFaceSection, 19)},
        {"Download All, OK", CAcDockMirovDevPane::kCmdDownloadAll, 0, LangText(1, 2, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every person is to be sent again.
        Exec(QStringLiteral("DELETE FROM BioFeature"));
        Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                            "SELECT EmployeeID, 'AQID', 'k', 1 FROM Employee WHERE EmployeeID > 7000"));
        Exec(QStringLiteral("UPDATE BioDevice SET ModifyFlag = 1"));
        ClickItem(QStringLiteral("Lobby"));
        held.HoldNextCall();
        RunMenuCommand(QStringLiteral("Lobby"), c.command);
        ASSERT_TRUE(commtest::WaitUntil([&] { return held.hold.Struck(); }, commtest::kWaitMs)) << "the download reached the terminal";
        const auto state = [&] { return QString::number(stub.Requests().size()); };
        const commtest::HeldStop<QString> seen = commtest::AnswerStopWhenHeld<QString>(
            pane->Worker(), c.button, state, [&] {
                // The link goes on once the question is up.
                QTimer::singleShot(0, [&] { held.hold.Let(); });
                EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand()));
            });
        ASSERT_TRUE(terminals.Idle());
        held.link.Restore();
        EXPECT_TRUE(seen.held) << "the download ran on under the question";
        EXPECT_FALSE(seen.ended) << "the download ended under the question";
        EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "the terminal heard more while the question was up";
        EXPECT_EQ(LastLine(terminals.site.get()), c.last);
        int sent = 0;
        for (int k = 1; k <= kPersons; ++k)
            sent += stub.HasPerson(7000 + k) ? 1 : 0;
        if (c.button == 2)
            EXPECT_EQ(sent, kPersons);
        else
            EXPECT_LT(sent, kPersons);
    }
}

// The terminal walks over the selected terminals, all behind one link, started from the list's menu
// and stopped with the Stop button while the first terminal's call is under way (the link holds
// it and lets it go once the question is up): the walk waits before its next terminal and the
// terminals hear nothing more while the question is up; Cancel lets it end, OK stops it there.
// Set Address goes to one terminal only: its one command ends under the question, which stops
// nothing.
TEST_F(FaceSites, TheTerminalWalksWaitBeforeTheirNextTerminalWhileTheStopQuestionIsUp)
{
    SetAcPaneMaker([](const QString& name) -> std::unique_ptr<CDockPane> {
        if (name != QStringLiteral("CAcDockMirovDevPane"))
            return nullptr;
        return std::make_unique<ScriptedTerminalPane>();
    });
    // Two terminals (an address is stored once), each behind a link of its own.
    std::vector<std::unique_ptr<linktest::HeldLink>> links;
    for (int k = 0; k < 2; ++k) {
        links.push_back(std::make_unique<linktest::HeldLink>(stub.Port()));
        ASSERT_NE(links.back()->link.Port(), 0);
    }
    Exec(QStringLiteral("UPDATE BioDevice SET IPPort = ? WHERE BioName = 'Lobby'"), {links[0]->link.Port()});
    CMirovDeviceData door;
    door.BioName = QStringLiteral("Door");
    door.IPAddress = QStringLiteral("localhost");
    door.IPPort = links[1]->link.Port();
    door.BioPassWord = QString::fromLatin1(kTerminalPassword);
    ASSERT_EQ(server.MirovDeviceAdd(door), 0);
    const QStringList names{QStringLiteral("Lobby"), QStringLiteral("Door")};
    OpenTerminals();
    struct Case {
        const char* name;
        unsigned command;
        std::string path;      // a request each terminal gets
        size_t each;           // how many of them
        TerminalWalkTexts texts;
        QStringList selected;
    };
    const Case cases[] = {
        {"Detect", CAcDockMirovDevPane::kCmdDetect, "/setNetInfo", 1, DetectTexts(), names},
        {"Adjust Time", CAcDockMirovDevPane::kCmdClock, "/setTime", 1, ClockTexts(), names},
        {"Change Password", CAcDockMirovDevPane::kCmdPassword, "/setPassWord", 2, PasswordTexts(), names},
        {"Set Address", CAcDockMirovDevPane::kCmdSetAddress, "/setNetInfo", 1, AddressTexts(), {names.front()}},
    };
    // The newest closing line of a walk of these texts.
    const auto walkEnd = [&](const TextIds& ids) {
        const CReportLog& log = terminals.site->ReportPane()->Log();
        for (int i = 0; i < log.LineCount(); ++i) {
            const QString text = log.Line(i).section(QStringLiteral("] : "), 1);
            for (const TextRef& end : {ids.text(ids.done), ids.text(ids.anyFailed), ids.stopped})
                if (text == LangText(end.type, end.mainId, end.stringId))
                    return text;
        }
        return QString();
    };
    for (const Case& c : cases)
        for (const int button : {2, 0}) {
            const bool single = c.selected.size() == 1;
            if (single && button == 2)
                continue;   // the answer changes nothing there: asked once, with OK
            SCOPED_TRACE(std::string(c.name) + (button == 0 ? ", OK" : ", Cancel"));
            ASSERT_TRUE(terminals.Idle());
            terminals.Select(c.selected);
            // The password typed is the one the terminals have: each run opens them alike.
            testsupport::ModalAnswer password = AnswerPasswordDialog(QString::fromLatin1(kTerminalPassword));
            const size_t before = Requests(c.path).size();
            const auto heard = [&] { return QString::number(stub.Requests().size()); };
            // The first call the walk makes is held; once let go, every later one goes through.
            for (const auto& held : links)
                held->HoldNextCall();
            const auto struck = [&] {
                return std::any_of(links.begin(), links.end(), [](const auto& held) { return held->hold.Struck(); });
            };
            RunMenuCommand(c.selected.front(), c.command);
            ASSERT_TRUE(commtest::WaitUntil(struck, commtest::kWaitMs)) << "the walk reached the first terminal";
            const commtest::HeldStop<QString> seen = commtest::AnswerStopWhenHeld<QString>(
                pane->Worker(), button, heard, [&] {
                    QTimer::singleShot(0, [&] {
                        for (const auto& held : links)
                            held->hold.Let();
                    });
                    EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand()));
                });
            ASSERT_TRUE(terminals.Idle());
            ASSERT_TRUE(commtest::WaitUntil([&] { return !walkEnd(c.texts.ids).isEmpty() && !pane->Slot().busy(); }));
            for (const auto& held : links)
                held->link.Restore();
            EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "the terminals heard more while the question was up";
            const size_t got = Requests(c.path).size() - before;
            const TextIds& ids = c.texts.ids;
            if (single) {
                EXPECT_TRUE(seen.ended) << "its one command waited under the question";
                EXPECT_EQ(got, c.each);
                EXPECT_EQ(walkEnd(ids), LangText(1, ids.section, ids.done));
                continue;
            }
            EXPECT_TRUE(seen.held) << "the walk ran on under the question";
            EXPECT_FALSE(seen.ended) << "the walk ended under the question";
            if (button == 2) {
                EXPECT_EQ(got, c.each * size_t(c.selected.size())) << "Cancel lets every terminal have it";
                EXPECT_EQ(walkEnd(ids), LangText(1, ids.section, ids.done));
            } else {
                EXPECT_EQ(stub.Requests().size(), size_t(seen.atGate.toInt())) << "a terminal heard more after OK";
                EXPECT_EQ(got, c.each) << "the first terminal only";
                EXPECT_EQ(walkEnd(ids), LangText(1, 2, 50));
            }
        }
}

// The face list's walks over many employees, started from the list's menu and stopped with the
// Stop button: while the question is up no face is registered or removed and no capture dialog
// opens over it; Cancel lets the walk end, OK stops it before its next employee. Take Image and
// From Photo are stopped while their first call to the enrolment terminal is under way (the link
// holds it and lets it go once the question is up).
TEST_F(FaceSites, TheFaceWalksWaitBeforeTheirNextEmployeeWhileTheStopQuestionIsUp)
{
    constexpr int kStaff = 12;
    ScriptedFacePane* scripted = nullptr;
    UseScriptedFacePane(scripted);
    QStringList staff;
    for (int k = 1; k <= kStaff; ++k) {
        staff << QStringLiteral("Person %1").arg(k, 2, 10, QLatin1Char('0'));
        Employee(staff.back(), 8000 + k);
    }
    const QString photo = QDir(ProgramFolder()).filePath(QStringLiteral("staff.jpg"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(30720, '\x5A'));   // the smallest photo a terminal takes
    }
    linktest::HeldLink held(stub.Port());
    ASSERT_NE(held.link.Port(), 0);
    Exec(QStringLiteral("UPDATE BioDevice SET IPPort = ? WHERE BioName = 'Lobby'"), {held.link.Port()});
    // The rows whose face column shows a face.
    const auto faced = [&] {
        int count = 0;
        for (int i = 0; scripted && i < scripted->Tree().topLevelItemCount(); ++i)
            count += scripted->Tree().topLevelItem(i)->text(2) == LangText(0, 0, 5) ? 1 : 0;
        return count;
    };
    struct Case {
        const char* name;
        unsigned command;
        bool registered;    // every employee has a face before
        bool terminal;      // the walk calls the enrolment terminal
        unsigned done;      // its closing line
    };
    const Case cases[] = {
        {"Take Image", CAcDockFacePane::kCmdTakeImage, false, true, 16},
        {"From Photo", CAcDockFacePane::kCmdFromPhoto, false, true, 16},
        {"Delete Face", CAcDockFacePane::kCmdDeleteFace, true, false, 30},
    };
    for (const Case& c : cases)
        for (const int button : {2, 0}) {
            SCOPED_TRACE(std::string(c.name) + (button == 0 ? ", OK" : ", Cancel"));
            Exec(QStringLiteral("DELETE FROM BioFeature"));
            if (c.registered)
                Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                                    "SELECT EmployeeID, 'AQID', 'k', 1 FROM Employee"));
            faces.Open(23);
            ASSERT_NE(scripted, nullptr);
            ASSERT_EQ(faced(), c.registered ? kStaff : 0);
            scripted->answers.assign(kStaff, IDOK);
            scripted->photo = photo;
            faces.Select(staff);
            if (c.terminal)
                held.HoldNextCall();
            ASSERT_TRUE(frame_input::ChooseFromItemMenu(scripted->Tree(), scripted->Tree().topLevelItem(0), c.command));
            if (c.terminal)
                ASSERT_TRUE(commtest::WaitUntil([&] { return held.hold.Struck(); }, commtest::kWaitMs))
                    << "the walk reached the enrolment terminal";
            else
                ASSERT_TRUE(commtest::WaitUntil([&] { return faced() < kStaff - 2; }));
            const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
                scripted->Worker(), button, faced, [&] {
                    QTimer::singleShot(0, [&] { held.hold.Let(); });
                    EXPECT_TRUE(commtest::ClickButton(scripted->Bar(), scripted->StopCommand()));
                });
            ASSERT_TRUE(faces.Idle());
            held.link.Restore();
            EXPECT_EQ(seen.text, LangText(1, 2, 51));
            EXPECT_TRUE(seen.held) << "the walk ran on under the question";
            EXPECT_FALSE(seen.ended) << "the walk ended under the question";
            EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "faces changed while the question was up";
            EXPECT_EQ(scripted->overABox, 0) << "a capture dialog was asked for over the question";
            if (button == 2) {
                EXPECT_EQ(faced(), c.registered ? 0 : kStaff) << "Cancel lets the walk do every employee";
                EXPECT_EQ(LastLine(faces.site.get()), LangText(1, kFaceSection, c.done));
            } else {
                EXPECT_EQ(faced(), seen.atGate) << "faces changed after OK";
                EXPECT_NE(faced(), c.registered ? 0 : kStaff);
                EXPECT_EQ(LastLine(faces.site.get()), LangText(1, 2, 50));
            }
            faces.Close();
        }
}

// Stop pressed as a capture dialog closes, so that the walk meets the Stop question as it is about
// to ask the next one (Take Image: the picture again after Reset's "back"; From Photo: the file):
// OK ends the walk as stopped, red, without that question, and Take Image takes the person it
// registered off the enrolment terminal again.
TEST_F(FaceSites, AFaceWalkStoppedAtItsNextQuestionEndsStoppedAndTakeImageRemovesThePerson)
{
    ScriptedFacePane* scripted = nullptr;
    UseScriptedFacePane(scripted);
    const int ann = Employee(QStringLiteral("Ann Lee"), 9101);
    const QString photo = QDir(ProgramFolder()).filePath(QStringLiteral("ann.jpg"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(30720, '\x5A'));   // the smallest photo a terminal takes
    }
    struct Case {
        const char* name;
        unsigned command;
        std::vector<int> answers;   // the last one is given as Stop is pressed
        size_t dialogs;
    };
    const Case cases[] = {
        {"Take Image", CAcDockFacePane::kCmdTakeImage, {IDOK, kSkipAnswer}, 2},
        {"From Photo", CAcDockFacePane::kCmdFromPhoto, {IDOK}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faces.Open(23);
        ASSERT_NE(scripted, nullptr);
        scripted->answers = c.answers;
        scripted->photo = photo;
        // The picture cannot be fetched: Reset is asked, and "back" shows the picture again.
        if (c.command == CAcDockFacePane::kCmdTakeImage)
            stub.FailNext("/face/find", "personId不存在");
        commtest::HeldStop<int> seen;
        scripted->whenShown = [&](size_t shown) {
            if (shown != c.dialogs)
                return;
            // Served before the worker's next call: the dialog's answer reaches it first.
            QTimer::singleShot(0, scripted, [&] {
                seen = commtest::AnswerStopWhenHeld<int>(scripted->Worker(), 0, [] { return 0; }, [&] {
                    EXPECT_TRUE(commtest::ClickButton(scripted->Bar(), scripted->StopCommand()));
                });
            });
        };
        faces.Select({QStringLiteral("Ann Lee")});
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(scripted->Tree(), scripted->Tree().topLevelItem(0), c.command));
        ASSERT_TRUE(faces.Idle());
        EXPECT_TRUE(seen.held) << "the walk waited under the question";
        EXPECT_EQ(scripted->shown.size(), c.dialogs) << "no dialog after the stop";
        EXPECT_EQ(scripted->photosChosen, 0);
        EXPECT_EQ(LastLine(faces.site.get()), LangText(1, 2, 50));
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE EmployeeID = ?"), {ann}), 0);
        EXPECT_FALSE(stub.HasPerson(ann)) << "the person registered for the picture stays on the terminal";
        faces.Close();
        scripted = nullptr;
    }
}

TEST_F(FaceSites, TheFaceListKeepsEachRowsEmployeeAndTakeImageRegistersTheRightOne)
{
    const int first = Employee(QStringLiteral("Sam Berg"), 7001, QStringLiteral("S1"));
    const int second = Employee(QStringLiteral("Sam Berg"), 7002, QStringLiteral("S2"));
    Employee(QStringLiteral("Tia Moss"), 0);
    ScriptedFacePane* scripted = nullptr;
    UseScriptedFacePane(scripted);
    faces.Open(23);
    ASSERT_NE(scripted, nullptr);
    CMultiTree& list = scripted->Tree();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(2)->text(0), QStringLiteral("Tia Moss"));
    EXPECT_TRUE(list.topLevelItem(2)->text(1).isEmpty()) << "no card";
    EXPECT_EQ(list.topLevelItem(0)->text(2), LangText(0, 0, 4));
    // The rows of the two employees of one name, told apart by their codes.
    QTreeWidgetItem* secondRow = list.findItems(QStringLiteral("S2"), Qt::MatchExactly, 3).value(0);
    QTreeWidgetItem* firstRow = list.findItems(QStringLiteral("S1"), Qt::MatchExactly, 3).value(0);
    ASSERT_TRUE(secondRow && firstRow);
    EXPECT_EQ(secondRow->text(1), card_number::FormatCardNumber(7002, card_number::CurrentCardFormat()));

    ASSERT_EQ(list._SendSelChangingNotify(), 0);
    list.SetSelectSilence(secondRow, true);
    list._SendSelChangeNotify();
    ASSERT_EQ(scripted->SelectedCount(), 1);
    scripted->answers = {IDOK};
    scripted->OnCmdMsg(CAcDockFacePane::kCmdTakeImage);
    ASSERT_TRUE(faces.Idle());
    EXPECT_EQ(scripted->shown, std::vector<int>{second});
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE EmployeeID = ?"), {second}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE EmployeeID = ?"), {first}), 0);
    EXPECT_EQ(secondRow->text(2), LangText(0, 0, 5)) << "the row shows the face";
    EXPECT_EQ(firstRow->text(2), LangText(0, 0, 4));
    EXPECT_EQ(LastLine(faces.site.get()), LangText(1, kFaceSection, 16));

    const QImage picture = SaveAndGrabPicture(*faces.site, "face-pane.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *faces.site, list));
}

// The downloads of the face lists take the download right, as Download Setup does on every other
// page: an operator without it finds them disabled in the context menus.
TEST_F(FaceSites, TheFaceListsDownloadsTakeTheDownloadRight)
{
    Employee(QStringLiteral("Sam Berg"), 7001, QStringLiteral("S1"));
    Gate();
    faces.Open(23);
    CMultiTree& faceList = faces.pane->Tree();
    ASSERT_GT(faceList.topLevelItemCount(), 0);
    for (const int right : {0, 1}) {
        g_user.SetRight(int(kRightDownload), right);
        std::map<unsigned, bool> menu = frame_input::ItemMenuStates(faceList, faceList.topLevelItem(0));
        ASSERT_TRUE(menu.count(kCmdDownloadSetup)) << "the face list's menu";
        EXPECT_EQ(menu[kCmdDownloadSetup], right == 1) << "Download Setup with right " << right;
        EXPECT_EQ(menu[CAcDockFacePane::kCmdDownloadAll], right == 1) << "Download AllBioDevice with right " << right;
        EXPECT_TRUE(menu[CAcDockFacePane::kCmdTakeImage]) << "commands without a right stay as they were";
    }
    faces.Close();

    OpenTerminals();
    ClickItem(QStringLiteral("Gate"));
    for (const int right : {0, 1}) {
        g_user.SetRight(int(kRightDownload), right);
        std::map<unsigned, bool> menu = frame_input::ItemMenuStates(pane->Tree(), terminals.Item(QStringLiteral("Gate")));
        ASSERT_TRUE(menu.count(CAcDockMirovDevPane::kCmdDownloadAll)) << "the terminal list's menu";
        EXPECT_EQ(menu[CAcDockMirovDevPane::kCmdDownload], right == 1) << "Download BioDevice with right " << right;
        EXPECT_EQ(menu[CAcDockMirovDevPane::kCmdDownloadAll], right == 1) << "Download AllBioDevice with right " << right;
        EXPECT_TRUE(menu[CAcDockMirovDevPane::kCmdDetect]) << "commands without a right stay as they were";
    }
}
