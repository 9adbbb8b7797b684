// The face sites' workers against the face-terminal stub on loopback, over a fresh database:
// the commands over terminals, the downloads, and the registration walks with scripted answers.
#include "access/personnel/face/FaceRules.h"
#include "access/personnel/face/FaceTerminalSite.h"
#include "access/personnel/face/FaceWalks.h"
#include "access/personnel/face/tests/FaceTestSupport.h"
#include "access/personnel/frame/RecordPaneBase.h"
#include "access/personnel/frame/DownloadWalk.h"
#include "ui/FrameworkMessages.h"

#include <QFile>

#include <deque>
#include <thread>

using namespace face;
using namespace facetest;
using namespace record_frame;

namespace {

// The stub's own wording for a busy terminal. Queued through FailNext, it makes the downloads in
// these tests end with -5003 and makes Take Image ask whether to wait.
constexpr const char* kBusy = facesim::kBusyMessage;
// Queued for /face/find, so that fetching the picture just taken fails and the walk goes on to the
// Reset dialog.
constexpr const char* kNoSuchPerson = "personId不存在";

// An answer given after the operator asked for a Stop while the dialog was up.
constexpr int kStopFirst = 0x1000;
// No answer: the walk was stopped as it was about to ask (the Stop question was up).
constexpr int kStoppedThere = 0x2000;

// The operator's answers, in order, and what was shown.
class ScriptedQuestions : public CaptureQuestions {
public:
    // The three dialogs have a queue of answers each but share Next, so asked holds the order of
    // the dialogs across all three.
    std::optional<int> addFace(const CFaceEnrollInfo& info) override { return Next(addFaceAnswers, info); }
    std::optional<int> addFacePhoto(const CFaceEnrollInfo& info) override { return Next(photoAnswers, info); }
    std::optional<int> reset(const CFaceEnrollInfo& info) override { return Next(resetAnswers, info); }
    // Two outcomes must stay apart here: nullopt means the walk was stopped, while the empty
    // default path stands for a chooser the operator cancelled.
    std::optional<QString> choosePhoto() override
    {
        // Stopped has a side effect, so it has to stay on the right of &&: the stop is set just
        // when the case asks for it.
        if (photoStopped && Stopped())
            return std::nullopt;
        return photoPath;
    }
    // Unlike the dialogs, every box in a run gets the same answer. A box stopped at is not
    // recorded in boxes, because it was never shown.
    std::optional<int> box(const StatusLine& text, unsigned) override
    {
        if (boxAnswer == kStoppedThere && Stopped())
            return std::nullopt;
        boxes.push_back(text);
        // Set after the text is recorded and before the answer is returned, so a second thread can
        // tell that the walk has reached the box.
        if (boxShown)
            *boxShown = 1;
        return boxAnswer;
    }
    void markRegistered(int index, bool registered) override { marks.push_back({index, registered}); }

    std::deque<int> addFaceAnswers, photoAnswers, resetAnswers;
    int boxAnswer = IDOK;
    bool photoStopped = false;   // the file chooser is stopped at
    // Left null by tests that don't wait for the box. The pointed-to flag belongs to the test and
    // must outlive the walk.
    std::atomic<int>* boxShown = nullptr;
    // Stopped and Next write through this without a null check. A test must point it at the
    // fixture's flag before using kStopFirst, kStoppedThere or photoStopped, and again after each
    // questions = {}, which clears it.
    std::atomic<int>* stop = nullptr;   // set by an answer with kStopFirst
    QString photoPath;
    std::vector<StatusLine> boxes;
    // The index is the position of the row in the list handed to the walk, not the employee id.
    std::vector<std::pair<int, bool>> marks;
    // An employee appears once per dialog, so a picture dialog followed by Reset gives the same id
    // twice.
    std::vector<int> asked;   // employee ids of the dialogs shown

private:
    // Returns true whatever happens, so that it can be chained into the conditions above and set
    // the stop on the way.
    bool Stopped()
    {
        *stop = 1;
        return true;
    }
    // Gives the next scripted answer of one queue. The order matters: a stop at the question is
    // handled before the dialog counts as shown, everything else after it.
    std::optional<int> Next(std::deque<int>& answers, const CFaceEnrollInfo& info)
    {
        // Compared as a whole value, not as a flag bit, and left out of asked, since the operator
        // never saw this dialog.
        if (!answers.empty() && answers.front() == kStoppedThere && Stopped()) {
            answers.pop_front();
            return std::nullopt;
        }
        asked.push_back(info.EmployeeID);
        // A dialog the script did not foresee is still recorded in asked and then cancelled, so an
        // extra question shows up in the test's expectations.
        if (answers.empty())
            return IDCANCEL;
        const int answer = answers.front();
        answers.pop_front();
        // The flag bit travels with the answer: IDOK | kStopFirst is 0x1001, which sets the stop
        // here and is returned below as plain IDOK, 1.
        if (answer & kStopFirst)
            *stop = 1;
        return answer & ~kStopFirst;
    }
};

// The fixture of the walks: one stop flag, sink, scripted operator and capture service, passed
// together to each registration walk. The walk and the service watch the same stop flag. Tests
// that run several cases must reset sink and questions between them, and stop too once it has been
// set, because the lines, answers and flag of the previous case stay otherwise.
class FaceWalks : public FaceDatabase {
protected:
    FaceRow Row(int id, const QString& name, qint64 card, bool registered = false)
    {
        FaceRow row;
        row.employeeId = id;
        row.name = name;
        // A card of 0 leaves card and cardText as FaceRow sets them up, which is how the tests
        // make a row without a card.
        if (card > 0) {
            row.card = quint64(card);
            row.cardText = QString::number(card);
        }
        row.registered = registered;
        return row;
    }
    int RunTakeImage(const std::vector<FaceRow>& rows)
    {
        // The tests that stop a walk call runTakeImage themselves with 600000 in place of the 20,
        // so that the end of the walk comes from the stop and not from a short wait running out.
        return runTakeImage(stop, sink, rows, *service, questions, {20, 5});
    }

