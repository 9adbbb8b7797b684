/*
 * Compares the edited options with the initial ones and carries out what the differences require.
 * ChangeMask gives each option row one bit, and ApplyOptions tests groups of these bits to choose
 * which values to store and which services to restart. Values are stored before the service that
 * they concern is restarted.
 */
#include "shell/options/OptionsModel.h"

#include "core/Language.h"

// The comparison is by value, so an option changed and then set back leaves its bit clear.
uint32_t OptionsModel::ChangeMask() const
{
    const OptionsValues& a = m_initial;
    const OptionsValues& b = m_current;
    uint32_t mask = 0;
    const auto mark = [&mask](int row, bool differs) {
        if (differs)
            mask |= 1u << row;
    };
    for (int n = 0; n < 4; ++n)
        mark(ExtraField0 + n, a.extraFieldNames[n] != b.extraFieldNames[n]);
    mark(ServiceInterface, a.serviceAddress != b.serviceAddress);
    mark(ServicePort, a.servicePort != b.servicePort);
    mark(CardFormat, a.cardFormat != b.cardFormat);
    mark(UploadType, a.schedule.type != b.schedule.type);
    mark(UploadInterval, a.schedule.interval != b.schedule.interval);
    mark(UploadDay, a.schedule.day != b.schedule.day);
    mark(UploadDayOfWeek, a.schedule.dayOfWeek != b.schedule.dayOfWeek);
    // Hour and minute share one row and therefore one bit.
    mark(UploadTime, a.schedule.hour != b.schedule.hour || a.schedule.minute != b.schedule.minute);
    return mask;
}

// Monthly, for example, shows the day and the time but hides the interval and the weekday.
bool OptionsModel::RowVisible(int row, int type)
{
    switch (row) {
    case UploadInterval: return type == UploadSchedule::EveryInterval;
    case UploadDay: return type == UploadSchedule::Monthly;
    case UploadDayOfWeek: return type == UploadSchedule::Weekly;
    case UploadTime: return type >= UploadSchedule::Daily && type <= UploadSchedule::Monthly;
    default: return true;
    }
}

void ApplyOptions(const OptionsModel& model, OptionsEffects& effects)
{
    const uint32_t mask = model.ChangeMask();
    const OptionsValues& v = model.Current();
    // The schedule and the card format are stored together.
    if (mask & OptionsModel::kProfileRows)
        effects.StoreProfile(v.schedule, v.cardFormat);
    if (mask & OptionsModel::kExtraFieldRows) {
        QString error;
        // The shift relies on ExtraField0 being 4: a change to the third name sets bit 6, and 0x40
        // >> 4 = 4 is bit 2, its index.
        if (effects.StoreExtraFieldNames(v.extraFieldNames, (mask & OptionsModel::kExtraFieldRows) >> 4, error) < 0)
            effects.ShowError(LangText(1, 16, 10) + error);
    }
    if (mask & OptionsModel::kServiceRows) {
        effects.StoreServiceParams(v.serviceAddress, v.servicePort);
        // Without a chosen interface the running service is left as it is.
        if (v.serviceAddress != 0)
            effects.RestartAntiPassback();
    }
    if (mask & OptionsModel::kScheduleRows)
        effects.RestartUpload();
}
