/*
 * Moves the monitor options between the profile, the options struct and the dialog. Loading and
 * saving copy four keys of one container. ChoicesOf unpacks the type mask into a flag per dialog
 * row and ApplyChoices packs the flags back. The dialog fills its rows from the options it is
 * given and holds edits in the rows until OK merges them into those same options. Writing them to
 * the profile is a separate step for the caller.
 */
#include "access/monitor/live/MonitorOptions.h"

#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/propgrid/PropList.h"

#include <QPushButton>
#include <algorithm>

namespace {

const QString kContainer = QStringLiteral("AcMonitorOption");
constexpr unsigned kOptionsTexts = 0xD000001C;
constexpr unsigned kOptionsEventTexts = 0xD0000018;
constexpr unsigned kOptionsAlarmTexts = 0xD0000019;
constexpr int kEventRows = 6;
constexpr int kAlarmRows = 2;
// Alarm type n sits at bit 16 + n, so alarm type 1 is 0x20000.
constexpr uint32_t kAlarmBit = 16;

// Event rows take 10..15 and alarm rows 20..21, so no two editable rows share a number.
enum RowData : uint32_t { kDebugRow = 1, kRetryRow, kSoundRow, kEventRow0 = 10, kAlarmRow0 = 20 };

// Each option pairs a translated text with a number. The row has no selection until Select is
// called, and sorting is off so that options stay in the order passed.
CProperty* Choice(const QString& name, uint32_t data, std::initializer_list<std::pair<QString, uint32_t>> options)
{
    auto* row = new CProperty(name, PropVariant::Bstr(QString()), QString(), data);
    for (const auto& [text, value] : options)
        row->AddOption(text, value);
    row->AllowEdit(false);
    row->SetSortList(false);
    return row;
}

// Sets the shown text and the option number together, since Choices() reads back the number. The
// value must be one that the row was built with.
void Select(CProperty* row, uint32_t value)
{
    row->SetValue(PropVariant::Bstr(row->GetOptionByData(value)));
    row->SetCurOptionItemData(value);
}

} // namespace

// Without a profile or container the options stay as the caller passed them. A key that cannot be
// read likewise leaves its field alone, so defaults hold just for a freshly made struct.
void LoadMonitorOptions(CUiProfile* profile, MonitorOptions& options)
{
    if (!profile || profile->FindContainer(kContainer, 0) <= 0)
        return;
    int value = 0;
    // The mask travels through a signed int; the cast turns -1 back into 0xFFFFFFFF.
    if (profile->GetProperty(QStringLiteral("TypeMask"), value) > 0)
        options.TypeMask = uint32_t(value);
    if (profile->GetProperty(QStringLiteral("Retry"), value) > 0)
        options.Retry = value;
    if (profile->GetProperty(QStringLiteral("SoundDevice"), value) > 0)
        options.SoundDevice = value;
    if (profile->GetProperty(QStringLiteral("DebugChoice"), value) > 0)
        options.DebugChoice = value;
}

void SaveMonitorOptions(CUiProfile* profile, const MonitorOptions& options)
{
    if (!profile || profile->FindContainer(kContainer, 1) <= 0)
        return;
    profile->SetProperty(QStringLiteral("TypeMask"), unsigned(options.TypeMask));
    profile->SetProperty(QStringLiteral("Retry"), options.Retry);
    profile->SetProperty(QStringLiteral("SoundDevice"), options.SoundDevice);
    profile->SetProperty(QStringLiteral("DebugChoice"), options.DebugChoice);
}

MonitorOptionChoices ChoicesOf(const MonitorOptions& o)
{
    MonitorOptionChoices c;
    c.debugChoice = o.DebugChoice != 0 ? 1 : 0;
    // A stored retry outside the range is brought to its nearest end for the dialog: 0 becomes 1,
    // 500 becomes 200.
    c.retry = std::clamp(o.Retry, kRetryMin, kRetryMax);
    c.soundDevice = o.SoundDevice != 0 ? 1 : 0;
    // A mask of 0x00020005 gives events 0 and 2 here and alarm 1 in the loop below.
    for (int n = 0; n < kEventRows; ++n)
        c.events[n] = (o.TypeMask >> n & 1u) != 0;
    for (int n = 0; n < kAlarmRows; ++n)
        c.alarms[n] = (o.TypeMask >> (kAlarmBit + n) & 1u) != 0;
    return c;
}

