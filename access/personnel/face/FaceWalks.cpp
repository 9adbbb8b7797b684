/*
 * Carries out commands on lists of terminals and of employees' faces, reporting through a
 * StatusSink as lines and operator log entries. Terminal commands pass a text table and a callback
 * to runTerminalWalk, which adapts them for runCommandWalk. The registration commands share
 * WalkRows: it hands the rows in order to a step, the step records stops and failures in an
 * Outcome, and Finish turns that into the last line and the result. The steps reach the terminal
 * only through CaptureService and the operator only through CaptureQuestions, where an empty
 * answer means the walk was stopped while the question was up.
 */
#include "access/personnel/face/FaceWalks.h"

#include "access/personnel/face/FaceRules.h"
#include "access/personnel/frame/DownloadWalk.h"
#include "access/personnel/frame/RecordWalks.h"
#include "access/service/AcServer.h"
#include "core/PropertiesManager.h"
#include "ui/FrameworkMessages.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace record_frame;

namespace face {

namespace {

constexpr int kUnreachable = -5000;     // the terminal does not answer
// The one error TakeOne answers with an offer to wait and try again; the other codes do not lead
// back to createPerson by themselves.
constexpr int kBusy = -5003;
constexpr int kNoEnrolmentTerminal = -1;
// Logged both when a face is registered and when a registration is deleted.
constexpr unsigned kFaceChangedLog = 147;
constexpr unsigned kErrorBox = MB_ICONERROR;

// The arguments are plain numbers taken by position, so a swapped pair compiles and shows the
// wrong text. In Ids(kFaceSection, 12, 16, 17, 13, 14) a row that succeeds shows 13 and one that
// fails shows 14.
TextIds Ids(unsigned section, unsigned begin, unsigned done, unsigned anyFailed, unsigned itemDone, unsigned itemFailed)
{
    TextIds ids;
    ids.section = section;
    ids.begin = begin;
    ids.done = done;
    ids.anyFailed = anyFailed;
    ids.itemDone = itemDone;
    ids.itemFailed = itemFailed;
    return ids;
}

TextRef Face(unsigned id) { return {1, kFaceSection, id}; }

// Holds references only, so the texts, the terminals and the call must outlive it. The call gets
// the caller's own element, and whatever it writes there is seen by after() and by the caller.
class TerminalTarget : public CommandWalkTarget {
public:
    TerminalTarget(const TerminalWalkTexts& texts, std::vector<CMirovDeviceData>& terminals, const TerminalCall& call)
        : m_texts(texts), m_terminals(terminals), m_call(call) {}

    int count() const override { return int(m_terminals.size()); }
    QString name(int index) const override { return m_terminals[size_t(index)].BioName; }
    int run(int index) override { return m_call(m_terminals[size_t(index)]); }
    void before(int index, StatusSink& sink) override
    {
        // An id of 0 means that this command has no such line; the log ids below follow the same
        // rule.
        if (m_texts.before)
            sink.line({m_texts.ids.text(m_texts.before), name(index), 0, kBlack});
        if (m_texts.logBefore)
            sink.operatorLog({0, 3, m_texts.logBefore}, name(index));
    }
    bool after(int index, int result, StatusSink& sink) override
    {
        const unsigned log = result < 0 ? m_texts.logFailed : m_texts.logDone;
        if (!m_texts.detectLines) {
            // The line first, then the log entry.
            if (result < 0)
                sink.line({m_texts.ids.text(m_texts.ids.itemFailed), name(index), result, kRed});
            else
                sink.line({m_texts.ids.text(m_texts.ids.itemDone), name(index), 0, kGreen});
            if (log)
                sink.operatorLog({0, 3, log}, name(index));
            return true;
        }
        // Read after the call has run, so the line shows the address and name as the call left
        // them.
        const CMirovDeviceData& t = m_terminals[size_t(index)];
        StatusLine line{m_texts.ids.text(m_texts.ids.itemDone), AddressText(t), 0, kGreen};
        line.second = t.BioName;
        // Detection keeps "no answer" apart from other errors. A result of -5000 gives text 26 in
        // red without an error number, while -7 would give the itemFailed text in red with -7 as
        // its error.
        if (result == kUnreachable) {
            line.text.stringId = kDetectUnanswered;
            line.colour = kRed;
        } else if (result < 0) {
            line.text.stringId = m_texts.ids.itemFailed;
            line.error = result;
            line.colour = kRed;
        }
        sink.line(line);
        return true;
    }

