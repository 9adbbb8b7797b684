#pragma once

// The monitor options of the profile container "AcMonitorOption": which event and alarm types
// show, how sounds play and a retry count, and the dialog that edits them.

#include "ui/dialogs/DlgBase.h"

#include <cstdint>

class CUiProfile;
class CProperty;

struct MonitorOptions {
    uint32_t TypeMask = 0xFFFFFFFFu; // bit n: event type n; bit 16 + n: alarm type n
    int Retry = 3;
    int SoundDevice = 0; // 1 beep, 0 the sound files
    // The dialog's first choice (0 or 1). It is kept under a key of its own: "DebugMode" holds the
    // id of the floor map to reopen.
    int DebugChoice = 0;
};

// Reads the options (absent keys keep the defaults); writes them, creating the container.
void LoadMonitorOptions(CUiProfile* profile, MonitorOptions& options);
void SaveMonitorOptions(CUiProfile* profile, const MonitorOptions& options);

// What the dialog edits: the event types 0..5 and alarm types 0..1.
struct MonitorOptionChoices {
    int debugChoice = 0;
    int retry = 3;
    int soundDevice = 0;
    bool events[6] = {};
    bool alarms[2] = {};
};
inline constexpr int kRetryMin = 1;
inline constexpr int kRetryMax = 200;

MonitorOptionChoices ChoicesOf(const MonitorOptions& options);
// The options after OK: bits 0..5 and 16..17 from the choices, every other bit of the mask as it
// was; the retry clamped to 1..200.
MonitorOptions ApplyChoices(const MonitorOptions& options, const MonitorOptionChoices& choices);

// The options dialog of the map and video monitors; on OK the pane's options take the choices.
class CAcDlgMonitorOption : public CDlgBase {
    Q_OBJECT
public:
    CAcDlgMonitorOption(MonitorOptions& options, QWidget* parent = nullptr);

    MonitorOptionChoices Choices() const;
    void SetChoices(const MonitorOptionChoices& choices);
    void accept() override;

private:
    MonitorOptions& m_options;
    CPropList* m_list = nullptr;
    CProperty* m_debug = nullptr;
    CProperty* m_retry = nullptr;
    CProperty* m_sound = nullptr;
    CProperty* m_events[6] = {};
    CProperty* m_alarms[2] = {};
};
// The video monitor's twin of the same dialog.
using CAcDlgMonitorOption1 = CAcDlgMonitorOption;
