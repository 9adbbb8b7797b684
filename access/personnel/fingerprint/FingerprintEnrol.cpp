/*
 * Runs one fingerprint enrolment and turns its progress codes into coloured status text. The USB
 * path initializes the reader, gathers three presses as templates, merges them and hands the
 * result to the store function; the controller path makes a single call that reads and stores.
 * Both report through the progress callback and send a final code last, so a receiver can take
 * that code as the end of the work. The stop flag is polled between the steps of a capture, and it
 * is handed on to the service calls as well.
 */
#include "access/personnel/fingerprint/FingerprintEnrol.h"

#include "KR9100.h"
#include "access/service/AcServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"

#include <chrono>
#include <thread>

namespace fingerprint {
namespace {

// Upper bound of one sleep, so a stop is noticed after about 10 ms even when the poll interval is
// 500 ms.
constexpr int kStopSliceMs = 10;
// The colours are 0x00BBGGRR, as the dialog decodes them: 0x0000FF is pure red, 0x0064C8 an
// orange.
constexpr uint32_t kWarningColour = 0x0064C8;
constexpr uint32_t kSuccessColour = 0x008000;
constexpr uint32_t kFailureColour = 0x0000FF;
constexpr int kStoppedCode = -53;

QString EnrolText(unsigned id) { return LangText(1, kFingerSection, id); }

// Waits ms, in slices so that a stop is seen at once; false when stopped.
bool WaitOrStop(const std::atomic<int>& stop, int ms)
{
    // The last slice is cut to what is left: 25 ms sleeps 10, 10 and 5. With ms at 0 nothing
    // sleeps and the flag alone decides.
    for (int waited = 0; waited < ms && stop.load() == 0; waited += kStopSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kStopSliceMs, ms - waited)));
    return stop.load() == 0;
}

// The capture and merge of one finger; the final progress code (a negative code, 1 or 2, or the
// store's result).
int CaptureAndStore(IFingerprintDevice& device, const EnrolTarget& target, std::atomic<int>& stop,
                    const ProgressFn& progress, const StoreFn& store, int pollMs)
{
    // One image buffer serves all attempts; only the templates outlive a press.
    uint8_t image[kImageWidth * kImageHeight];
    uint8_t templates[kPresses][kTemplateSize] = {};
    progress(kPutFinger, kPresses);
    int taken = 0;
    // taken counts the presses that gave a template and is also the slot of the next one, so a
    // rejected press is overwritten by its successor.
    while (taken < kPresses) {
        if (stop.load() != 0)
            return kStoppedCode;
        int width = 0;
        int height = 0;
        int pressed = 0;
        if (device.CaptureFingerImage(image, &width, &height, &pressed) != 0)
            return kReaderFailed;
        if (!pressed) {
            // The result can be ignored here, since the loop head tests the stop flag again before
            // the reader is asked.
            WaitOrStop(stop, pollMs);
            continue;
        }
        const int made = device.CreateTemplate(image, width, height, templates[taken]);
        if (made == kReaderError)
            return kReaderFailed;
        if (made != 0) {
            // A poor image: the press is not counted and the reader is asked again.
            WaitOrStop(stop, pollMs);
            continue;
        }
        ++taken;
        // The finger must leave the reader before the next press counts; otherwise one resting
        // finger would fill all three templates. The third release is awaited too, before the
        // merge.
        progress(kLiftFinger, 0);
        for (;;) {
            if (device.IsFingerPress(&pressed) == kReaderError)
                return kReaderFailed;
            if (!pressed)
                break;
            if (!WaitOrStop(stop, pollMs))
                return kStoppedCode;
        }
        // Counts down what is still needed: 2 after the first press, 1 after the second, nothing
        // after the third.
        if (taken < kPresses)
            progress(kPutFinger, kPresses - taken);
    }
    uint8_t merged[kTemplateSize] = {};
    const int r = device.MergeTemplate(templates[0], templates[1], templates[2], merged);
    if (r == kReaderError)
        return kReaderFailed;
    if (r != 0)
        return kMergeFailed;
    const int stored = store(target, merged);
    // Results of 0 and above become kStored, because a store result of 1 passed on as it is would
    // read as kReaderFailed. Negative errors go through unchanged.
    return stored < 0 ? stored : kStored;
}

} // namespace