    // Atomic because a test may set it from another thread while the walk reads it.
    std::atomic<int> stop{0};
    WalkSink sink;
    ScriptedQuestions questions;
    // Built from the address of stop, so stop has to be declared before it; members are destroyed
    // in reverse order, which also ends the service before the flag it points to.
    std::unique_ptr<CaptureService> service = MakeServiceCapture(&stop);
};

// The download of the selected terminals as the terminal pane runs it for each.
int Download(CMirovDeviceData& t, std::atomic<int>* stop, StatusSink& sink)
{
    // DownloadWithProgress supplies the callback and its context, and BioDownload gets both
    // unchanged, which puts the progress lines into the same sink as the walk's own lines.
    return DownloadWithProgress(sink, [&](ProgressCallback progress, void* context) {
        return CAcServer(stop).BioDownload(t, progress, context);
    });
}

} // namespace

// One terminal that answers and one that does not go through the same walk. The second must not
// undo the green line of the first, yet it decides the result of the whole walk, -5000.
TEST_F(FaceWalks, DetectTellsATerminalThatDoesNotAnswerFromOneThatFailed)
{
    CMirovDeviceData silent = enrolment;
    silent.BioName = QStringLiteral("Gate");
    // Another address of the loopback range, so the failing connection never leaves this machine.
    silent.IPAddress = QStringLiteral("127.0.0.2");   // nothing listens there
    silent.UseType = kAccessUse;
    std::vector<CMirovDeviceData> terminals{enrolment, silent};
    EXPECT_EQ(runTerminalWalk(DetectTexts(), stop, sink, terminals,
                              [this](CMirovDeviceData& t) { return CAcServer(&stop).BioDetect(t); }),
              -5000);
    // Line by line: 22 opens in black, 25 is the green success of the enrolment terminal, 26 the
    // red failure of Gate and 27 the red end of the walk.
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{22, 25, 26, 27}));
    EXPECT_EQ(sink.Colours(), (std::vector<uint32_t>{kBlack, kGreen, kRed, kRed}));
    EXPECT_EQ(sink.lines[2].name, AddressText(silent));
    EXPECT_EQ(sink.lines[2].second, QStringLiteral("Gate"));
    EXPECT_EQ(sink.lines[2].error, 0) << "no error text: the terminal does not answer";
    // One request is enough to prove the detection: it sends the terminal the address and mask
    // already stored for it.
    const auto net = Requests("/setNetInfo");
    ASSERT_EQ(net.size(), 1u);
    EXPECT_EQ(Field(net[0], "ip"), "127.0.0.1");
    EXPECT_EQ(Field(net[0], "subnetMask"), enrolment.IPMask.toStdString());
    EXPECT_EQ(Field(net[0], "isDHCPMod"), "2");
}

// The database must follow the terminal, not run ahead of it: the new address is written after the
// terminal accepted it. Otherwise the row would point to an address where no terminal listens.
TEST_F(FaceWalks, AnAddressTheTerminalRefusesLeavesTheRowAndAnAcceptedOneIsStored)
{
    const TerminalCall setAddress = [this](CMirovDeviceData& t) {
        return CAcServer(&stop).SetIPAddress(t, QStringLiteral("10.1.2.3"), QStringLiteral("255.255.0.0"),
                                             QStringLiteral("10.1.0.1"), QStringLiteral("9.9.9.9"));
    };
    std::vector<CMirovDeviceData> terminals{enrolment};
    // The refusal holds for one request, so the second run below succeeds without any clean-up.
    stub.FailNext("/setNetInfo", "参数异常");
    // Just the sign is checked, as the case is about what is left behind and not about which error
    // is reported.
    EXPECT_LT(runTerminalWalk(AddressTexts(), stop, sink, terminals, setAddress), 0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{38, 39, 41, 43}));
    EXPECT_EQ(sink.LogIds(), (std::vector<unsigned>{53, 54}));
    EXPECT_EQ(Text(QStringLiteral("SELECT IPAddress FROM BioDevice")), QStringLiteral("127.0.0.1"));
    // A refused address must not restart the terminal; the accepted one below gives exactly one
    // restart.
    EXPECT_TRUE(Requests("/restartDevice").empty());

    // Ids and LogIds list everything since the sink was made, so it is emptied before the second
    // run.
    sink = {};
    // The call takes the terminal by non-const reference and may have changed it, so the second
    // run starts from a fresh copy.
    terminals = {enrolment};
    EXPECT_EQ(runTerminalWalk(AddressTexts(), stop, sink, terminals, setAddress), 0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{38, 39, 40, 42}));
    EXPECT_EQ(sink.LogIds(), (std::vector<unsigned>{53, 55}));
    EXPECT_EQ(Requests("/restartDevice").size(), 1u);
    EXPECT_EQ(Text(QStringLiteral("SELECT IPAddress FROM BioDevice")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(Text(QStringLiteral("SELECT IPMask FROM BioDevice")), QStringLiteral("255.255.0.0"));
    // The accepted address also marks the terminal, and the download tests below show that a
    // terminal marked 1 is still due a download.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice")), 1);
}

// The new password has to arrive in three different forms: plain at the terminal, protected in the
// row, and not at all in the report lines.
TEST_F(FaceWalks, APasswordChangeReachesTheTerminalAndIsStoredProtected)
{
    std::vector<CMirovDeviceData> terminals{enrolment};
    EXPECT_EQ(runTerminalWalk(PasswordTexts(), stop, sink, terminals,
                              [this](CMirovDeviceData& t) {
                                  return CAcServer(&stop).ChangePassword(t, QStringLiteral("c0ffee"));
                              }),
              0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{37, 36, 35, 33}));
    EXPECT_EQ(stub.Password(), "c0ffee");
    const QString stored = Text(QStringLiteral("SELECT BioPassWord FROM BioDevice"));
    EXPECT_FALSE(stored.contains(QStringLiteral("c0ffee"))) << "never in the clear";
    // Turning the stored text back proves that it is the new password in protected form, and not
    // just some text that lacks it.
    QString clear;
    ASSERT_TRUE(UnprotectSecret(stored, &clear));
    EXPECT_EQ(clear, QStringLiteral("c0ffee"));
    for (const StatusLine& line : sink.lines)
        EXPECT_FALSE(StatusLineText(line).contains(QStringLiteral("c0ffee")));
}

