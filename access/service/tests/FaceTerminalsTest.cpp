// Face terminals against the face-terminal stub: records with the protected password, the face
// pass of the incremental download (new person and face, removal), faces saved by a second
// program while a download runs, enrolment.
#include "ServiceTestSupport.h"
#include "FaceStubRequests.h"
#include "KilledChild.h"

#include "access/service/APRequests.h"
#include "access/service/AcServer.h"
#include "core/crypto/DataProtection.h"
#include "tools/ctrlsim/face/FaceTerminalSim.h"

#include <QDir>
#include <chrono>
#include <functional>
#include <thread>

namespace access_test {
namespace {

// Drives the face terminal methods of CAcServer against FaceTerminalSim stubs listening on
// loopback addresses. The tests compare what the server returned, what the stub now holds or was
// asked, and what the BioDevice and BioFeature rows say; most of them are about keeping these in
// step when an answer is refused, lost or never sent. Faults are set on the stub before the call,
// often by counting requests, so a change in the number or order of requests the server makes
// shifts where a fault strikes. A stub has to be started before its terminal is stored, because
// the row needs its port. The last tests kill a child process in the middle of a change.
constexpr const char* kTerminalPassword = "face-pass-1";

class FaceTerminals : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetDataProtectionKeyFile(QDir(ProgramFolder()).filePath(QStringLiteral("datakey.bin")));
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
        // Has to succeed before the record is filled in, as the port stored below is the one the
        // running stub listens on.
        ASSERT_TRUE(stub.Start());
        terminal.BioName = QStringLiteral("Lobby face");
        terminal.IPAddress = QStringLiteral("127.0.0.1");
        terminal.IPPort = stub.Port();
        terminal.BioPassWord = QString::fromLatin1(kTerminalPassword);
        terminal.UseType = 1; // the enrolment terminal
        ASSERT_EQ(server.MirovDeviceAdd(terminal), 0);
    }
    void TearDown() override
    {
        stub.Stop();
        SetDataProtectionKeyFile(QString());
        ServiceDatabase::TearDown();
    }
    std::vector<facesim::HttpRequest> Requests(const std::string& path) const { return facetest::RequestsTo(stub, path); }
    // Employees 1..count with a registered face.
    void RegisteredFaces(int count)
    {
        for (int id = 1; id <= count; ++id) {
            Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (?, ?)"),
                 {id, QStringLiteral("Emp%1").arg(id)});
            // Mark 2 means registered, so these faces have nothing waiting for an incremental
            // download, yet a full download still sends them.
            Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                                "VALUES (?, 'AQID', 'key', 2)"),
                 {id});
        }
    }
    // A second terminal on its own stub, stored after the fixture's one.
    CMirovDeviceData AddTerminal(const facesim::FaceTerminalSim& sim, const char* name,
                                 const QString& address = QStringLiteral("localhost"))
    {
        CMirovDeviceData t;
        t.BioName = QString::fromLatin1(name);
        t.IPAddress = address;
        t.IPPort = sim.Port();
        t.BioPassWord = QString::fromLatin1(kTerminalPassword);
        EXPECT_EQ(server.MirovDeviceAdd(t), 0);
        // The caller needs the returned copy: MirovDeviceAdd has put the new BioID in it, which
        // later queries and the deletion use.
        return t;
    }
    // The mark of each terminal, in BioID order.
    std::vector<qint64> Marks() { return Ints(QStringLiteral("SELECT ModifyFlag FROM BioDevice ORDER BY BioID")); }
    static std::string Field(const facesim::HttpRequest& r, const std::string& name) { return facetest::FieldOf(r, name); }

    facesim::FaceTerminalSim stub{kTerminalPassword};
    CAcServer server;
    // The record as it was stored. Tests that alter a field work on a copy.
    CMirovDeviceData terminal;
};

// The stored text must hide the password while the list gives it back readable, since the server
// needs it to open the terminal.
TEST_F(FaceTerminals, PasswordIsStoredProtectedAndRecordsAreChecked)
{
    const QString stored = Text(QStringLiteral("SELECT BioPassWord FROM BioDevice"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$enc1$")));
    EXPECT_FALSE(stored.contains(QString::fromLatin1(kTerminalPassword)));
    std::vector<CMirovDeviceData> listed;
    ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].BioPassWord, QString::fromLatin1(kTerminalPassword));

    struct Case {
        const char* name;
        QString bioName, ip;
        quint32 flags;
    };
    // The first case breaks two rules, an empty name and a taken address, and reports 0x01 alone:
    // the check stops at the first fault. "LOBBY FACE" shows that names are compared without
    // regard to case.
    const Case cases[] = {
        {"empty name and a taken address: the name first", QStringLiteral(" "), QStringLiteral("127.0.0.1"), 0x01},
        {"duplicate name", QStringLiteral("LOBBY FACE"), QStringLiteral("10.0.0.9"), 0x02},
        {"duplicate address", QStringLiteral("Gate face"), QStringLiteral("127.0.0.1"), 0x04},
    };
    for (const Case& c : cases) {
        CMirovDeviceData other;
        other.BioName = c.bioName;
        other.IPAddress = c.ip;
        EXPECT_EQ(server.MirovDeviceAdd(other), ServiceError::InvalidFields) << c.name;
        EXPECT_EQ(other.ErrorFlags, c.flags) << c.name;
    }

    // A second enrolment terminal takes the role from the first.
    CMirovDeviceData second;
    second.BioName = QStringLiteral("Desk face");
    second.IPAddress = QStringLiteral("10.0.0.7");
    second.UseType = 0;
    ASSERT_EQ(server.MirovDeviceAdd(second), 0);
    // The fixture's terminal goes from UseType 1 to 2 as the new one is stored with 0. With 2 in
    // the only row, BioCreatePerson finds no enrolment terminal, as the enrolment test shows.
    EXPECT_EQ(Ints(QStringLiteral("SELECT UseType FROM BioDevice ORDER BY BioID")), (std::vector<qint64>{2, 0}));
}

