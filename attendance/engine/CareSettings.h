#pragma once

#include "attendance/engine/AtTime.h"

#include <QString>
#include <cstdint>

// The employee-care settings: kept in row 1 of SMTPServer beside the access side's mail settings,
// sharing its server account. The password is stored protected and never shown or logged.
struct CCareSettings {
    uint8_t EnableCare = 0;
    ClockTime ArriveTime = MakeClock(9, 0);
    QString Server;
    uint16_t Port = 25;
    QString Account;
    QString Password;
    QString CareMail1;
    QString CareMail2;
    QString CareMail3;

    bool operator==(const CCareSettings&) const = default;
};

// Reads the settings from the database on every call; the process-wide copy (the last settings
// read or saved, at first the defaults) stands in when there is no row or the database cannot be
// opened or read. 0, or the error of the open or of the query (the record then holds the copy).
int CareSettingsGet(CCareSettings& settings);
// Writes the settings into row 1 (a missing row is not created) and refreshes the copy. 0, or a
// database error; -3001 also when the password cannot be protected (nothing is written then).
int CareSettingsSave(CCareSettings& settings);
// Back to the defaults (the plug-in's unload; tests).
void ResetCareSettingsCopy();