// The marks of BioFeature decide who is sent: 1 is a registered face still to be passed on, 2 one
// the terminals already have, and 0 one that was removed. A full download sends 1 and 2. The row
// marked 0 survives the download to one terminal and is deleted by the download to all.
TEST_F(FaceWalks, DownloadsSendTheRegisteredFacesAndDownloadToAllDeletesTheRemovedOnes)
{
    const int registered = Employee(QStringLiteral("Ann"), 1001);
    const int removed = Employee(QStringLiteral("Bob"), 1002);
    const int synced = Employee(QStringLiteral("Cid"), 1003);
    for (const auto& [id, mark] : {std::pair{registered, 1}, std::pair{removed, 0}, std::pair{synced, 2}})
        Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, 'AQID', 'k', ?)"),
             {id, mark});

    std::vector<CMirovDeviceData> terminals{enrolment};
    EXPECT_EQ(runTerminalWalk(DownloadTexts(), stop, sink, terminals,
                              [this](CMirovDeviceData& t) { return Download(t, &stop, sink); }),
              0);
    EXPECT_TRUE(stub.HasPerson(registered));
    EXPECT_TRUE(stub.HasPerson(synced));
    EXPECT_FALSE(stub.HasPerson(removed)) << "a face marked 0 is not sent";
    // Just the first and last lines are compared, because the progress lines of the download come
    // in between.
    EXPECT_EQ(sink.lines.front().text, (TextRef{1, kFaceSection, 21}));
    EXPECT_EQ(sink.lines.back().text, (TextRef{1, kFaceSection, 22}));
    EXPECT_EQ(sink.LogIds(), (std::vector<unsigned>{53, 55}));

    sink = {};
    // Without a callback no progress lines arrive, which leaves just the opening and closing lines
    // of the walk itself.
    EXPECT_EQ(runDownloadAll(sink, [this] { return CAcServer(&stop).BioAllDownload(nullptr, nullptr); }), 0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{18, 19}));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE EmployeeID = ?"), {removed}), 0);
    // Ann and Cid keep their rows, so the clean-up took the row marked 0 and nothing else.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature")), 2);
    EXPECT_FALSE(stub.HasPerson(removed));
}

// One refused person must not stop the download for the others, but it must keep the terminal
// marked. The mark on BioDevice is what makes the next download try again, so clearing it too
// early would lose the refused person.
TEST_F(FaceWalks, ARefusedPersonIsNamedRedTheOthersGoOnAndTheTerminalStaysMarkedForTheNextDownload)
{
    const int ann = Employee(QStringLiteral("Ann"), 1001);
    const int bob = Employee(QStringLiteral("Bob"), 1002);
    const int cid = Employee(QStringLiteral("Cid"), 1003);
    for (int id : {ann, bob, cid})
        Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, 'AQID', 'k', 1)"),
             {id});
    struct Case {
        const char* what;
        const char* busyOnce;      // the path the terminal is busy on once, or none
        int emptyFeature;          // the employee whose stored face is empty, or -1
        int refused;
        const char* refusedName;
        int error;
        bool refusedAgain;         // the next download meets the same refusal
    };
    // A busy terminal gives -5003 and has recovered by the next download. An empty face gives
    // -5002 and is refused each time, because the fault is in the stored row. Ann is refused in
    // the busy cases since she is the first one sent.
    const Case cases[] = {
        {"busy at the first person", "/person/create", -1, ann, "Ann", -5003, false},
        {"busy at the first face", "/face/featureReg", -1, ann, "Ann", -5003, false},
        {"a face the terminal does not take", nullptr, bob, bob, "Bob", -5002, true},
    };
    std::vector<CMirovDeviceData> terminals;
    const TerminalCall download = [this](CMirovDeviceData& t) { return Download(t, &stop, sink); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("UPDATE BioDevice SET ModifyFlag = 1"));   // as a save of the terminal's page
        // An emptyFeature of -1 matches no employee, so all three get a face again, including the
        // one emptied by an earlier case.
        Exec(QStringLiteral("UPDATE BioFeature SET Feature = CASE WHEN EmployeeID = ? THEN '' ELSE 'AQID' END"),
             {c.emptyFeature});
        if (c.busyOnce)
            stub.FailNext(c.busyOnce, kBusy);
        // The stub keeps the requests of all runs, so the count before the run tells where this
        // run's requests begin.
        const size_t before = Requests("/face/featureReg").size();
        sink = {};
        terminals = {enrolment};
        EXPECT_EQ(runTerminalWalk(DownloadTexts(), stop, sink, terminals, download), c.error);
        // 21 opens, 24 and 2006 come from the download itself, with 2006 naming the refused
        // person, then 26 reports the terminal and 23 closes the walk.
        EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{21, 24, 2006, 26, 23}));
        EXPECT_EQ(sink.Colours(), (std::vector<uint32_t>{kBlack, kBlack, kRed, kRed, kRed}));
        // An assertion that ends the test, since the next lines index into the list.
        ASSERT_EQ(sink.lines.size(), 5u);
        EXPECT_EQ(sink.lines[2].name, QString::fromLatin1(c.refusedName));
        EXPECT_EQ(sink.lines[2].error, c.error);
        // The line of the terminal repeats the error of the person, so both lines give the same
        // reason.
        EXPECT_EQ(sink.lines[3].error, c.error);
        EXPECT_EQ(sink.LogIds(), (std::vector<unsigned>{53, 54}));
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice")), 1) << "still marked for the next download";
        std::vector<int> faces;   // the faces sent, refused ones among them
        const auto registrations = Requests("/face/featureReg");
        for (size_t i = before; i < registrations.size(); ++i)
            faces.push_back(std::stoi(Field(registrations[i], "personId")));
        // The null check has to come first, as a std::string must not be built from a null
        // pointer.
        const bool noPerson = c.busyOnce && std::string(c.busyOnce) == "/person/create";
        // Without a person on the terminal no face is sent for her, so Ann is missing here if her
        // creation was refused. If her face was refused, the request was still made and she is
        // counted.
        EXPECT_EQ(faces, (noPerson ? std::vector<int>{bob, cid} : std::vector<int>{ann, bob, cid}))
            << "everyone after the refused one is sent";
        // A person whose face was refused stays on the terminal without it; just a refused
        // creation leaves her out.
        for (int id : {ann, bob, cid})
            EXPECT_EQ(stub.HasPerson(id), !(noPerson && id == c.refused)) << id;

        sink = {};
        terminals = {enrolment};
        // The queued busy answer was used up by the first run, so the same download now goes
        // through, while Bob's empty face fails again.
        EXPECT_EQ(runTerminalWalk(DownloadTexts(), stop, sink, terminals, download), c.refusedAgain ? c.error : 0);
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice")), c.refusedAgain ? 1 : 0);
        if (!c.refusedAgain) {
            EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{21, 24, 25, 22}));
            EXPECT_TRUE(stub.HasPerson(ann) && stub.HasPerson(bob) && stub.HasPerson(cid));
        }
    }
}