// Follows one person through a whole life on a terminal: stored with a card and a new face, sent
// with both, then removed after leaving. The marks in both tables have to follow what the terminal
// really took.
TEST_F(FaceTerminals, IncrementalDownloadSendsThePersonAndTheFaceThenRemovesALeaver)
{
    CEmployeeData e;
    e.EmployeeName = QStringLiteral("Mia");
    e.CardNumber = 4242;
    ASSERT_EQ(server.EmployeeAdd(e), 0);
    Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, 'AQID', 'key-1', 1)"),
         {e.EmployeeID});

    std::vector<int> codes;
    // Captures nothing so that it can be passed as a plain callback; the vector travels through
    // the context pointer.
    auto record = [](void* context, int code, const char16_t*, const char16_t*) {
        static_cast<std::vector<int>*>(context)->push_back(code);
        return 0;
    };
    ASSERT_EQ(server.SmartDownload(record, &codes), 0);
    EXPECT_TRUE(stub.HasPerson(e.EmployeeID));
    EXPECT_EQ(stub.PersonName(e.EmployeeID), "Mia");
    const auto registered = Requests("/face/featureReg");
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(Field(registered.back(), "feature"), "AQID");
    EXPECT_EQ(Field(registered.back(), "featureKey"), "key-1");
    EXPECT_EQ(Field(registered.back(), "personId"), std::to_string(e.EmployeeID));
    // A newly stored terminal owes a full download, so an incremental one loads it whole and then
    // clears its mark.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice")), 0) << "the terminal's full download is done";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature")), 2) << "registered";
    EXPECT_NE(std::find(codes.begin(), codes.end(), ProgressFaceTerminalFull), codes.end());

    // He leaves: the next pass deletes him from the terminal and his feature row.
    ASSERT_EQ(server.EmployeeLeft(e.EmployeeID), 0);
    // Runs without a callback, which the server accepts.
    ASSERT_GE(server.SmartDownload(nullptr, nullptr), 0);
    EXPECT_FALSE(stub.HasPerson(e.EmployeeID));
    // The row is what reminds the server to delete him from the terminal, so it goes once the
    // terminal has let go of him.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature")), 0);
}

// The row may take the new address only when the terminal is known to have taken it. Refused,
// unreachable and unanswered all leave the old address, mask and mark in place, and none of them
// may come back as success.
TEST_F(FaceTerminals, ANewAddressIsStoredUnlessTheTerminalRefusedItAndAFailureIsNeverSuccess)
{
    facesim::FaceTerminalSim closed;
    ASSERT_TRUE(closed.Start());
    // A port that was just in use and is closed again: a connection to it fails, which plays the
    // terminal that is switched off.
    const uint16_t nobody = closed.Port();
    closed.Stop(); // nothing listens there any more
    struct Case {
        const char* name;
        // Gets the record that will be passed to the server, so a case can misdirect it as well as
        // set a fault on the stub.
        std::function<void(CMirovDeviceData&)> arrange;
        int result;         // 1: any success, 0: any failure, else exactly this
        bool stored;        // the row holds the new address
        size_t restarts;
    };
    const Case cases[] = {
        {"accepted", [](CMirovDeviceData&) {}, 1, true, 1},
        {"the answer is lost and it does not answer at the new address either",
         [this](CMirovDeviceData&) { stub.LoseAnswerNext("/setNetInfo"); }, FaceError::AddressOutcomeUnknown, false, 0},
        {"refused", [this](CMirovDeviceData&) { stub.FailNext("/setNetInfo", "参数异常"); }, 0, false, 0},
        {"not reachable", [nobody](CMirovDeviceData& t) { t.IPPort = nobody; }, FAXTREL_ERR_TRANSPORT, false, 0},
    };
    for (const Case& c : cases) {
        // Puts the row back before each case, with a mask that differs from the one to be set and
        // mark 0, so that any write to it shows.
        Exec(QStringLiteral("UPDATE BioDevice SET IPAddress = '127.0.0.1', IPMask = '255.0.0.0', ModifyFlag = 0"));
        // The stub keeps its requests from case to case, so restarts are counted as a difference.
        const size_t restartsBefore = Requests("/restartDevice").size();
        CMirovDeviceData t = terminal;
        c.arrange(t);
        // Another loopback address: a terminal that takes it answers there.
        const int r = server.SetIPAddress(t, QStringLiteral("127.0.0.9"), QStringLiteral("255.255.0.0"),
                                          QStringLiteral("10.1.0.1"), QStringLiteral("9.9.9.9"));
        if (c.result == 1)
            EXPECT_GE(r, 0) << c.name;
        else if (c.result == 0)
            EXPECT_LT(r, 0) << c.name;
        else
            EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(Text(QStringLiteral("SELECT IPAddress FROM BioDevice")),
                  c.stored ? QStringLiteral("127.0.0.9") : QStringLiteral("127.0.0.1"))
            << c.name;
        EXPECT_EQ(Text(QStringLiteral("SELECT IPMask FROM BioDevice")),
                  c.stored ? QStringLiteral("255.255.0.0") : QStringLiteral("255.0.0.0"))
            << c.name;
        // A stored address brings mark 1 with it, so the terminal is loaded again; an address that
        // was not stored leaves the mark at 0.
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice")), c.stored ? 1 : 0) << c.name;
        EXPECT_EQ(Requests("/restartDevice").size() - restartsBefore, c.restarts) << c.name;
    }
}