MonitorOptions ApplyChoices(const MonitorOptions& options, const MonitorOptionChoices& c)
{
    // Starting from a copy keeps bits 6..15 and 18..31, which have no row in the dialog.
    MonitorOptions o = options;
    o.DebugChoice = c.debugChoice != 0 ? 1 : 0;
    o.Retry = std::clamp(c.retry, kRetryMin, kRetryMax);
    o.SoundDevice = c.soundDevice != 0 ? 1 : 0;
    // From 0xFFFFFFFF, switching off event 2 and alarm 0 leaves 0xFFFEFFFB.
    const auto set = [&o](uint32_t bit, bool on) { o.TypeMask = on ? o.TypeMask | 1u << bit : o.TypeMask & ~(1u << bit); };
    for (int n = 0; n < kEventRows; ++n)
        set(uint32_t(n), c.events[n]);
    for (int n = 0; n < kAlarmRows; ++n)
        set(kAlarmBit + uint32_t(n), c.alarms[n]);
    return o;
}

// The dialog keeps a reference to the caller's options, so they must outlive it.
CAcDlgMonitorOption::CAcDlgMonitorOption(MonitorOptions& options, QWidget* parent) : CDlgBase(parent), m_options(options)
{
    setWindowTitle(LangText(1, kOptionsTexts, 0));
    QPushButton* ok = nullptr;
    m_list = BuildPropListFrame(this, QSize(DluX(220), DluY(190)), DluY(160), ok);
    const QString on = LangText(1, kOptionsTexts, 9);
    const QString off = LangText(1, kOptionsTexts, 10);

    auto* general = new CProperty(LangText(1, kOptionsTexts, 1), 100, false);
    m_debug = Choice(LangText(1, kOptionsTexts, 2), kDebugRow, {{LangText(1, kOptionsTexts, 3), 0}, {LangText(1, kOptionsTexts, 4), 1}});
    m_retry = new CProperty(LangText(1, kOptionsTexts, 5), PropVariant::UInt(3), QString(), kRetryRow);
    m_retry->EnableSpinControl(true, kRetryMin, kRetryMax);
    // With sorting off, the beep (1) is listed before the sound files (0).
    m_sound = Choice(LangText(1, kOptionsTexts, 6), kSoundRow, {{LangText(1, kOptionsTexts, 7), 1}, {LangText(1, kOptionsTexts, 8), 0}});
    general->AddSubItem(m_debug);
    general->AddSubItem(m_retry);
    general->AddSubItem(m_sound);

    auto* events = new CProperty(LangText(1, kOptionsTexts, 11), 101, false);
    for (int n = 0; n < kEventRows; ++n) {
        m_events[n] = Choice(LangText(1, kOptionsEventTexts, unsigned(10 + n)), kEventRow0 + uint32_t(n), {{on, 1}, {off, 0}});
        events->AddSubItem(m_events[n]);
    }
    auto* alarms = new CProperty(LangText(1, kOptionsTexts, 12), 102, false);
    for (int n = 0; n < kAlarmRows; ++n) {
        m_alarms[n] = Choice(LangText(1, kOptionsAlarmTexts, unsigned(10 + n)), kAlarmRow0 + uint32_t(n), {{on, 1}, {off, 0}});
        alarms->AddSubItem(m_alarms[n]);
    }
    m_list->AddProperty(general);
    m_list->AddProperty(events);
    m_list->AddProperty(alarms);
    // Must follow the creation of all rows, because SetChoices goes through each row pointer.
    SetChoices(ChoicesOf(options));
    ApplyLanguageFont();
}

// Reads option numbers, not texts, so the result does not depend on the language.
MonitorOptionChoices CAcDlgMonitorOption::Choices() const
{
    MonitorOptionChoices c;
    c.debugChoice = int(m_debug->GetCurOptionItemData());
    c.retry = int(m_retry->GetValue().ToInt64());
    c.soundDevice = int(m_sound->GetCurOptionItemData());
    for (int n = 0; n < kEventRows; ++n)
        c.events[n] = m_events[n]->GetCurOptionItemData() != 0;
    for (int n = 0; n < kAlarmRows; ++n)
        c.alarms[n] = m_alarms[n]->GetCurOptionItemData() != 0;
    return c;
}

void CAcDlgMonitorOption::SetChoices(const MonitorOptionChoices& c)
{
    Select(m_debug, uint32_t(c.debugChoice));
    // The cast needs a retry that is not negative; ChoicesOf delivers 1..200.
    m_retry->SetValue(PropVariant::UInt(uint32_t(c.retry)));
    Select(m_sound, uint32_t(c.soundDevice));
    for (int n = 0; n < kEventRows; ++n)
        Select(m_events[n], c.events[n] ? 1 : 0);
    for (int n = 0; n < kAlarmRows; ++n)
        Select(m_alarms[n], c.alarms[n] ? 1 : 0);
    m_list->update();
}

void CAcDlgMonitorOption::accept()
{
    // Runs on OK; a cancelled dialog leaves the options untouched.
    m_options = ApplyChoices(m_options, Choices());
    // exec() returns this code, and the pane compares it with IDOK before saving.
    done(IDOK);
}

#include "moc_MonitorOptions.cpp"