namespace {

// Beside the enrolment terminal Lobby a terminal Gate with a stub of its own, and Ann, Bob and
// Cid; the downloads as the operator runs them.
class FaceTerminalsInLine : public FaceWalks {
protected:
    // The base goes first because the rows need its database. The second stub has to be running
    // before its port is written into the row of Gate.
    void SetUp() override
    {
        FaceWalks::SetUp();
        ASSERT_TRUE(gateStub.Start());
        gate.BioName = QStringLiteral("Gate");
        gate.IPAddress = QStringLiteral("localhost");   // the loopback host under another name
        gate.IPPort = gateStub.Port();
        gate.BioPassWord = QString::fromLatin1(kTerminalPassword);
        gate.UseType = kAccessUse;
        // TerminalMarks finds the row of Gate by gate.BioID, so it can't be used before this call.
        ASSERT_EQ(server.MirovDeviceAdd(gate), 0);
        ann = Employee(QStringLiteral("Ann"), 1001);
        bob = Employee(QStringLiteral("Bob"), 1002);
        cid = Employee(QStringLiteral("Cid"), 1003);
    }
    void TearDown() override
    {
        gateStub.Stop();
        FaceWalks::TearDown();
    }

    // Both terminals in step, holding exactly `persons` with their faces.
    void InStepHolding(const std::vector<int>& persons)
    {
        Exec(QStringLiteral("DELETE FROM BioFeature"));
        for (int id : persons)
            Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, 'AQID', 'k', 1)"),
                 {id});
        Exec(QStringLiteral("UPDATE BioDevice SET ModifyFlag = 1"));
        ASSERT_EQ(Incremental(), 0);
        // Compares the stubs with each other by name, so an old name left on one of them shows as
        // well.
        ASSERT_EQ(Held(stub), Held(gateStub));
    }
    // The incremental download ("Download Setup"), its lines in a fresh sink.
    int Incremental()
    {
        sink = {};
        return runDownloadWalk(sink, [this](const DownloadProgress& progress) {
            // The context of the callback is a plain void pointer, so the const has to be cast
            // away; ForwardDownloadProgress gets the same object back as its context.
            return CAcServer(&stop).SmartDownload(&ForwardDownloadProgress, const_cast<DownloadProgress*>(&progress));
        });
    }
    // The names a terminal shows of Ann, Bob and Cid, in that order.
    std::vector<std::string> Held(const facesim::FaceTerminalSim& terminal) const
    {
        std::vector<std::string> names;
        for (int id : {ann, bob, cid})
            if (terminal.HasPerson(id))
                names.push_back(terminal.PersonName(id));
        return names;
    }
    // Picks the failures by section and by text ids from ProgressCtrlFailed up. The closing line
    // of the walk has a main id of 0, so the tests compare it separately.
    std::vector<StatusLine> FailureLines() const
    {
        std::vector<StatusLine> failures;
        for (const StatusLine& line : sink.lines)
            if (line.text.mainId == kDownloadSection && line.text.stringId >= ProgressCtrlFailed)
                failures.push_back(line);
        return failures;
    }
    // The enrolment terminal first, then Gate. 0 means in step, 1 that a full download is due.
    std::vector<qint64> TerminalMarks() const
    {
        return {Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice WHERE BioID = ?"), {enrolment.BioID}),
                Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice WHERE BioID = ?"), {gate.BioID})};
    }

    facesim::FaceTerminalSim gateStub{kTerminalPassword};
    CMirovDeviceData gate;
    int ann = 0, bob = 0, cid = 0;
};

} // namespace