// When a terminal may or may not have moved, the row keeps the old address and the new one is set
// aside in PendingIPAddress. Whoever opens the terminal next tries to reach it and settles which
// is right.
TEST_F(FaceTerminals, ASetAddressWithoutAnAnswerIsUnknownAndTheNextOpenFindsTheAddressThatAnswers)
{
    const QString oldAddress = QStringLiteral("127.0.0.1"), newAddress = QStringLiteral("127.0.0.9");
    struct Case {
        const char* name;
        std::function<void(facesim::FaceTerminalSim&)> arrange;   // requests: the open, then /setNetInfo
        int result;
        QString storedAfter;   // the row's address after Set Address
        QString aside;         // the address kept beside it
        QString answersAt;     // where the terminal answers afterwards
    };
    // The counts include the open. Stopping after 1 leaves /setNetInfo itself hanging, so nothing
    // moved; stopping after 2 lets the move happen and silences the terminal when the server looks
    // for it at the new address.
    const Case cases[] = {
        {"it moved and its answer was lost: found at once at the new address",
         [](facesim::FaceTerminalSim& sim) { sim.LoseAnswerNext("/setNetInfo"); }, 0, newAddress, QString(), newAddress},
        {"it took the connection and never answered",
         [](facesim::FaceTerminalSim& sim) { sim.StopAnsweringAfter(1, facesim::Silence::Hang); },
         FaceError::AddressOutcomeUnknown, oldAddress, newAddress, oldAddress},
        {"it moved, its answer was lost and it is silent at the new address",
         [](facesim::FaceTerminalSim& sim) {
             sim.LoseAnswerNext("/setNetInfo");
             sim.StopAnsweringAfter(2, facesim::Silence::Down);
         },
         FaceError::AddressOutcomeUnknown, oldAddress, newAddress, newAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facesim::FaceTerminalSim sim{kTerminalPassword};
        // Makes the stub really move to the address it is given, so the old one stops being right.
        sim.SetFollowAddress(true);
        ASSERT_TRUE(sim.Start());
        CMirovDeviceData t = AddTerminal(sim, "Side face");
        Exec(QStringLiteral("UPDATE BioDevice SET IPAddress = ?, IPMask = '255.0.0.0', ModifyFlag = 0 WHERE BioID = ?"),
             {oldAddress, t.BioID});
        t.IPAddress = oldAddress;
        const CMirovDeviceData readBefore = t;   // a pane's record, read before the change
        c.arrange(sim);
        const int r = server.SetIPAddress(t, newAddress, QStringLiteral("255.255.0.0"), QStringLiteral("10.1.0.1"),
                                          QStringLiteral("9.9.9.9"));
        if (c.result == 0)
            EXPECT_GE(r, 0);
        else
            EXPECT_EQ(r, c.result);
        EXPECT_EQ(QString::fromStdString(sim.Address()), c.answersAt) << "the terminal";
        const QVariantList row{t.BioID};
        EXPECT_EQ(Text(QStringLiteral("SELECT IPAddress FROM BioDevice WHERE BioID = ?"), row), c.storedAfter);
        // Empty once the question is settled at once, otherwise the address that might be right.
        EXPECT_EQ(Text(QStringLiteral("SELECT PendingIPAddress FROM BioDevice WHERE BioID = ?"), row), c.aside);
        EXPECT_EQ(Text(QStringLiteral("SELECT IPMask FROM BioDevice WHERE BioID = ?"), row),
                  c.storedAfter == newAddress ? QStringLiteral("255.255.0.0") : QStringLiteral("255.0.0.0"));

        // The terminal answers again: Detect with the record the pane lists after the change, then
        // the clock command from a record read before it, reach it where it answers, and the row
        // follows it with the settings it was given.
        sim.AnswerAgain();
        std::vector<CMirovDeviceData> listed;
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        ASSERT_EQ(listed.size(), 2u);
        // Index 1 is the terminal added for this case; the fixture's comes first.
        CMirovDeviceData detected = listed[1];
        EXPECT_GE(server.BioDetect(detected), 0);
        // Detect writes the address that answered back into the record, so the caller sees the
        // move too.
        EXPECT_EQ(detected.IPAddress, c.answersAt);
        CMirovDeviceData again = readBefore;
        EXPECT_EQ(server.AdjustBioTime(again, BioSystemTime{2026, 12, 4, 17, 9, 30, 0, 0}), 0);
        EXPECT_EQ(Text(QStringLiteral("SELECT IPAddress FROM BioDevice WHERE BioID = ?"), row), c.answersAt)
            << "the row follows the terminal";
        // The mask arrives together with the address. In the third case Set Address had stored
        // neither, so the mask must have been kept aside as well.
        EXPECT_EQ(Text(QStringLiteral("SELECT IPMask FROM BioDevice WHERE BioID = ?"), row),
                  c.answersAt == newAddress ? QStringLiteral("255.255.0.0") : QStringLiteral("255.0.0.0"));
        EXPECT_EQ(QString::fromStdString(sim.Address()), c.answersAt) << "Detect gave it the address it has";
        // Frees the address and brings the list back to the fixture's row alone, on which the next
        // case's index 1 depends.
        ASSERT_EQ(server.MirovDeviceDel(t.BioID), 0);
    }
}

// Terminals can come without a password. One that has none takes the first it is offered, while
// one that has its own refuses a caller who does not give it.
TEST_F(FaceTerminals, ANewTerminalWithoutAPasswordIsDetectedAndGivenItsFirstOne)
{
    enum class Act { Detect, Change };
    struct Case {
        const char* name;
        const char* terminalHas;   // the terminal's password; empty: it never had one
        const char* stored;        // the password the record gives
        Act act;
        int result;                // 1: any success
        const char* terminalAfter;
        const char* storedAfter;   // the row after a change; null: not written
    };
    // In the last case the terminal has "beef" and the record gives nothing: the change must fail
    // and "beef" must stay.
    const Case cases[] = {
        {"detect without a password: nothing to give it", "", "", Act::Detect, FAXTREL_ERR_PARAMETER, "", nullptr},
        {"detect with the page's password: it takes it", "", "5eed", Act::Detect, 1, "5eed", nullptr},
        {"change with none stored: its first password", "", "", Act::Change, 1, "c0ffee", "c0ffee"},
        {"change with one stored but never given", "", "5eed", Act::Change, 1, "c0ffee", "c0ffee"},
        {"change with none stored while it has one: refused", "beef", "", Act::Change, FAXTREL_ERR_TERMINAL, "beef",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facesim::FaceTerminalSim fresh{c.terminalHas};
        ASSERT_TRUE(fresh.Start());
        CMirovDeviceData t;
        t.BioName = QStringLiteral("New face");
        t.IPAddress = QStringLiteral("localhost");   // the loopback host under another name
        t.IPPort = fresh.Port();
        ASSERT_EQ(server.MirovDeviceAdd(t), 0);
        // Set after the row was stored, so the row has no password and only the record passed to
        // the server does. That is why a successful Detect leaves the row's password empty.
        t.BioPassWord = QString::fromLatin1(c.stored);
        const int r = c.act == Act::Detect ? server.BioDetect(t) : server.ChangePassword(t, QStringLiteral("c0ffee"));
        if (c.result == 1)
            EXPECT_GE(r, 0);
        else
            EXPECT_EQ(r, c.result);
        EXPECT_EQ(fresh.Password(), c.terminalAfter);
        std::vector<CMirovDeviceData> listed;
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        ASSERT_EQ(listed.size(), 2u);
        // A null storedAfter stands for a row that was not written, and so is compared with the
        // empty password it was stored with.
        EXPECT_EQ(listed[1].BioPassWord, QString::fromLatin1(c.storedAfter ? c.storedAfter : "")) << "the row";
        ASSERT_EQ(server.MirovDeviceDel(t.BioID), 0);
    }
}

// What a download reported: (code, name, error) in order.
struct FaceReport {
    int code;
    QString name;
    int error;
};
// Callback for the downloads; context is the vector to fill. The second text is read as an error
// code for failure reports alone, others get 0, and a null first text becomes an empty name.
int RecordFaceReport(void* context, int code, const char16_t* first, const char16_t* second)
{
    const int error = IsProgressFailure(code) ? ProgressErrorCode(second) : 0;
    static_cast<std::vector<FaceReport>*>(context)->push_back({code, first ? QString::fromUtf16(first) : QString(), error});
    return 0;
}

// A terminal that drops out is a fault of the terminal and not of its persons. It must produce one
// report, keep its mark for a later download, and not keep the next terminal from being loaded.
TEST_F(FaceTerminals, ATerminalThatGoesAwayInADownloadIsOneFailureAndTheNextTerminalIsLoaded)
{
    RegisteredFaces(5);
    facesim::FaceTerminalSim second{kTerminalPassword};
    ASSERT_TRUE(second.Start());
    AddTerminal(second, "Back face");
    // Clears the marks that storing the terminals set, so the final {1, 0} can come only from this
    // download.
    Exec(QStringLiteral("UPDATE BioDevice SET ModifyFlag = 0"));
    // Open, clear and configuration, then two persons (person and face each): then its service is down.
    stub.StopAnsweringAfter(3 + 2 * 2, facesim::Silence::Down);

    std::vector<FaceReport> reported;
    // The call still returns the failure although the second terminal was loaded completely.
    EXPECT_EQ(server.BioAllDownload(&RecordFaceReport, &reported), FAXTREL_ERR_TRANSPORT);
    ASSERT_EQ(reported.size(), 1u) << "one line for the terminal, none for the persons it never got";
    EXPECT_EQ(reported[0].code, ProgressFaceTerminalFailed);
    EXPECT_EQ(reported[0].name, QStringLiteral("Lobby face"));
    EXPECT_EQ(reported[0].error, FAXTREL_ERR_TRANSPORT);
    // The second terminal has all five persons, including the two the first had already received
    // before it went down.
    for (int id = 1; id <= 5; ++id)
        EXPECT_TRUE(second.HasPerson(id)) << id;
    EXPECT_EQ(Marks(), (std::vector<qint64>{1, 0})) << "the first is marked for its next download";
}

// Clearing a terminal and loading it again takes time, and the program may die in between. The
// mark therefore has to be in the database before the clearing starts, so that an interrupted load
// is known to be unfinished.
TEST_F(FaceTerminals, AFrozenTerminalIsMarkedWhileItIsLoadedAndStopEndsTheWaitForIt)
{
    RegisteredFaces(3);
    Exec(QStringLiteral("UPDATE BioDevice SET ModifyFlag = 0"));
    // It freezes after the clearing, the configuration and the first person.
    stub.StopAnsweringAfter(3 + 2, facesim::Silence::Hang);
    std::atomic<int> stop{0};
    // Stays at -1 if the mark could not be read, which the comparison with 1 then reports.
    qint64 markWhileFrozen = -1;
    // Runs beside the download, which blocks the test's own thread. Five requests are answered, so
    // a sixth in the stub's list means the second person's request has arrived and is hanging.
    std::thread operatorSide([&] {
        // The second person's request is at the terminal and will never be answered: what the file
        // holds now is what a kill of the program would leave.
        while (stub.Requests().size() < 6)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A connection of its own, because this is another thread, and one that sees only what the
        // download has committed.
        CDataBase db = FreshConnection();
        if (db.Query(QStringLiteral("SELECT ModifyFlag FROM BioDevice")) >= 0 && db.HasData())
            markWhileFrozen = db.GetField(0).toLongLong();
        // Set after the mark was read. The other way round, the download could end first and the
        // reading would no longer be of a frozen load.
        stop = 1;
    });
    std::vector<FaceReport> reported;
    // This server watches the flag; the fixture's has none.
    CAcServer stoppable(&stop);
    EXPECT_EQ(stoppable.BioDownload(terminal, &RecordFaceReport, &reported), ServiceError::Stopped);
    // Joined before markWhileFrozen is read, since the thread writes it without a lock.
    operatorSide.join();
    EXPECT_EQ(markWhileFrozen, 1) << "marked before its memory was cleared";
    EXPECT_TRUE(reported.empty()) << "nobody was refused";
    // Stop does not clear the mark: the terminal was loaded in part and still needs a full
    // download.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioDevice")), 1);
}

// Stop may end work that can be repeated, but once the terminal has taken a new password or
// address the row must be written. Otherwise the program would hold a password that no longer
// opens the terminal.
TEST_F(FaceTerminals, ADeviceChangeThatIsDoneIsRecordedWhateverTheStopFlag)
{
    std::atomic<int> stop{1};   // the operator pressed Stop while the terminal was at work
    // The flag is already set when the changes begin, the hardest moment for the write that
    // follows them. Lists are read through the fixture's server, which has no flag.
    CAcServer stopped(&stop);
    struct Case {
        const char* name;
        std::function<int(CMirovDeviceData&)> change;
        const char* column;
        QString stored;
        std::function<std::string()> device;
        std::string onDevice;
    };
    // "localhost" counts as a new address but leads to the same stub, so the terminal can be found
    // after the change. The device functions are called after the change and so read the stub's
    // state at that time.
    const Case cases[] = {
        {"Change Password", [&](CMirovDeviceData& t) { return stopped.ChangePassword(t, QStringLiteral("abc123")); },
         "BioPassWord", QStringLiteral("abc123"), [this] { return stub.Password(); }, "abc123"},
        {"Set IP Address",
         [&](CMirovDeviceData& t) {
             return stopped.SetIPAddress(t, QStringLiteral("localhost"), QStringLiteral("255.255.0.0"),
                                         QStringLiteral("10.1.0.1"), QStringLiteral("9.9.9.9"));
         },
         "IPMask", QStringLiteral("255.255.0.0"), [this] { return facetest::FieldOf(Requests("/setNetInfo").back(), "subnetMask"); },
         "255.255.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CMirovDeviceData> listed;
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_GE(c.change(listed[0]), 0);
        EXPECT_EQ(c.device(), c.onDevice) << "the terminal took it";
        // Emptied before it is filled again, so that index 0 is the row as it is now and not the
        // copy read before the change.
        listed.clear();
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        const QString stored = QString::fromLatin1(c.column) == QStringLiteral("BioPassWord") ? listed[0].BioPassWord
                                                                                              : listed[0].IPMask;
        EXPECT_EQ(stored, c.stored) << "the row follows the terminal";
    }

    // Nor does a check of the row's other columns part it from the terminal: another row that
    // an older version let share the address.
    Exec(QStringLiteral("INSERT INTO BioDevice (BioID, BioName, IPAddress) VALUES (99, 'Twin', 'localhost')"));
    std::vector<CMirovDeviceData> listed;
    ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_GE(server.ChangePassword(listed[0], QStringLiteral("def456")), 0);
    EXPECT_EQ(stub.Password(), "def456");
    listed.clear();
    ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
    EXPECT_EQ(listed[0].BioPassWord, QStringLiteral("def456"));
}

// After a change without an answer the server asks the terminal again with the new password. If
// that is answered the change is settled; if not, the row keeps the old password and the new one
// is set aside for the next open.
TEST_F(FaceTerminals, APasswordChangeWithoutAnAnswerIsUnknownAndTheNextOpenFindsThePasswordThatWorks)
{
    // The requests to /setPassWord: the open with the stored password, the change, the program's
    // check with the new one.
    struct Case {
        const char* name;
        bool taken;           // the change took effect, its answer was lost
        bool checkAnswered;   // the terminal answered the check
        int result;
        const char* storedAfter;   // the row's password after the change
        const char* terminalHas;
    };
    // The row has the new password only in the first case. In the second, terminal and row differ
    // until the next open; in the third they still agree, but the server cannot know it.
    const Case cases[] = {
        {"taken, and the check finds it", true, true, 0, "n3w", "n3w"},
        {"taken, silent for the check", true, false, FaceError::PasswordOutcomeUnknown, kTerminalPassword, "n3w"},
        {"never reached it", false, false, FaceError::PasswordOutcomeUnknown, kTerminalPassword, kTerminalPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facesim::FaceTerminalSim sim{kTerminalPassword};
        ASSERT_TRUE(sim.Start());
        CMirovDeviceData t = AddTerminal(sim, "Side face");
        if (c.taken)
            sim.LoseAnswerNext("/setPassWord", 1);
        // Counted over all requests: with the change taken, the open and the change get through
        // and the check fails; otherwise the open alone gets through and the change never arrives.
        if (!c.checkAnswered)
            sim.StopAnsweringAfter(c.taken ? 2 : 1, facesim::Silence::Down);
        const int r = server.ChangePassword(t, QStringLiteral("n3w"));
        if (c.result == 0)
            EXPECT_GE(r, 0);
        else
            EXPECT_EQ(r, c.result);
        EXPECT_EQ(sim.Password(), c.terminalHas);
        std::vector<CMirovDeviceData> listed;
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[1].BioPassWord, QString::fromLatin1(c.storedAfter));

        // The terminal is back: the clock command opens it with the password that works, also
        // from a record read before the row learnt it (a pane's list).
        sim.AnswerAgain();
        // Copied before the first clock command, so in the second case it still holds the old
        // password after the row has learnt the new one.
        const CMirovDeviceData readBefore = listed[1];
        const BioSystemTime now{2026, 12, 4, 17, 9, 30, 0, 0};
        EXPECT_EQ(server.AdjustBioTime(listed[1], now), 0);
        CMirovDeviceData again = readBefore;
        EXPECT_EQ(server.AdjustBioTime(again, now), 0);
        listed.clear();
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        // Compared with what the terminal has, not with what was asked for: in the third case the
        // row must stay with the old password.
        EXPECT_EQ(listed[1].BioPassWord, QString::fromLatin1(c.terminalHas)) << "the row follows the terminal";
        ASSERT_EQ(server.MirovDeviceDel(t.BioID), 0);
    }
}

// Two terminals with a row each besides the fixture's: this one at 127.0.0.5, another one at
// 127.0.0.9 on the same port. What this row only guesses (an address or a password a change without an answer may have
// given it) never makes it take the other terminal's address, nor a password the other one answers
// to: the other terminal is left alone and this row keeps what it holds.
TEST_F(FaceTerminals, AnotherTerminalsAddressIsNeverTakenForThisOne)
{
    const QString here = QStringLiteral("127.0.0.5"), there = QStringLiteral("127.0.0.9");
    const QString mask = QStringLiteral("255.255.0.0"), gateway = QStringLiteral("10.1.0.1"), dns = QStringLiteral("9.9.9.9");
    const BioSystemTime now{2026, 12, 4, 17, 9, 30, 0, 0};
    struct Case {
        const char* name;
        const char* otherPassword;
        // A separate step because the second and third cases need a guess already stored on this
        // row while the other address is still free.
        std::function<void(facesim::FaceTerminalSim&, CMirovDeviceData&)> before;   // before the other one is stored
        std::function<int(facesim::FaceTerminalSim&, CMirovDeviceData&)> act;
        int result;           // 1: any success, else exactly this
        bool otherAsked;      // the other terminal is asked anything
    };
    // In the second case the address set aside is free when Set Address runs and taken when the
    // clock command comes, so the guess must be dropped without a try. In the third both terminals
    // could match "n3w", so an answer to it does not prove which terminal is speaking.
    const Case cases[] = {
        {"Set Address to the other terminal's address, its answer lost", kTerminalPassword,
         [](facesim::FaceTerminalSim&, CMirovDeviceData&) {},
         [&](facesim::FaceTerminalSim& self, CMirovDeviceData& t) {
             self.LoseAnswerNext("/setNetInfo");
             return server.SetIPAddress(t, there, mask, gateway, dns);
         },
         FaceError::AddressInUse, false},
        {"an address set aside before the other terminal was stored, this one silent", kTerminalPassword,
         [&](facesim::FaceTerminalSim& self, CMirovDeviceData& t) {
             self.LoseAnswerNext("/setNetInfo");
             EXPECT_EQ(server.SetIPAddress(t, there, mask, gateway, dns), FaceError::AddressOutcomeUnknown);
         },
         [&](facesim::FaceTerminalSim& self, CMirovDeviceData& t) {
             self.StopAnsweringAfter(0, facesim::Silence::Down);
             return server.AdjustBioTime(t, now);
         },
         FAXTREL_ERR_TRANSPORT, false},
        {"Detect at the other terminal's address, which takes the password set aside here", "n3w",
         [&](facesim::FaceTerminalSim& self, CMirovDeviceData& t) {
             self.StopAnsweringAfter(1, facesim::Silence::Down);
             EXPECT_EQ(server.ChangePassword(t, QStringLiteral("n3w")), FaceError::PasswordOutcomeUnknown);
             self.AnswerAgain();
         },
         [&](facesim::FaceTerminalSim&, CMirovDeviceData& t) {
             CMirovDeviceData typed = t;   // the page's values with the other address typed in
             typed.IPAddress = there;
             return server.BioDetect(typed);
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facesim::FaceTerminalSim self{kTerminalPassword};
        // Port 0 lets the stub find a free one. The other stub then takes the same port at its own
        // address, so a row's port fits both and the address alone tells them apart.
        ASSERT_TRUE(self.Start(here.toStdString(), 0));
        CMirovDeviceData t = AddTerminal(self, "Side face", here);
        c.before(self, t);
        facesim::FaceTerminalSim other{c.otherPassword};
        ASSERT_TRUE(other.Start(there.toStdString(), self.Port()));
        const CMirovDeviceData stored = AddTerminal(other, "Other face", there);

        const int r = c.act(self, t);
        if (c.result == 1)
            EXPECT_GE(r, 0);
        else
            EXPECT_EQ(r, c.result);
        // Storing a terminal sends it nothing, so an empty request list here means the action
        // never turned to it.
        EXPECT_EQ(other.Requests().empty(), !c.otherAsked);
        const QVariantList row{t.BioID};
        EXPECT_EQ(Text(QStringLiteral("SELECT IPAddress FROM BioDevice WHERE BioID = ?"), row), here);
        std::vector<CMirovDeviceData> listed;
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        // The fixture's row, this one and the other one, in the order they were stored.
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[1].BioPassWord, QString::fromLatin1(kTerminalPassword)) << "the row keeps its password";
        EXPECT_EQ(listed[2].IPAddress, there);
        ASSERT_EQ(server.MirovDeviceDel(stored.BioID), 0);
        ASSERT_EQ(server.MirovDeviceDel(t.BioID), 0);
    }
}

// A second program registers or removes a face while a download runs, after the download read the
// faces it sends and before it records what it sent. The moment comes from a terminal that refuses
// Ada, the first person. The saved face keeps its mark, and the next incremental download brings
// every terminal in line with the database.
TEST_F(FaceTerminals, AFaceRegisteredOrRemovedWhileADownloadRunsReachesEveryTerminal)
{
    // Ada has the lower id and is sent first, so her refusal comes while Ben's turn is still ahead
    // on that terminal.
    constexpr int kAda = 1, kBen = 2;
    enum class Run { Changes, ToAll };
    struct Case {
        const char* name;
        Run run;
        bool onTerminals;             // both faces are on both terminals before the download
        int refusing;                 // the terminal that refuses Ada: 0 the first, 1 the second
        const char* refusedPath;
        std::function<void()> arrange; // what the download has to send
        std::function<void()> save;    // the second program's save
        bool ada, ben;                 // whose faces belong on the terminals afterwards
    };
    // Deletes and inserts in one transaction, so the download sees either the old face or the new
    // one and never a gap. A failed ASSERT leaves the lambda only, not the test.
    const auto benRegistered = [] {
        // As the enrolment stores a face taken.
        CDataBase second = FreshConnection();
        ASSERT_EQ(second.TransBegin(), 0);
        ASSERT_EQ(second.Excute(QStringLiteral("DELETE FROM BioFeature WHERE EmployeeID = ?"), {kBen}), 0);
        ASSERT_EQ(second.Excute(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                                               "VALUES (?, 'BBBB', 'key-b', 1)"),
                                {kBen}),
                  0);
        ASSERT_EQ(second.TransCommit(), 0);
    };
    // Uses a server object of its own, as a second program would.
    const auto benLeaves = [] { ASSERT_EQ(CAcServer().EmployeeLeft(kBen), 0); };
    // In the third case the second terminal refuses, so the first has already been given Ben when
    // he leaves. The download has to notice that his removal is newer than what it sent, or he
    // would stay on the first terminal.
    const Case cases[] = {
        {"a face registered during Download Changes", Run::Changes, false, 0, "/face/featureReg",
         [this] {
             Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                                 "VALUES (?, 'AAAA', 'key-a', 1)"),
                  {kAda});
         },
         benRegistered, true, true},
        {"a face removed during Download Changes", Run::Changes, true, 0, "/person/delete",
         [this] { ASSERT_EQ(server.EmployeeLeft(kAda), 0); }, benLeaves, false, false},
        {"a face removed during Download to All", Run::ToAll, true, 1, "/face/featureReg", [] {}, benLeaves, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facesim::FaceTerminalSim terminals[2]{facesim::FaceTerminalSim{kTerminalPassword},
                                              facesim::FaceTerminalSim{kTerminalPassword}};
        // The fixture's terminal goes as well, so the two made here are the only ones and the
        // order in which they are loaded is known.
        Exec(QStringLiteral("DELETE FROM BioDevice"));
        Exec(QStringLiteral("DELETE FROM BioFeature"));
        Exec(QStringLiteral("DELETE FROM Employee"));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(terminals[i].Start());
            AddTerminal(terminals[i], i == 0 ? "First face" : "Second face",
                        i == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"));
        }
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (?, 'Ada'), (?, 'Ben')"), {kAda, kBen});
        if (c.onTerminals)
            Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                                "VALUES (?, 'AAAA', 'key-a', 1), (?, 'BBBB', 'key-b', 1)"),
                 {kAda, kBen});
        // Gives a settled start: both terminals marked 0 and any faces stored so far registered.
        // What is sent later is then due to the changes the case makes.
        ASSERT_EQ(server.SmartDownload(nullptr, nullptr), 0);
        ASSERT_EQ(Marks(), (std::vector<qint64>{0, 0}));
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(terminals[i].HasPerson(kBen), c.onTerminals);
        c.arrange();

        // Applies to the next request on that path alone, which is Ada's; Ben's and those of the
        // following download go through.
        terminals[c.refusing].FailNext(c.refusedPath, "参数异常");
        struct Hook {
            std::function<void()> save;
            bool saved = false;
        } hook{c.save};
        // Called from inside the download, between reading the faces and recording the result,
        // which fixes the moment without threads or waiting. The saved flag keeps the save from
        // running twice.
        const auto atRefusal = [](void* context, int code, const char16_t* first, const char16_t*) {
            auto* h = static_cast<Hook*>(context);
            if (!h->saved && code == ProgressFacePersonRefused && first && QString::fromUtf16(first) == QStringLiteral("Ada")) {
                h->saved = true;
                h->save();
            }
            return 0;
        };
        // The returned code is not checked, because the refusal of Ada is part of the set-up.
        if (c.run == Run::ToAll)
            server.BioAllDownload(atRefusal, &hook);
        else
            server.SmartDownload(atRefusal, &hook);
        ASSERT_TRUE(hook.saved) << "the second program saved during the download";
        // 1 for a face newly registered, 0 for one to be removed. If the download wrote its own
        // result over either, a new face would never be sent or a leaver never deleted.
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature WHERE EmployeeID = ?"), {kBen}), c.ben ? 1 : 0)
            << "Ben's face is still marked";

        std::vector<FaceReport> reported;
        // Sends what the first run left over: Ada, who was refused, and Ben, whose mark was kept.
        EXPECT_EQ(server.SmartDownload(&RecordFaceReport, &reported), 0) << "the next download";
        for (const FaceReport& r : reported)
            EXPECT_FALSE(IsProgressFailure(r.code)) << r.code << ' ' << r.name.toStdString();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(terminals[i].HasPerson(kAda), c.ada) << "terminal " << i;
            EXPECT_EQ(terminals[i].HasPerson(kBen), c.ben) << "terminal " << i;
        }
        EXPECT_EQ(Marks(), (std::vector<qint64>{0, 0}));
        // Whatever rows remain are registered, and rows to be removed are gone.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BioFeature WHERE ModifyFlag <> 2")), 0);
    }
}

