#pragma once

// The records a download sends, built from database rows: schedule tables, output links, reader
// and group records, and card holders.

#include "protocol/include/Pellogen.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <string>

class CDataBase;
class ProgressReport;

// The 84 bytes of a week table from the current row's W0Seg1..W6Seg3 (each column little-endian:
// start hour, start minute, end hour, end minute).
std::array<uint8_t, PELLOGEN_WEEK_BYTES> WeekTableOf(CDataBase& row);
// The 64 bytes of a holiday table from Date1..Date16 (month, day pairs, the low half first); a pair
// that is no date goes as an unused entry (FF FF).
std::array<uint8_t, PELLOGEN_HOLIDAY_BYTES> HolidayTableOf(CDataBase& row);

// One output's link: mode and delay, and the 4-bit input fields in the controller's order.
struct OutputLink {
    InOutLinkMode mode{};
    InOutLinkInputs inputs{};
};
OutputLink OutputLinkOf(quint32 outInMode, int modeShift, quint8 delay, quint32 outIn);

// The reader record of the current Reader row; the urgency code text lives in `urgency`.
ReaderParam ReaderParamOf(CDataBase& row, std::u16string& urgency);

// Reader protocol: (custom format fields or none, protocol number).
struct ReaderProtocolSetting {
    bool custom = false;
    int fields[5] = {};
    int protocol = 0;
};
ReaderProtocolSetting ReaderProtocolOf(quint32 readerProtocol);

// A card holder as the downloads send him.
struct CardHolder {
    int employeeId = 0;
    QString name;
    int group = 0;
    int flag = 0;
    int validNum = 0;
    QDateTime validDate;
    QString pin;                  // clear
    bool hasCard = false;
    uint32_t cardLow = 0, cardHigh = 0;
    int lift[3] = {-1, -1, -1};
    QString templates[3];         // stored hex texts; empty when not enrolled
    int mark = 0;
};
// Reads a holder from the current row of the holder query (HolderColumns()).
CardHolder CardHolderOf(CDataBase& row);
// The select list and joins of the holder query: Employee e, Card c, Lift l (for the controller
// bound to the first parameter), Fingerprint f.
QString HolderSelect();

// Sends a holder: the card record (PIN-only when he has no card; -1, -1 as the number when
// `remove`), then on a fingerprint controller each finger whose template decodes; a finger is
// deleted when `remove`, or when it is not enrolled and `deleteMissingFingers`. Stops at the
// first failure. A validity end the controllers cannot hold goes as the nearest one they hold;
// when the card expires there, `report` names the holder (2007).
int SendCardHolder(CtrlHandle handle, const CardHolder& holder, int replace, bool fingerprintController, bool remove,
                   bool deleteMissingFingers, ProgressReport* report);

bool IsFingerprintController(quint32 type);
bool HolderHasTemplate(const CardHolder& holder);