// The face pass handles changes by the marks of BioFeature and sets them to 2 even if Gate missed
// some. After that the faces no longer tell what Gate lacks, so the mark on Gate's own row has to,
// and the next incremental download then gives Gate a full one. The cases cover new, changed and
// removed persons, each with one refused request and with Gate not running.
TEST_F(FaceTerminalsInLine, ATerminalThatMissesPersonsOfTheFacePassIsNamedAndBroughtInLineByTheNextDownload)
{
    enum Step { NewFaces, ChangedPersons, RemovedPersons };
    struct Case {
        const char* what;
        Step step;
        const char* busyOnce;   // the path Gate is busy on once; none: Gate is not running
        std::vector<std::string> gateHolds;   // after the pass
        std::vector<std::string> inLine;      // both terminals, once the next download is done
    };
    const std::vector<std::string> renamed{"Ann Lee", "Bob Lee", "Cid"}, cidOnly{"Cid"};
    // The refusal hits Ann, the first one handled, and Bob goes through. So a refused change
    // leaves "Ann" beside "Bob Lee", and a refused removal leaves Ann while Bob is gone. With Gate
    // not running nothing changes there. Cid is never changed or removed, which shows that the
    // others are left alone.
    const Case cases[] = {
        {"a registration refused", NewFaces, "/person/create", {"Bob", "Cid"}, {"Ann", "Bob", "Cid"}},
        {"unreachable at the new faces", NewFaces, nullptr, {}, {"Ann", "Bob", "Cid"}},
        {"a change refused", ChangedPersons, "/person/update", {"Ann", "Bob Lee", "Cid"}, renamed},
        {"unreachable at the changes", ChangedPersons, nullptr, {"Ann", "Bob", "Cid"}, renamed},
        {"a removal refused", RemovedPersons, "/person/delete", {"Ann", "Cid"}, cidOnly},
        {"unreachable at the removals", RemovedPersons, nullptr, {"Ann", "Bob", "Cid"}, cidOnly},
    };
    // Remembered because the row of Gate keeps this port: the stub has to come back on it to be
    // found again.
    const int gatePort = gateStub.Port();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases that change persons append " Lee", so the names are put back before the
        // terminals are brought in step.
        Exec(QStringLiteral("UPDATE Employee SET EmployeeName = CASE EmployeeID WHEN ? THEN 'Ann' WHEN ? THEN 'Bob' "
                            "ELSE 'Cid' END"),
             {ann, bob});
        // For new faces the terminals start out empty; for changes and removals they already hold
        // all three.
        InStepHolding(c.step == NewFaces ? std::vector<int>{} : std::vector<int>{ann, bob, cid});
        for (int id : {ann, bob}) {
            if (c.step == NewFaces)
                Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                                    "VALUES (?, 'AQID', 'k', 1)"),
                     {id});
            if (c.step == ChangedPersons) {   // as a save of the employee's new name
                Exec(QStringLiteral("UPDATE Employee SET EmployeeName = EmployeeName || ' Lee' WHERE EmployeeID = ?"), {id});
                // Mark 3 stands for a person whose data changed while the face stays registered.
                Exec(QStringLiteral("UPDATE BioFeature SET ModifyFlag = 3 WHERE EmployeeID = ?"), {id});
            }
            if (c.step == RemovedPersons)
                ASSERT_EQ(server.BioDelRegister(id), 0);
        }
        // The loop above leaves Cid out, so for new faces he is added here, after Ann and Bob.
        if (c.step == NewFaces)
            Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, 'AQID', 'k', 1)"),
                 {cid});
        if (c.busyOnce)
            gateStub.FailNext(c.busyOnce, kBusy);
        else
            gateStub.Stop();

        EXPECT_EQ(Incremental(), 1) << "some device did not take all changes";
        // A refused change is reported under the new name, although the terminal still shows the
        // old one.
        const QString refused = c.step == ChangedPersons ? QStringLiteral("Ann Lee") : QStringLiteral("Ann");
        // A refusal gives two lines, the person and then the terminal, both with -5003. A terminal
        // that can't be reached gives one line with -5000, because no single person is to blame.
        const std::vector<StatusLine> failures =
            c.busyOnce ? std::vector<StatusLine>{DownloadProgressLine(ProgressFacePersonRefused, refused, -5003),
                                                 DownloadProgressLine(ProgressFaceTerminalFailed, QStringLiteral("Gate"), -5003)}
                       : std::vector<StatusLine>{DownloadProgressLine(ProgressFaceTerminalFailed, QStringLiteral("Gate"), -5000)};
        EXPECT_EQ(FailureLines(), failures);
        EXPECT_EQ(sink.lines.back(), (StatusLine{{0, 0, kSmartDownloadTexts.someFailed}, {}, 0, kRed}));
        EXPECT_EQ(Held(stub), c.inLine);
        // Read from the stub object directly, which keeps its persons while it is stopped.
        EXPECT_EQ(Held(gateStub), c.gateHolds);
        EXPECT_EQ(TerminalMarks(), (std::vector<qint64>{0, 1})) << "Gate waits for a full download";
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE ModifyFlag <> 2")), 0) << "the pass is done";

        if (!c.busyOnce)
            ASSERT_TRUE(gateStub.Start(uint16_t(gatePort)));
        // Nothing in BioFeature is waiting any more, so what Gate receives now is due to its own
        // mark.
        EXPECT_EQ(Incremental(), 0);
        EXPECT_TRUE(FailureLines().empty());
        EXPECT_EQ(sink.lines.back().colour, kGreen);
        EXPECT_EQ(Held(gateStub), c.inLine);
        EXPECT_EQ(TerminalMarks(), (std::vector<qint64>{0, 0}));
    }
}

// Both terminals start with mark 0, so the 1 expected on Gate must have been set by the failed
// download itself. It has to be set for the download of one terminal as well as for the download
// to all.
TEST_F(FaceTerminalsInLine, AFullDownloadThatDidNotFinishLeavesTheTerminalMarkedForTheNextDownload)
{
    struct Case {
        const char* what;
        bool toAll;             // download to all; else the download of Gate alone
        const char* busyOnce;   // the path Gate is busy on once; none: Gate is not running
        int result;
        std::vector<std::string> gateHolds;
    };
    // In the first case Gate held all three and ends with just Bob: a full download clears the
    // terminal before it sends, Ann is then refused and Cid is no longer registered. In the second
    // case Gate is never reached and keeps all three, Cid among them.
    const Case cases[] = {
        {"the download of the terminal, a person refused", false, "/person/create", -5003, {"Bob"}},
        {"download to all, the terminal not running", true, nullptr, -5000, {"Ann", "Bob", "Cid"}},
    };
    const int gatePort = gateStub.Port();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InStepHolding({ann, bob, cid});
        ASSERT_EQ(server.BioDelRegister(cid), 0);   // removed: no terminal keeps him
        if (c.busyOnce)
            gateStub.FailNext(c.busyOnce, kBusy);
        else
            gateStub.Stop();
        sink = {};
        if (c.toAll) {
            EXPECT_EQ(runDownloadAll(sink, [this] {
                          return DownloadWithProgress(sink, [this](ProgressCallback progress, void* context) {
                              return CAcServer(&stop).BioAllDownload(progress, context);
                          });
                      }),
                      c.result);
            EXPECT_EQ(sink.lines.back().text, (TextRef{1, kFaceSection, 20})) << "not a success";
            // Cid's row is gone although Gate still holds him, so no later pass over the faces
            // could remove him there. The full download due to Gate's mark does it.
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE EmployeeID = ?"), {cid}), 0);
        } else {
            std::vector<CMirovDeviceData> terminals{gate};
            EXPECT_EQ(runTerminalWalk(DownloadTexts(), stop, sink, terminals,
                                      [this](CMirovDeviceData& t) { return Download(t, &stop, sink); }),
                      c.result);
        }
        EXPECT_EQ(Held(gateStub), c.gateHolds);
        // Index 1 is Gate; the mark of the enrolment terminal is not what this case is about.
        EXPECT_EQ(TerminalMarks()[1], 1) << "Gate waits for a full download";

        if (!c.busyOnce)
            ASSERT_TRUE(gateStub.Start(uint16_t(gatePort)));
        EXPECT_EQ(Incremental(), 0);
        EXPECT_EQ(Held(gateStub), (std::vector<std::string>{"Ann", "Bob"}));
        EXPECT_EQ(TerminalMarks(), (std::vector<qint64>{0, 0}));
    }
}