// Creating a person who is already on the enrolment terminal has to work, since a face may be
// taken again; the server deletes and adds him instead of failing.
TEST_F(FaceTerminals, EnrolmentReAddsAnExistingPersonAndStoresTheFace)
{
    const PersonParam person{7, FAXTREL_NO_CARD, u"Ola"};
    ASSERT_EQ(server.BioCreatePerson(&person), 0);
    ASSERT_EQ(server.BioCreatePerson(&person), 0) << "the person exists: deleted and added again";
    // Two calls and one deletion: the first found nobody to delete. A picture was taken in both.
    EXPECT_EQ(Requests("/person/delete").size(), 1u);
    EXPECT_EQ(Requests("/face/takeImg").size(), 2u);
    ASSERT_EQ(server.BioFaceSave(7), 0);
    // Mark 1, a new face: it is on the enrolment terminal but still has to be downloaded.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature WHERE EmployeeID = 7")), 1);
    EXPECT_FALSE(Text(QStringLiteral("SELECT Feature FROM BioFeature WHERE EmployeeID = 7")).isEmpty());

    // The employees are inserted after the face was saved, so the face is stored by number alone
    // and the list joins it to Ola later.
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (7, 'Ola'), (8, 'Per')"));
    std::vector<CEmployeeData> listed;
    ASSERT_GE(server.FaceList(0, 0, CollectInto<CEmployeeData>, &listed), 0);
    // The header record, Ola and Per.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].EmployeeName, QStringLiteral("Ola"));
    EXPECT_EQ(listed[1].FaceState, 1);
    EXPECT_EQ(listed[2].FaceState, 0) << "no face";

    Exec(QStringLiteral("UPDATE BioDevice SET UseType = 2"));
    EXPECT_EQ(server.BioCreatePerson(&person), -1) << "no enrolment terminal";
}

