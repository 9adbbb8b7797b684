#pragma once

// The employee page's rules that need no widget: the card text a row holds and the card it
// names, the PIN, the validity question, the photo-changed rule, and the record an identity-card
// reader fills (344 bytes of UTF-16LE fields at fixed places).

#include "access/service/AccessRecords.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace employee_page {

// Property ids (and bits of the modified mask).
namespace Prop {
constexpr int Name = 0, Code = 1, Department = 2, Gender = 3, Birthday = 4, Job = 5, Education = 6, Telephone = 7,
              Address = 8, Remark = 9, Card = 10, Pin = 11, Group = 12, Flag0 = 13, Flag1 = 14, Flag2 = 15,
              ValidNum = 16, Flag3 = 17, ValidDate = 18, Photo = 19, Ext1 = 20, Ext4 = 23, Flag4 = 29;
} // namespace Prop

constexpr int kPinLength = 6;
constexpr int kNoSecondCardWithoutFirst = 68;   // text of the page's section

// The card row's text after an edit: trimmed, its leading digits without leading zeros (a lone
// 0 stays). Empty stays empty. The number is kept as typed, even when it names no card.
QString NormalizedCardText(const QString& text);
// The card a row's plain decimal text names: empty is no card (-1). Under the format that takes
// typed digits as facility and number (1) the eight digits FFFNNNNN are facility and number; a number part above 65535 is refused
// (-2901). A number that is no card (0, beyond the last card) is refused too (-2902): it is
// never made into another card.
int CardOfRowText(const QString& text, int cardFormat, qint64& card);

// A PIN is empty or six characters.
inline bool PinAccepted(const QString& pin) { return pin.isEmpty() || pin.size() == kPinLength; }

// Whether the validity date asks before it is saved: it lies before the current hour (now with
// the minutes and seconds of the date).
bool ValidityAsks(const QDateTime& validDate, const QDateTime& now);

// A second card (NFC) needs a first one.
inline bool SecondCardWithoutFirst(qint64 card, qint64 secondCard) { return card < 0 && secondCard >= 0; }

// Whether the photo counts as changed: the chosen path differs from the stored one (ignoring
// case), or the record is new.
bool PhotoChanged(const QString& path, const QString& storedPath, bool newRecord);

// The fields an identity-card reader gives. Each text ends at its slot (or at its first NUL).
struct IdCardRecord {
    static constexpr int kSize = 344;
    QString name;
    QString code;
    QString address;
    QDate birthday;     // invalid when the eight digits are not a date
    int gender = 0;     // 0 for the code "1", else 1
};

// Decodes a record of kSize bytes; false for a record of another size.
bool DecodeIdCardRecord(const QByteArray& bytes, IdCardRecord& record);

} // namespace employee_page