// Both ways of downloading must report an unreachable terminal with the same line, so the operator
// reads one wording whichever was chosen.
TEST_F(FaceTerminalsInLine, ATerminalThatFailsReadsTheSameInTheDownloadToItAndInTheDownloadToAll)
{
    gateStub.Stop();
    std::vector<CMirovDeviceData> terminals{gate};
    runTerminalWalk(DownloadTexts(), stop, sink, terminals, [this](CMirovDeviceData& t) { return Download(t, &stop, sink); });
    // A copy, because the sink is emptied for the second download.
    const std::vector<StatusLine> selected = sink.lines;
    sink = {};
    runDownloadAll(sink, [this] {
        return DownloadWithProgress(sink, [this](ProgressCallback progress, void* context) {
            return CAcServer(&stop).BioAllDownload(progress, context);
        });
    });
    // Finds the first line that names Gate with an error, passing over lines that name it without
    // one. If there is none, the default line returned differs from the expected one and the check
    // fails.
    const auto failureOf = [](const std::vector<StatusLine>& lines) {
        for (const StatusLine& line : lines)
            if (line.name == QStringLiteral("Gate") && line.error != 0)
                return line;
        return StatusLine{};
    };
    const StatusLine expected{{1, kFaceSection, 26}, QStringLiteral("Gate"), -5000, kRed};
    EXPECT_EQ(failureOf(selected), expected) << "download to the terminal";
    EXPECT_EQ(failureOf(sink.lines), expected) << "download to all";
    EXPECT_EQ(sink.lines.back(), (StatusLine{{1, kFaceSection, 20}, {}, 0, kRed}));
}

// Each case scripts both sides, the terminal through queued failures and the operator through
// queued answers, and then compares the lines, the boxes, the marked rows and the number of
// pictures taken.
TEST_F(FaceWalks, TakeImageFollowsTheTerminalsAnswersAndTheOperators)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> failures;   // path, the terminal's message
        bool noEnrolmentTerminal;
        std::deque<int> addFace, reset;
        int boxAnswer;
        std::vector<unsigned> lines;                 // ids of the report lines
        size_t boxes;
        std::vector<std::pair<int, bool>> marks;     // rows marked registered
        size_t pictures;                             // takeImg requests
    };
    // The pictures column tells the Reset answers apart. After a failed fetch, OK at Reset has the
    // terminal take another picture, which makes 2, whereas kSkipAnswer returns to the one already
    // taken and stays at 1. Cancelling the picture dialog still counts 1, since the picture is
    // requested before the operator answers. Without an enrolment terminal, or if the operator
    // won't wait for a busy one, the count is 0.
    const Case cases[] = {
        {"taken", {}, false, {IDOK}, {}, IDOK, {12, 13, 16}, 0, {{0, true}}, 1},
        {"no enrolment terminal", {}, true, {}, {}, IDOK, {12, 38, 17}, 1, {}, 0},
        {"busy, then OK: waits and takes it", {{"/person/create", kBusy}}, false, {IDOK}, {}, IDOK, {12, 37, 13, 16}, 1,
         {{0, true}}, 1},
        {"busy, then Cancel", {{"/person/create", kBusy}}, false, {IDOK}, {}, IDCANCEL, {12, 37, 16}, 1, {}, 0},
        {"cancelled at the picture", {}, false, {IDCANCEL}, {}, IDOK, {12, 16}, 0, {}, 1},
        {"fetch failed, Reset takes a new picture", {{"/face/find", kNoSuchPerson}}, false, {IDOK, IDOK}, {IDOK}, IDOK,
         {12, 13, 16}, 0, {{0, true}}, 2},
        {"fetch failed, back to the same picture", {{"/face/find", kNoSuchPerson}}, false, {IDOK, IDOK}, {kSkipAnswer},
         IDOK, {12, 13, 16}, 0, {{0, true}}, 1},
        {"fetch failed, given up", {{"/face/find", kNoSuchPerson}}, false, {IDOK}, {IDCANCEL}, IDOK, {12, 14, 17}, 0, {},
         1},
    };
    const int ann = Employee(QStringLiteral("Ann"), 2001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type 2 leaves the database without an enrolment terminal. The value is written for every
        // case, so type 1 returns afterwards.
        Exec(QStringLiteral("UPDATE BioDevice SET UseType = ?"), {c.noEnrolmentTerminal ? 2 : 1});
        // The stub's requests add up over the cases, so each case is measured from its own start.
        const size_t picturesBefore = Requests("/face/takeImg").size();
        for (const auto& [path, message] : c.failures)
            stub.FailNext(path, message);
        sink = {};
        questions = {};
        questions.addFaceAnswers = c.addFace;
        questions.resetAnswers = c.reset;
        questions.boxAnswer = c.boxAnswer;
        RunTakeImage({Row(ann, QStringLiteral("Ann"), 2001)});
        EXPECT_EQ(sink.Ids(), c.lines);
        EXPECT_EQ(questions.boxes.size(), c.boxes);
        EXPECT_EQ(questions.marks, c.marks);
        EXPECT_EQ(Requests("/face/takeImg").size() - picturesBefore, c.pictures);
        // Removes the face a case may have stored, so the next one begins with Ann unregistered.
        Exec(QStringLiteral("DELETE FROM BioFeature"));
    }
}