// Shorter waits for a terminal that never answers, for one test.
class ShortFaceTimeouts {
public:
    // The timeouts are set by a free function and so outlast the object. The destructor sets them
    // back, also when a failed ASSERT leaves the test early.
    ShortFaceTimeouts() { QV_BIO_SetTimeouts(2000, 700); }
    ~ShortFaceTimeouts() { QV_BIO_SetTimeouts(0, 0); }
};

// Detect gives the terminal its network settings and screen orientation. Each can be refused on
// its own and has its own error code, so a terminal that answered but did not take them is not
// reported as fine.
TEST_F(FaceTerminals, DetectIsAFailureWhenTheTerminalRefusesWhatItIsGiven)
{
    struct Case {
        const char* name;
        const char* refusedPath;   // nullptr: none
        int result;
    };
    const Case cases[] = {
        {"both taken", nullptr, 0},
        {"network settings refused", "/setNetInfo", FaceError::NetworkRefused},
        {"orientation refused", "/setScreenOrt", FaceError::ScreenRefused},
    };
    for (const Case& c : cases) {
        if (c.refusedPath)
            stub.FailNext(c.refusedPath, "参数异常");
        // A new copy for each case, so nothing Detect writes into the record carries over.
        CMirovDeviceData t = terminal;
        t.Screen = 2;
        EXPECT_EQ(server.BioDetect(t), c.result) << c.name;
    }
}

