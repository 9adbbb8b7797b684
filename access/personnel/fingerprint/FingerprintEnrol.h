#pragma once

// Enrolling one finger of one employee, free of widgets: the USB reader's three presses merged
// into one template, or one template read at the enrolment fingerprint controller; either is
// stored for the next download. The workers report progress as (code, number) values; the
// dialog turns them into its status text.

#include "access/personnel/frame/StatusLine.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace fingerprint {

constexpr unsigned kFingerSection = 0xD0000037;
constexpr unsigned kEmployeeSection = 0xD0000036;
constexpr int kTemplateSize = 570;
constexpr int kImageWidth = 256;
constexpr int kImageHeight = 288;
constexpr int kPresses = 3;
constexpr int kPollMs = 500;           // the reader is asked this often for a press or a release
constexpr int kReaderError = -4;       // reader absent or failing

// Progress codes; 0, 1, 2 and negative codes end the worker.
enum Progress : int {
    kStored = 0,
    kReaderFailed = 1,
    kMergeFailed = 2,
    kReadingAtController = 3,
    kPutFinger = 4,     // number: presses still needed
    kLiftFinger = 5,
};
inline bool IsFinal(int code) { return code <= kMergeFailed; }

using ProgressFn = std::function<void(int code, int number)>;

// The USB fingerprint reader as the enrolment uses it (results as the driver gives them).
class IFingerprintDevice {
public:
    virtual ~IFingerprintDevice() = default;
    virtual int Initialize() = 0;
    virtual int Uninitialize() = 0;
    // image: kImageWidth x kImageHeight bytes.
    virtual int CaptureFingerImage(uint8_t* image, int* width, int* height, int* pressed) = 0;
    virtual int CreateTemplate(const uint8_t* image, int width, int height, uint8_t* templ) = 0;
    virtual int IsFingerPress(int* pressed) = 0;
    virtual int MergeTemplate(const uint8_t* t1, const uint8_t* t2, const uint8_t* t3, uint8_t* merged) = 0;
};

// The KR9100 reader of the workstation.
class Kr9100Device : public IFingerprintDevice {
public:
    int Initialize() override;
    int Uninitialize() override;
    int CaptureFingerImage(uint8_t* image, int* width, int* height, int* pressed) override;
    int CreateTemplate(const uint8_t* image, int width, int height, uint8_t* templ) override;
    int IsFingerPress(int* pressed) override;
    int MergeTemplate(const uint8_t* t1, const uint8_t* t2, const uint8_t* t3, uint8_t* merged) override;
};

// Whom the template is for.
struct EnrolTarget {
    int employeeId = -1;
    int finger = 0;          // 0..2
    QString name;
    bool hasRow = false;     // the employee has a fingerprint row: update it, else add one
};

// Where a template goes: the service's add or update (tests may count the calls).
using StoreFn = std::function<int(const EnrolTarget&, const uint8_t* templ)>;
// The service's store, with the worker's stop flag.
StoreFn ServiceStore(std::atomic<int>* stop);

// The USB worker: three presses (an image without a template is not counted), the merge, the
// store. Ends with exactly one final progress. pollMs: the wait between two asks of the reader;
// the stop flag is seen between them.
void RunUsbEnrol(IFingerprintDevice& device, const EnrolTarget& target, std::atomic<int>& stop,
                 const ProgressFn& progress, const StoreFn& store, int pollMs = kPollMs);
// A template read at the enrolment controller and stored: 0, or the error (-1 when no controller
// serves enrolment).
using ControllerReadFn = std::function<int(const EnrolTarget&, std::atomic<int>* stop)>;
// The service's read and store, with the worker's stop flag.
ControllerReadFn ServiceControllerRead();
// The controller worker: reading at the controller, then the final progress of read().
void RunControllerEnrol(const EnrolTarget& target, std::atomic<int>* stop, const ProgressFn& progress,
                        const ControllerReadFn& read);

// The status the dialog shows for a progress value (name: the employee's; lastRow: the current
// row is the last selected one).
struct Status {
    QString text;
    uint32_t colour = record_frame::kBlack;
    bool operator==(const Status&) const = default;
};
Status StatusOf(int code, int number, const QString& name, bool lastRow);
// The prompt before a capture; it warns when the employee's templates are replaced.
Status PromptStatus(bool hasRow);

} // namespace fingerprint