    static constexpr unsigned kDetectUnanswered = 26;

private:
    const TerminalWalkTexts& m_texts;
    std::vector<CMirovDeviceData>& m_terminals;
    const TerminalCall& m_call;
};

// What a registration walk has seen so far.
struct Outcome {
    // A stop and a failure are recorded separately, and both can hold for one walk. Only the
    // latest error is kept.
    bool stopped = false;
    bool failed = false;
    int lastError = 0;
    void fail(int code)
    {
        failed = true;
        lastError = code;
    }
};

const TextIds& RegistrationIds()
{
    static const TextIds ids = Ids(kFaceSection, 12, 16, 17, 13, 14);
    return ids;
}

// A stop outranks earlier failures in the result. If two rows fail with -5 and then -9 and nobody
// stops, the result is -9; a stop after them makes it kStopped.
int Finish(StatusSink& sink, const Outcome& outcome, const TextIds& ids)
{
    sink.line(finalLine(outcome.stopped, outcome.failed, outcome.lastError, ids));
    if (outcome.stopped || outcome.lastError == kStopped)
        return kStopped;
    return outcome.failed ? outcome.lastError : 0;
}

// The index is the row's position in the list given to the walk, and the questions object uses it
// to mark the row.
void Registered(StatusSink& sink, CaptureQuestions& questions, int index, const FaceRow& row)
{
    sink.line({Face(13), row.name, 0, kGreen});
    questions.markRegistered(index, true);
    sink.operatorLog({0, 3, kFaceChangedLog}, row.name);
}

// A red line and the same text in a box (a stop while it is up ends the walk as stopped).
void Refusal(StatusSink& sink, CaptureQuestions& questions, unsigned id, Outcome& outcome)
{
    const StatusLine line{Face(id), {}, 0, kRed};
    sink.line(line);
    // An empty answer is a stop; whichever button closes the box otherwise, the outcome stays as
    // it was.
    if (!questions.box(line, kErrorBox))
        outcome.stopped = true;
}

// What a row without a card does: nothing (it has one), the box then the next row, or the box
// stopped at.
enum class CardCheck { HasCard, Passed, Stopped };

CardCheck NoCard(CaptureQuestions& questions, const FaceRow& row)
{
    if (!row.cardText.isEmpty())
        return CardCheck::HasCard;
    return questions.box({Face(32), row.name, 0, kRed}, kErrorBox) ? CardCheck::Passed : CardCheck::Stopped;
}

// What became of one employee of Take image.
enum class Capture { Next, EndCommand };

// Each pass of the loop is one attempt for the same employee: create the person on the terminal,
// ask about the picture, save it. Next lets the walk go on, even after a failed save; EndCommand
// ends the whole walk, and the reason, if there is one to report, is already in the outcome.
Capture TakeOne(const std::atomic<int>& stop, StatusSink& sink, const FaceRow& row, int index,
                const CFaceEnrollInfo& info, CaptureService& service, CaptureQuestions& questions,
                const BusyWait& busyWait, Outcome& outcome)
{
    // After a call to the terminal the operator is asked (the picture, a box): not while the Stop
    // question is up, and not after a stop.
    const auto stoppedBeforeAsking = [&] {
        if (!StopAsked(stop))
            return false;
        outcome.stopped = true;
        return true;
    };
    // Stopped before the operator took the picture: the person goes from the terminal again.
    const auto stoppedBeforePicture = [&] {
        outcome.stopped = true;
        // ServiceCapture sends this without the stop flag, so the removal is still carried out
        // although the walk has been stopped.
        service.deletePerson(row.employeeId);
        return Capture::EndCommand;
    };
    // False only after the operator chose to go on without a new picture; the next pass then skips
    // createPerson and returns to the addFace question.
    bool takePicture = true;
    for (;;) {
        if (takePicture) {
            const int r = service.createPerson(row);
            // The person is removed only if createPerson succeeded; after an error there is
            // nothing to take back.
            if (stoppedBeforeAsking())
                return r >= 0 ? stoppedBeforePicture() : Capture::EndCommand;
            // Neither error concerns this employee alone, so the command ends here and the
            // remaining rows are not tried.
            if (r == kNoEnrolmentTerminal || r == kUnreachable) {
                outcome.fail(r);
                Refusal(sink, questions, r == kUnreachable ? 33 : 38, outcome);
                return Capture::EndCommand;
            }
            if (r == kBusy) {
                const StatusLine busy{Face(37), {}, 0, kRed};
                sink.line(busy);
                const std::optional<int> wait = questions.box(busy, MB_OKCANCEL | MB_ICONWARNING);
                if (!wait)
                    outcome.stopped = true;
                // An empty answer does not equal IDOK either, so this covers both the stop and
                // Cancel. Cancel ends the command without marking it stopped or failed.
                if (wait != IDOK)
                    return Capture::EndCommand;
                if (!WaitUnlessStopped(stop, busyWait)) {
                    outcome.stopped = true;
                    return Capture::EndCommand;
                }
                // takePicture is still true here, so the next pass calls createPerson again. The
                // number of such retries is not limited; the operator ends them with Cancel or
                // Stop.
                continue;
            }
            if (r == kStopped) {  // no picture is being taken: nothing to show
                outcome.stopped = true;
                return Capture::EndCommand;
            }
            if (r < 0)
                outcome.fail(r);
        }
        const std::optional<int> answer = questions.addFace(info);
        if (!answer)
            return stoppedBeforePicture();
        // The person was created for this picture only, so skipping the employee takes them off
        // the terminal again.
        if (answer == kSkipAnswer) {
            service.deletePerson(row.employeeId);
            return Capture::Next;
        }
        if (answer != IDOK)
            return Capture::EndCommand;
        const int saved = service.saveFace(row.employeeId);
        if (saved >= 0) {
            Registered(sink, questions, index, row);
            return Capture::Next;
        }
        // The failure is still reported for this row, but the question whether to try again is
        // left out because the walk is ending.
        if (stoppedBeforeAsking()) {
            outcome.fail(saved);
            sink.line({Face(14), row.name, saved, kRed});
            return Capture::EndCommand;
        }
        // OK starts over with a new picture, skip returns to the addFace question with the present
        // one, and another answer gives the employee up as failed.
        const std::optional<int> again = questions.reset(info);
        if (!again) {
            outcome.stopped = true;
            outcome.fail(saved);
            sink.line({Face(14), row.name, saved, kRed});
            return Capture::EndCommand;
        }
        if (again == IDOK) {
            takePicture = true;
            continue;
        }
        if (again == kSkipAnswer) {
            takePicture = false;
            continue;
        }
        outcome.fail(saved);
        sink.line({Face(14), row.name, saved, kRed});
        // A save that reports a stop ends the command even though the stop flag was not seen
        // above.
        if (saved == kStopped) {
            outcome.stopped = true;
            return Capture::EndCommand;
        }
        return Capture::Next;
    }
}

// The enrolment terminal through the data service, on the worker.
class ServiceCapture : public CaptureService {
public:
    explicit ServiceCapture(std::atomic<int>* stop) : m_stop(stop) {}

