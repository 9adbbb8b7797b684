#pragma once

// The workers of the face sites, free of widgets: the commands over the selected face
// terminals (detect, clock, address, password, download), the download to every terminal, and
// the face registration walks over the selected employees (take image, from a photo, delete).
// What they need of the service and of the operator comes through small interfaces, so that
// the panes hand them the real service and dialogs and the tests a stub terminal and answers.

#include "access/personnel/frame/StatusLine.h"
#include "access/service/AccessRecords.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace face {

// ---- terminal commands ---------------------------------------------------------------------

// The texts of one command over the selected terminals: its section and string ids; before is
// a black line with the terminal's name ahead of the call (0 none); logs are (0, 3, n), 0 none.
struct TerminalWalkTexts {
    record_frame::TextIds ids;
    unsigned before = 0;
    unsigned logBefore = 0;
    unsigned logFailed = 0;
    unsigned logDone = 0;
    bool detectLines = false;   // lines with the address and the name; -5000: "does not answer"
};
TerminalWalkTexts DetectTexts();
TerminalWalkTexts ClockTexts();
TerminalWalkTexts AddressTexts();
TerminalWalkTexts PasswordTexts();
TerminalWalkTexts DownloadTexts();

using TerminalCall = std::function<int(CMirovDeviceData&)>;
// Calls call for each terminal in order, with the command's lines; returns 0, the last failure
// or -53 when stopped.
int runTerminalWalk(const TerminalWalkTexts& texts, const std::atomic<int>& stop, record_frame::StatusSink& sink,
                    std::vector<CMirovDeviceData>& terminals, const TerminalCall& call);
// The download to every terminal: its opening line, download() (the service's), its last line.
int runDownloadAll(record_frame::StatusSink& sink, const std::function<int()>& download);
// A progress report of the face downloads as a line: a terminal that failed reads as in the
// download to the selected terminals (its red failure line); every other report as in any download.
record_frame::StatusLine FaceDownloadLine(int code, const QString& itemName, int value);

// ---- face registration ---------------------------------------------------------------------

// One employee of the face list as the walks see him.
struct FaceRow {
    int employeeId = 0;
    QString name;
    QString code;
    QString department;
    QString cardText;            // empty: no card
    quint64 card = ~quint64(0);  // all ones: no card
    bool registered = false;
};

// Who a capture dialog shows: the selection's size, this employee's place in it (from 0) and
// the employee.
struct CFaceEnrollInfo {
    int SelectedCount = 0;
    int Position = 0;
    int EmployeeID = 0;
    QString EmployeeName;
    QString Code;
    QString DepartmentName;
    QString CardText;
};
CFaceEnrollInfo EnrollInfo(const FaceRow& row, int selectedCount, int position);

// Buttons of the capture dialogs besides IDOK and IDCANCEL.
constexpr int kSkipAnswer = 5;

// The enrolment terminal's side (on the worker).
class CaptureService {
public:
    virtual ~CaptureService() = default;
    virtual int createPerson(const FaceRow& row) = 0;     // register him, take the picture
    virtual int saveFace(int employeeId) = 0;             // fetch and store the face (not stopped)
    virtual int deletePerson(int employeeId) = 0;         // remove him from the terminal (not stopped)
    virtual int createFromPhoto(const FaceRow& row, const QString& path) = 0;
    virtual int deleteRegistration(int employeeId) = 0;   // mark the stored face for removal
};

// The enrolment terminal through the data service, with the worker's stop flag.
std::unique_ptr<CaptureService> MakeServiceCapture(std::atomic<int>* stop);

// The operator's side: each call runs on the user-interface thread and the worker waits. A worker
// stopped at a question gets no answer (nullopt): the walk ends as stopped.
class CaptureQuestions {
public:
    virtual ~CaptureQuestions() = default;
    virtual std::optional<int> addFace(const CFaceEnrollInfo& info) = 0;   // IDOK, kSkipAnswer or IDCANCEL
    virtual std::optional<int> addFacePhoto(const CFaceEnrollInfo& info) = 0;
    virtual std::optional<int> reset(const CFaceEnrollInfo& info) = 0;
    virtual std::optional<QString> choosePhoto() = 0;                      // empty: cancelled
    virtual std::optional<int> box(const record_frame::StatusLine& text, unsigned style) = 0;
    // The row's face column now shows registered or not.
    virtual void markRegistered(int index, bool registered) = 0;
};

// How long Take image waits for a busy terminal, in slices that look at the stop flag.
struct BusyWait {
    int totalMs = 60000;
    int sliceMs = 50;
};
// The face pane's settings container (page size, the busy wait).
inline const QString kFaceSettings = QStringLiteral("AcFaceEdit");
// The busy wait of Take image: key "BusyWaitMs" of the face pane's settings (60 s without one).
BusyWait BusyWaitSetting();
// Waits totalMs unless the stop flag is set first; false when stopped.
bool WaitUnlessStopped(const std::atomic<int>& stop, const BusyWait& wait);

int runTakeImage(const std::atomic<int>& stop, record_frame::StatusSink& sink, const std::vector<FaceRow>& rows,
                 CaptureService& service, CaptureQuestions& questions, const BusyWait& busyWait);
int runFaceByPhoto(const std::atomic<int>& stop, record_frame::StatusSink& sink, const std::vector<FaceRow>& rows,
                   CaptureService& service, CaptureQuestions& questions);
int runDeleteFace(const std::atomic<int>& stop, record_frame::StatusSink& sink, const std::vector<FaceRow>& rows,
                  CaptureService& service, CaptureQuestions& questions);

} // namespace face