// ---- the reader ----

int Kr9100Device::Initialize() { return KR9100_Initialize(); }
int Kr9100Device::Uninitialize() { return KR9100_Uninitialize(); }
int Kr9100Device::CaptureFingerImage(uint8_t* image, int* width, int* height, int* pressed)
{
    return KR9100_CaptureFingerImage(image, width, height, pressed);
}
int Kr9100Device::CreateTemplate(const uint8_t* image, int width, int height, uint8_t* templ)
{
    return KR9100_CreateTemplate(image, width, height, templ);
}
int Kr9100Device::IsFingerPress(int* pressed) { return KR9100_IsFingerPress(pressed); }
int Kr9100Device::MergeTemplate(const uint8_t* t1, const uint8_t* t2, const uint8_t* t3, uint8_t* merged)
{
    return KR9100_MergeTemplate(t1, t2, t3, merged);
}

// ---- the workers ----

StoreFn ServiceStore(std::atomic<int>* stop)
{
    // The flag is captured as a pointer, so it must outlive the returned function.
    return [stop](const EnrolTarget& target, const uint8_t* templ) {
        CAcServer server(stop);
        return target.hasRow ? server.FingerprintUpdate(target.employeeId, target.finger, templ, target.name)
                             : server.FingerprintAdd(target.employeeId, target.finger, templ, target.name);
    };
}

void RunUsbEnrol(IFingerprintDevice& device, const EnrolTarget& target, std::atomic<int>& stop,
                 const ProgressFn& progress, const StoreFn& store, int pollMs)
{
    // A reader that did not initialize is not uninitialized; the failure is the one and only
    // progress.
    if (device.Initialize() != 0) {
        progress(kReaderFailed, 0);
        return;
    }
    const int result = CaptureAndStore(device, target, stop, progress, store, pollMs);
    // Each way out of the capture passes here, so the reader is released after a stop or an error
    // too, and before the final code lets the receiver start another capture.
    device.Uninitialize();
    progress(result, 0);
}

ControllerReadFn ServiceControllerRead()
{
    return [](const EnrolTarget& target, std::atomic<int>* stop) {
        return CAcServer(stop).FingerprintRead(target.employeeId, target.finger, target.name, target.hasRow ? 1 : 0);
    };
}

void RunControllerEnrol(const EnrolTarget& target, std::atomic<int>* stop, const ProgressFn& progress,
                        const ControllerReadFn& read)
{
    progress(kReadingAtController, 0);
    const int r = read(target, stop);
    progress(r < 0 ? r : kStored, 0);
}

// ---- status texts ----

Status StatusOf(int code, int number, const QString& name, bool lastRow)
{
    const QString failed = EnrolText(28) + QStringLiteral("    ");
    // A stop arrives here as well: -53 is shown with its error message in the failure colour.
    if (code < 0)
        return {failed + HarbixGetErrorMessage(code) + EnrolText(36), kFailureColour};
    switch (code) {
    case kStored:
        return {FormatText(EnrolText(33), {name}) + EnrolText(lastRow ? 35 : 34), kSuccessColour};
    case kReaderFailed:
        return {EnrolText(38) + EnrolText(36), kFailureColour};
    case kMergeFailed:
        return {failed + EnrolText(41) + EnrolText(36), kFailureColour};
    case kReadingAtController:
        return {FormatText(EnrolText(30), {name}), record_frame::kBlack};
    case kPutFinger:
        return {FormatText(EnrolText(39), {name, number}), record_frame::kBlack};
    case kLiftFinger:
        return {FormatText(EnrolText(40), {name}), record_frame::kBlack};
    default:
        return {};
    }
}

Status PromptStatus(bool hasRow)
{
    if (hasRow)
        return {EnrolText(31) + EnrolText(37), kWarningColour};
    return {EnrolText(37), record_frame::kBlack};
}

} // namespace fingerprint