// A terminal that hangs would make a check cost a second full wait. So the server does not check
// in this case: it sets the new password aside and reports the outcome as unknown.
TEST_F(FaceTerminals, APasswordChangeATerminalTookAndNeverAnsweredIsAskedOnce)
{
    // Declared before the first request, and destroyed at the end of the test, so the short waits
    // cover all calls in it.
    const ShortFaceTimeouts shortWaits;
    facesim::FaceTerminalSim sim{kTerminalPassword};
    ASSERT_TRUE(sim.Start());
    CMirovDeviceData t = AddTerminal(sim, "Side face");
    sim.StopAnsweringAfter(1, facesim::Silence::Hang);   // answers the open, then hangs
    EXPECT_EQ(server.ChangePassword(t, QStringLiteral("b0b")), FaceError::PasswordOutcomeUnknown);
    EXPECT_EQ(facetest::RequestsTo(sim, "/setPassWord").size(), 2u) << "the open and the change, no second wait";
    const QVariantList row{t.BioID};
    QString aside;
    // The password set aside is protected in the row like the current one and has to be
    // unprotected before it can be compared.
    ASSERT_TRUE(UnprotectSecret(Text(QStringLiteral("SELECT PendingPassWord FROM BioDevice WHERE BioID = ?"), row), &aside));
    EXPECT_EQ(aside, QStringLiteral("b0b"));
}

