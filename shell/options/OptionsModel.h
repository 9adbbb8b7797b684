#pragma once

#include "shell/upload/UploadSchedule.h"

#include <QString>
#include <array>
#include <cstdint>

// The program-wide settings that the options dialog edits.
struct OptionsValues {
    UploadSchedule schedule;
    std::array<QString, 4> extraFieldNames;
    uint32_t serviceAddress = 0; // IPv4, first octet in the lowest byte; 0 when none is chosen
    uint16_t servicePort = 0;
    int cardFormat = 0;          // 0 number, 1 facility code and number
    bool operator==(const OptionsValues&) const = default;
};

// The rows of the dialog (their ids are the bits of the change mask) and the rules that follow
// from them: which rows differ from the values they started with, which schedule rows show.
class OptionsModel {
public:
    enum Row {
        ExtraField0 = 4, // 4..7
        ServiceInterface = 9,
        ServicePort = 10,
        CardFormat = 11,
        UploadType = 20,
        UploadInterval = 21,
        UploadDay = 22,
        UploadDayOfWeek = 23,
        UploadTime = 24,
    };
    // Change-mask groups.
    static constexpr uint32_t kProfileRows = 0x1F00800;  // rows 11 and 20..24
    static constexpr uint32_t kExtraFieldRows = 0xF0;    // rows 4..7
    static constexpr uint32_t kServiceRows = 0x600;      // rows 9 and 10
    static constexpr uint32_t kScheduleRows = 0x1F00000; // rows 20..24
    static constexpr uint32_t kSiteRebuildRows = 0xFFFF0; // rows that the open employee site shows

    explicit OptionsModel(const OptionsValues& initial) : m_initial(initial), m_current(initial) {}

    const OptionsValues& Initial() const { return m_initial; }
    const OptionsValues& Current() const { return m_current; }
    OptionsValues& Edit() { return m_current; }
    // Bit n set while row n differs from the value it started with.
    uint32_t ChangeMask() const;
    // Whether a schedule row shows for the chosen type; every other row always shows.
    static bool RowVisible(int row, int uploadType);

private:
    OptionsValues m_initial;
    OptionsValues m_current;
};

// What OK changes outside the dialog. The program's own effects write the profile, the database
// and restart the services; tests record them.
class OptionsEffects {
public:
    virtual ~OptionsEffects() = default;
    // The seven "Options" keys and the card-number format in force.
    virtual void StoreProfile(const UploadSchedule& schedule, int cardFormat) = 0;
    // The extra-field names whose bit is set in changedMask (bit n for field n), stopping at the
    // first failure; 0 or a database error code (its text in error).
    virtual int StoreExtraFieldNames(const std::array<QString, 4>& names, uint32_t changedMask, QString& error) = 0;
    virtual void ShowError(const QString& text) = 0;
    virtual void StoreServiceParams(uint32_t address, uint16_t port) = 0;
    // Stop the anti-passback service, have the controllers told the address, start it again.
    virtual void RestartAntiPassback() = 0;
    virtual void RestartUpload() = 0;
};

// OK: stores what changed and restarts the services the change concerns.
void ApplyOptions(const OptionsModel& model, OptionsEffects& effects);