TEST_F(FaceWalks, TakeImagePassesOverRegisteredAndCardlessEmployeesAndSkipRemovesThePerson)
{
    const int ann = Employee(QStringLiteral("Ann"), 3001);
    const int bob = Employee(QStringLiteral("Bob"), 0);
    const int cid = Employee(QStringLiteral("Cid"), 3003);
    const int dan = Employee(QStringLiteral("Dan"), 3004);
    // Two answers for four rows: Dan is registered and Bob has no card, so neither reaches a
    // dialog. The answers go to Ann and then Cid.
    questions.addFaceAnswers = {kSkipAnswer, IDOK};
    EXPECT_EQ(RunTakeImage({Row(dan, QStringLiteral("Dan"), 3004, true), Row(ann, QStringLiteral("Ann"), 3001),
                            Row(bob, QStringLiteral("Bob"), 0), Row(cid, QStringLiteral("Cid"), 3003)}),
              0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{12, 13, 16})) << "no line for the registered one, nor for Bob";
    ASSERT_EQ(questions.boxes.size(), 1u);
    EXPECT_EQ(questions.boxes[0].text, (TextRef{1, kFaceSection, 32}));
    EXPECT_EQ(questions.boxes[0].name, QStringLiteral("Bob"));
    EXPECT_EQ(questions.asked, (std::vector<int>{ann, cid}));
    EXPECT_FALSE(stub.HasPerson(ann)) << "skipped: removed from the enrolment terminal";
    EXPECT_TRUE(stub.HasPerson(cid));
    // Cid is the fourth row, hence index 3; the rows passed over still count.
    EXPECT_EQ(questions.marks, (std::vector<std::pair<int, bool>>{{3, true}}));
    // A face just taken is stored with mark 1, as one the downloads still have to pass on.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature WHERE EmployeeID = ?"), {cid}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE EmployeeID = ?"), {ann}), 0);
    EXPECT_EQ(sink.LogIds(), (std::vector<unsigned>{147}));
}

// A Stop asked while a capture dialog is up ends Take image once the operator's answer is carried
// out: a face taken and confirmed is stored, a skipped person removed from the terminal, and no
// dialog shows for a picture the stopped terminal never took. The next employee is not asked.
TEST_F(FaceWalks, AStopEndsTakeImageAfterTheAnswerGivenIsCarriedOut)
{
    struct Case {
        const char* what;
        bool findFails;
        std::deque<int> addFace, reset;
        std::vector<unsigned> lines;
        size_t dialogs;
        bool stored, onTerminal;
    };
    const Case cases[] = {
        {"the picture confirmed", false, {IDOK | kStopFirst}, {}, {12, 13, 50}, 1, true, true},
        {"the employee skipped", false, {kSkipAnswer | kStopFirst}, {}, {12, 50}, 1, false, false},
        {"a new picture asked after the fetch failed", true, {IDOK}, {IDOK | kStopFirst}, {12, 50}, 2, false, true},
    };
    const int ann = Employee(QStringLiteral("Ann"), 6001);
    const int bob = Employee(QStringLiteral("Bob"), 6002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left the flag set, which would stop this walk before its first
        // question.
        stop = 0;
        sink = {};
        questions = {};
        questions.stop = &stop;
        questions.addFaceAnswers = c.addFace;
        questions.resetAnswers = c.reset;
        if (c.findFails)
            stub.FailNext("/face/find", kNoSuchPerson);
        const size_t picturesBefore = Requests("/face/takeImg").size();
        EXPECT_EQ(RunTakeImage({Row(ann, QStringLiteral("Ann"), 6001), Row(bob, QStringLiteral("Bob"), 6002)}), kStopped);
        EXPECT_EQ(sink.Ids(), c.lines);
        // Builds the expected list from a count and a value: 2 dialogs mean Ann twice, once for
        // the picture and once for Reset.
        EXPECT_EQ(questions.asked, std::vector<int>(c.dialogs, ann)) << "Bob is not asked";
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE EmployeeID = ?"), {ann}), c.stored ? 1 : 0);
        EXPECT_EQ(stub.HasPerson(ann), c.onTerminal);
        // The one picture is the first; in the last case this shows that the new one was not taken
        // after the stop.
        EXPECT_EQ(Requests("/face/takeImg").size() - picturesBefore, 1u) << "one picture";
        Exec(QStringLiteral("DELETE FROM BioFeature"));
    }
}