// The child is another process, so it learns which terminal to change, and how, through its
// environment.
constexpr char kChildTerminal[] = "KORVEL_CHILD_TERMINAL";
constexpr char kChildChange[] = "KORVEL_CHILD_CHANGE";   // "address" or "password"
constexpr char kChildAddress[] = "127.0.0.14";

// A Set Address or a Change Password the terminal takes and never answers; the program ends (is
// killed) while it waits. The next open, by the program started after it, finds the terminal with
// what it took, and the row keeps it.
TEST_F(FaceTerminals, AChangeWhoseProgramEndsWhileItWaitsIsFoundByTheNextOpen)
{
    struct Case {
        const char* change;
        const char* path;
        int skip;   // requests on the path answered first (the open's)
    };
    // Opening a terminal is itself a request to /setPassWord, so one must be answered there before
    // the change comes; /setNetInfo is used by the change alone.
    const Case cases[] = {{"address", "/setNetInfo", 0}, {"password", "/setPassWord", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        facesim::FaceTerminalSim sim{kTerminalPassword};
        sim.SetFollowAddress(true);
        ASSERT_TRUE(sim.Start());
        CMirovDeviceData t = AddTerminal(sim, "Side face");
        // The stub carries out the change and says nothing, so the child is left waiting and can
        // be killed at a known point.
        sim.TakeSilentlyNext(c.path, c.skip);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildTerminal), QString::number(t.BioID));
        environment.insert(QString::fromLatin1(kChildChange), QString::fromLatin1(c.change));
        // The test's own connection is closed before another process works on the same database.
        db.Close();
        // The child is killed once the change request has arrived: more requests on the path than
        // the skipped ones, so the second for the password and the first for the address.
        RunChildUntil(QStringLiteral("FaceChangeChild.*"), environment, [&] {
            return korvtest::PollUntil([&] { return facetest::RequestsTo(sim, c.path).size() > size_t(c.skip); });
        }, korvtest::kHangMs);
        const bool address = c.path == std::string("/setNetInfo");
        // Checked on the stub first, so that a failure below is known to lie in finding the
        // terminal again and not in the change itself.
        EXPECT_EQ(sim.Address(), address ? kChildAddress : "127.0.0.1") << "the terminal took it";
        EXPECT_EQ(sim.Password(), address ? kTerminalPassword : "c0de");

        std::vector<CMirovDeviceData> listed;
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        ASSERT_EQ(listed.size(), 2u);
        // Works from the row as the killed child left it. The child never got as far as learning
        // the outcome, so what it was about to try must have been stored before it sent the
        // request.
        EXPECT_EQ(server.AdjustBioTime(listed[1], BioSystemTime{2026, 12, 18, 5, 11, 0, 0, 0}), 0);
        listed.clear();
        ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
        // The part that was not changed must be as before: "localhost" after the password change,
        // the old password after the move.
        EXPECT_EQ(listed[1].IPAddress, address ? QString::fromLatin1(kChildAddress) : QStringLiteral("localhost"));
        EXPECT_EQ(listed[1].BioPassWord, address ? QString::fromLatin1(kTerminalPassword) : QStringLiteral("c0de"));
        ASSERT_EQ(server.MirovDeviceDel(t.BioID), 0);
    }
}