    int createPerson(const FaceRow& row) override
    {
        // PersonParam takes a raw pointer into this string, so the string needs a name that lives
        // until the call returns; a temporary would leave the pointer dangling.
        const std::u16string name = row.name.toStdU16String();
        const PersonParam person{row.employeeId, row.card, name.c_str()};
        return CAcServer(m_stop).BioCreatePerson(&person);
    }
    // The operator's answer to a picture taken is carried out whatever the stop flag: a Stop asked
    // meanwhile ends the walk before the next employee, not this one half done.
    int saveFace(int employeeId) override { return CAcServer().BioFaceSave(employeeId); }
    int deletePerson(int employeeId) override { return CAcServer().BioDelPerson(employeeId); }
    int createFromPhoto(const FaceRow& row, const QString& path) override
    {
        const std::u16string name = row.name.toStdU16String();
        const PersonParam person{row.employeeId, row.card, name.c_str()};
        return CAcServer(m_stop).BioFaceCreate(&person, row.employeeId, path);
    }
    int deleteRegistration(int employeeId) override { return CAcServer(m_stop).BioDelRegister(employeeId); }

private:
    // Not owned; the flag must outlive this object.
    std::atomic<int>* m_stop;
};

} // namespace

std::unique_ptr<CaptureService> MakeServiceCapture(std::atomic<int>* stop)
{
    return std::make_unique<ServiceCapture>(stop);
}

// With detectLines set, after() writes no operator log entry, so no log ids are given here.
TerminalWalkTexts DetectTexts()
{
    TerminalWalkTexts t{Ids(kTerminalSection, 22, 23, 27, 25, 24)};
    t.detectLines = true;
    return t;
}

TerminalWalkTexts ClockTexts()
{
    TerminalWalkTexts t{Ids(kTerminalSection, 45, 46, 49, 48, 47)};
    t.logDone = 20;
    return t;
}

TerminalWalkTexts AddressTexts()
{
    // The numbers after the ids fill the members by position. The address, password and download
    // commands share the last three and differ in the first.
    return {Ids(kTerminalSection, 38, 42, 43, 40, 41), 39, 53, 54, 55};
}

TerminalWalkTexts PasswordTexts()
{
    return {Ids(kTerminalSection, 37, 33, 32, 35, 34), 36, 53, 54, 55};
}

TerminalWalkTexts DownloadTexts()
{
    return {Ids(kFaceSection, 21, 22, 23, 25, 26), 24, 53, 54, 55};
}

// The calls may change the terminals in place, so after the walk the caller's vector holds what
// they found.
int runTerminalWalk(const TerminalWalkTexts& texts, const std::atomic<int>& stop, StatusSink& sink,
                    std::vector<CMirovDeviceData>& terminals, const TerminalCall& call)
{
    TerminalTarget target(texts, terminals, call);
    return runCommandWalk(texts.ids, stop, sink, target);
}

int runDownloadAll(StatusSink& sink, const std::function<int()>& download)
{
    sink.toTop();
    sink.line({Face(18), {}, 0, kBlack});
    const int r = download();
    // Tested before the general error case so that a stop gets its own text instead of the failure
    // line.
    if (r == kStopped)
        sink.line({kStoppedText, {}, 0, kRed});
    else if (r < 0)
        sink.line({Face(20), {}, 0, kRed});
    else
        sink.line({Face(19), {}, 0, kBlack});
    return r;
}

// Only the code for a failed face terminal gets a text of this section, the same one a failed row
// of the download walk shows. Other codes go to the general download line unchanged.
StatusLine FaceDownloadLine(int code, const QString& itemName, int value)
{
    if (code == ProgressFaceTerminalFailed)
        return {DownloadTexts().ids.text(DownloadTexts().ids.itemFailed), itemName, value, kRed};
    return DownloadProgressLine(code, itemName, value);
}

// The count covers the whole selection, including rows the walk passes over, and the position
// counts from 0: the third of five rows gives 5 and 2.
CFaceEnrollInfo EnrollInfo(const FaceRow& row, int selectedCount, int position)
{
    return {selectedCount, position, row.employeeId, row.name, row.code, row.department, row.cardText};
}

// The default total stays in force when the profile, the container or the value is absent, or when
// the text is not a whole number of 0 or more. So " 1500 " sets 1500, "-1" and "abc" change
// nothing, and 0 means no pause before the retry.
BusyWait BusyWaitSetting()
{
    BusyWait wait;
    CPropertiesManager* profile = GetGlobalPropMgr();
    QString text;
    if (profile && profile->FindContainer(kFaceSettings, 0) && profile->GetProperty(QStringLiteral("BusyWaitMs"), text)) {
        bool ok = false;
        const int ms = text.trimmed().toInt(&ok);
        if (ok && ms >= 0)
            wait.totalMs = ms;
    }
    return wait;
}

// True when the whole time has passed, false as soon as a stop is seen. The wait is cut into
// slices so that a stop is noticed within about one slice: 250 ms in slices of 100 sleeps about
// 100, 100 and 50.
bool WaitUnlessStopped(const std::atomic<int>& stop, const BusyWait& wait)
{
    // The steady clock keeps the length of the wait independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait.totalMs);
    while (!StopAsked(stop)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        // The remaining time caps the last slice, and the lower bound of 1 ms keeps a slice
        // setting of 0 or less from turning the wait into a busy loop.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(std::max(1, wait.sliceMs))));
    }
    return false;
}

namespace {

// A registration walk: its opening line, then step(index, row, outcome) for each selected row
// until the stop flag or a step that ends the command; then the last line.
int WalkRows(const std::atomic<int>& stop, StatusSink& sink, const std::vector<FaceRow>& rows, const TextIds& ids,
             const std::function<bool(int, const FaceRow&, Outcome&)>& step)
{
    sink.toTop();
    sink.line({ids.text(ids.begin), {}, 0, kBlack});
    Outcome outcome;
    for (int i = 0; i < int(rows.size()); ++i) {
        // Tested before each row, so a row already begun is left to its step to finish or break
        // off.
        if (StopAsked(stop)) {
            outcome.stopped = true;
            break;
        }
        // A step that returns false must have set the outcome itself; otherwise the last line
        // reports a normal end.
        if (!step(i, rows[size_t(i)], outcome))
            break;
    }
    return Finish(sink, outcome, ids);
}

TextIds PhotoIds()
{
    // A copy, since the table behind RegistrationIds is shared; only the opening line differs for
    // photos.
    TextIds ids = RegistrationIds();
    ids.begin = 39;
    return ids;
}

} // namespace

int runTakeImage(const std::atomic<int>& stop, StatusSink& sink, const std::vector<FaceRow>& rows,
                 CaptureService& service, CaptureQuestions& questions, const BusyWait& busyWait)
{
    const int count = int(rows.size());
    return WalkRows(stop, sink, rows, RegistrationIds(), [&](int i, const FaceRow& row, Outcome& outcome) {
        // Passed over without a line, so running the command again on the same selection takes up
        // only the faces still lacking.
        if (row.registered)
            return true;
        // A row without a card is not counted as a failure: the operator sees the box and the walk
        // goes on, unless it was stopped there.
        if (const CardCheck card = NoCard(questions, row); card != CardCheck::HasCard) {
            outcome.stopped = card == CardCheck::Stopped;
            return !outcome.stopped;
        }
        return TakeOne(stop, sink, row, i, EnrollInfo(row, count, i), service, questions, busyWait, outcome)
               == Capture::Next;
    });
}

int runFaceByPhoto(const std::atomic<int>& stop, StatusSink& sink, const std::vector<FaceRow>& rows,
                   CaptureService& service, CaptureQuestions& questions)
{
    const int count = int(rows.size());
    return WalkRows(stop, sink, rows, PhotoIds(), [&](int i, const FaceRow& row, Outcome& outcome) {
        if (row.registered)
            return true;
        const std::optional<int> answer = questions.addFacePhoto(EnrollInfo(row, count, i));
        if (!answer) {
            outcome.stopped = true;
            return false;
        }
        if (answer == kSkipAnswer)
            return true;
        if (answer != IDOK)
            return false;
        const std::optional<QString> chosen = questions.choosePhoto();
        if (!chosen) {
            outcome.stopped = true;
            return false;
        }
        const QString path = chosen->trimmed();
        // No file chosen leaves this employee as they are and goes on to the next, without a
        // failure.
        if (path.isEmpty())
            return true;
        // Comes after the file is chosen, so the box appears only for an employee the operator
        // really wanted to register.
        if (const CardCheck card = NoCard(questions, row); card != CardCheck::HasCard) {
            outcome.stopped = card == CardCheck::Stopped;
            return !outcome.stopped;
        }
        const int r = service.createFromPhoto(row, path);
        if (r >= 0) {
            Registered(sink, questions, i, row);
            return true;
        }
        outcome.fail(r);
        // Without an enrolment terminal the remaining rows would fail too, so the walk ends; other
        // errors cost only this row.
        if (r == kNoEnrolmentTerminal) {
            Refusal(sink, questions, 38, outcome);
            return false;
        }
        sink.line({Face(14), row.name, r, kRed});
        outcome.stopped = r == kStopped;
        return !outcome.stopped;
    });
}

int runDeleteFace(const std::atomic<int>& stop, StatusSink& sink, const std::vector<FaceRow>& rows,
                  CaptureService& service, CaptureQuestions& questions)
{
    static const TextIds ids = Ids(kFaceSection, 27, 30, 31, 28, 29);
    return WalkRows(stop, sink, rows, ids, [&](int i, const FaceRow& row, Outcome& outcome) {
        // The reverse of the registration walks: only rows that have a registration are worked on.
        if (!row.registered)
            return true;
        const int r = service.deleteRegistration(row.employeeId);
        if (r >= 0) {
            sink.line({ids.text(ids.itemDone), row.name, 0, kGreen});
            // Clears the mark only after the service has confirmed the deletion, so a failed row
            // still shows as registered.
            questions.markRegistered(i, false);
            sink.operatorLog({0, 3, kFaceChangedLog}, row.name);
            return true;
        }
        outcome.fail(r);
        sink.line({ids.text(ids.itemFailed), row.name, r, kRed});
        // An ordinary error lets the walk go on to the next row; only a stop reported by the
        // service ends it.
        outcome.stopped = r == kStopped;
        return !outcome.stopped;
    });
}

} // namespace face