// A walk stopped at one of its questions (the Stop question was up as it was about to ask) gets
// no answer: it ends there as stopped, red, and asks no one after; Take Image takes the person it
// registered for the picture off the enrolment terminal again.
TEST_F(FaceWalks, AWalkStoppedAtAQuestionEndsAsStopped)
{
    struct Case {
        const char* what;
        bool photo;          // Face by Photo, else Take Image
        bool busy, findFails, noCard;
        std::deque<int> dialogs, reset;
        int box;
        bool photoStopped;
        std::vector<unsigned> lines;
        bool onTerminal;
    };
    const Case cases[] = {
        {"the picture", false, false, false, false, {kStoppedThere}, {}, IDOK, false, {12, 50}, false},
        {"the picture again after Reset's back", false, false, true, false, {IDOK, kStoppedThere}, {kSkipAnswer}, IDOK,
         false, {12, 50}, false},
        {"Reset", false, false, true, false, {IDOK}, {kStoppedThere}, IDOK, false, {12, 14, 50}, true},
        {"the busy terminal's box", false, true, false, false, {}, {}, kStoppedThere, false, {12, 37, 50}, false},
        {"the box of a row without a card", false, false, false, true, {}, {}, kStoppedThere, false, {12, 50}, false},
        {"the photo dialog", true, false, false, false, {kStoppedThere}, {}, IDOK, false, {39, 50}, false},
        {"the file chooser", true, false, false, false, {IDOK}, {}, IDOK, true, {39, 50}, false},
        {"the box of a row without a card, by photo", true, false, false, true, {IDOK}, {}, kStoppedThere, false,
         {39, 50}, false},
    };
    const int ann = Employee(QStringLiteral("Ann"), 7001);
    const int bob = Employee(QStringLiteral("Bob"), 7002);
    const QString photo = QDir(ProgramFolder()).filePath(QStringLiteral("ann.jpg"));
    {
        // The inner block closes the file, so its content is written out before a walk reads it.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(30720, '\x5A'));   // the smallest photo a terminal takes
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stop = 0;
        sink = {};
        questions = {};
        questions.stop = &stop;
        // The dialogs column serves both walks, so it goes into the queue of the walk this case
        // runs and the other queue stays empty.
        questions.addFaceAnswers = c.photo ? std::deque<int>{} : c.dialogs;
        questions.photoAnswers = c.photo ? c.dialogs : std::deque<int>{};
        questions.resetAnswers = c.reset;
        questions.boxAnswer = c.box;
        questions.photoStopped = c.photoStopped;
        questions.photoPath = photo;
        if (c.busy)
            stub.FailNext("/person/create", kBusy);
        if (c.findFails)
            stub.FailNext("/face/find", kNoSuchPerson);
        const std::vector<FaceRow> rows{Row(ann, QStringLiteral("Ann"), c.noCard ? 0 : 7001),
                                        Row(bob, QStringLiteral("Bob"), 7002)};
        const int r = c.photo ? runFaceByPhoto(stop, sink, rows, *service, questions)
                              : runTakeImage(stop, sink, rows, *service, questions, {600000, 5});
        EXPECT_EQ(r, kStopped);
        EXPECT_EQ(sink.Ids(), c.lines);
        EXPECT_EQ(sink.lines.back().colour, kRed);
        // Counts Bob alone, because the number of dialogs shown for Ann differs from case to case.
        EXPECT_EQ(std::count(questions.asked.begin(), questions.asked.end(), bob), 0) << "Bob is not asked";
        EXPECT_EQ(stub.HasPerson(ann), c.onTerminal);
        EXPECT_EQ(stub.HasPerson(bob), false);
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature")), 0);
        // The case stopped at Reset leaves Ann on the terminal, and the next one expects her not
        // to be there. The removal succeeds although the stop flag is still set.
        if (stub.HasPerson(ann))
            ASSERT_EQ(service->deletePerson(ann), 0);
    }
}

// Here the operator agrees to wait for the busy terminal, and the stop arrives from another
// thread, as it would while the walk is waiting.
TEST_F(FaceWalks, AStopEndsTheBusyWait)
{
    const int ann = Employee(QStringLiteral("Ann"), 4001);
    stub.FailNext("/person/create", kBusy);
    questions.boxAnswer = IDOK;
    std::atomic<int> boxShown{0};
    questions.boxShown = &boxShown;
    // Holds the stop back until the box has been shown; set earlier, it would end the walk before
    // the terminal was found busy.
    std::thread stopper([this, &boxShown] {
        while (!boxShown.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop = 1;
    });
    const auto started = std::chrono::steady_clock::now();
    // With 600000 the wait would run far past the limit checked below, so an end within that limit
    // is owed to the stop.
    EXPECT_EQ(runTakeImage(stop, sink, {Row(ann, QStringLiteral("Ann"), 4001)}, *service, questions, {600000, 5}),
              kStopped);
    // Joined before the test returns, as the thread uses boxShown from this stack frame.
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the wait ended with the stop";
    EXPECT_EQ(sink.lines.back().text, kStoppedText);
    // The walk ended in the wait, so it never came as far as the picture dialog.
    EXPECT_TRUE(questions.asked.empty());
}

// Follows one face through its life: a cancelled choice, the registration from a photo, and the
// deletion. The steps build on each other, since the deletion needs the face stored by the step
// before.
TEST_F(FaceWalks, PhotosAndDeletes)
{
    const int ann = Employee(QStringLiteral("Ann"), 5001);
    const int bob = Employee(QStringLiteral("Bob"), 5002);
    const QString photo = QDir(ProgramFolder()).filePath(QStringLiteral("ann.jpg"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(30720, '\x5A'));   // the smallest photo a terminal takes
    }
    // A cancelled file chooser changes nothing.
    questions.photoAnswers = {IDOK};
    EXPECT_EQ(runFaceByPhoto(stop, sink, {Row(ann, QStringLiteral("Ann"), 5001)}, *service, questions), 0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{39, 16}));
    EXPECT_TRUE(questions.marks.empty());
    EXPECT_TRUE(sink.logs.empty());
    // No request at all was made, so the person is not registered on the terminal before a photo
    // has been chosen.
    EXPECT_TRUE(stub.Requests().empty());

    // A chosen photo registers him; Skip passes over the next one.
    sink = {};
    questions = {};
    questions.photoAnswers = {IDOK, kSkipAnswer};
    // The spaces around the path are deliberate: the walk must remove them, or the file would not
    // be found.
    questions.photoPath = QStringLiteral("  ") + photo + QStringLiteral(" ");
    EXPECT_EQ(runFaceByPhoto(stop, sink, {Row(ann, QStringLiteral("Ann"), 5001), Row(bob, QStringLiteral("Bob"), 5002)},
                             *service, questions),
              0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{39, 13, 16}));
    EXPECT_EQ(stub.Photos(ann), 1);
    // A face from a photo gets the same mark 1 as one taken at the terminal.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature WHERE EmployeeID = ?"), {ann}), 1);

    // Delete face marks the registered one for removal and passes over the other.
    sink = {};
    questions = {};
    EXPECT_EQ(runDeleteFace(stop, sink, {Row(ann, QStringLiteral("Ann"), 5001, true), Row(bob, QStringLiteral("Bob"), 5002)},
                            *service, questions),
              0);
    EXPECT_EQ(sink.Ids(), (std::vector<unsigned>{27, 28, 30}));
    // Bob's row is not registered, so he gets neither a mark nor a line of his own; index 0 is
    // Ann.
    EXPECT_EQ(questions.marks, (std::vector<std::pair<int, bool>>{{0, false}}));
    // The row is kept with mark 0 and not deleted, so that a later download can still take the
    // person off the terminals.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature WHERE EmployeeID = ?"), {ann}), 0);
}