// The child of the test above: runs the change on the parent's program folder until it is killed.
TEST(FaceChangeChild, DISABLED_RunsTheChange)
{
    // An ordinary run leaves this test out because of its DISABLED_ name; if it is asked for by
    // hand without the parent, it skips.
    if (!ActAsKilledChild())
        GTEST_SKIP() << "run by FaceTerminals";
    // This test has no fixture, so it names the key file itself. It must be the parent's, or the
    // stored password could not be read.
    SetDataProtectionKeyFile(QDir(ProgramFolder()).filePath(QStringLiteral("datakey.bin")));
    CAcServer server;
    std::vector<CMirovDeviceData> listed;
    ASSERT_GE(server.MirovDeviceList(CollectInto<CMirovDeviceData>, &listed), 0);
    const int id = qEnvironmentVariableIntValue(kChildTerminal);
    // Looked up by BioID and not by position, because the fixture's terminal is in the list too.
    const auto t = std::find_if(listed.begin(), listed.end(), [id](const CMirovDeviceData& r) { return r.BioID == id; });
    ASSERT_NE(t, listed.end());
    // Mask, gateway and DNS are passed on unchanged, so the address is the one thing that differs.
    // No result is checked, as the process is meant to be killed during the call.
    if (qEnvironmentVariable(kChildChange) == QStringLiteral("address"))
        server.SetIPAddress(*t, QString::fromLatin1(kChildAddress), t->IPMask, t->IPGate, t->DNS);
    else
        server.ChangePassword(*t, QStringLiteral("c0de"));
}

} // namespace
} // namespace access_test
