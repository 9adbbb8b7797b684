#pragma once

// The e-mail notification settings of the access plug-in: row 1 of table SMTPServer, whose
// server, port, account and password the attendance care settings share. The password is held in
// clear in the record only; it is stored protected and is never logged or shown.

#include <QString>
#include <QtGlobal>

struct CMailSettings {
    quint8 EnableEvent = 0;
    quint8 EnableAlarm = 0;
    QString Server;
    quint16 Port = 25;
    QString Account;
    QString Password;
    QString NotifyMail1;
    QString NotifyMail2;
    QString NotifyMail3;

    // Writes every field into row 1 (created when missing) and makes the record the plug-in's
    // copy. 0, or a database error; -3001 also when the password cannot be protected (nothing
    // is written then).
    int MailSettingsSave();

    bool operator==(const CMailSettings&) const = default;
};

// Reads row 1 into `settings` and the plug-in's copy. Without a row, and when the database cannot
// be opened or read, `settings` gets the copy (the last settings read or saved, at first the
// defaults). 0, or the error of the open or of the query.
int MailSettingsGet(CMailSettings& settings);
// The plug-in's copy, and back to the defaults (the plug-in's unload; tests).
CMailSettings MailSettingsCopy();
void ResetMailSettingsCopy();
