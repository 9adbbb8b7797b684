#pragma once

// Card numbers as tables store them, and what card operations share: a 40-bit number is kept
// as CardLow (its low 32 bits) and CardHigh (the bits above), both written as signed 32-bit
// numbers.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class CDataBase;

constexpr qint64 kNoCardNumber = -1;
constexpr quint64 kLargestCardNumber = 0xFF'FFFF'FFFEull; // all 40 bits set means "no card"

inline qint32 CardLowWord(qint64 number) { return qint32(quint32(quint64(number) & 0xFFFFFFFF)); }
inline qint32 CardHighWord(qint64 number) { return qint32(quint32(quint64(number) >> 32)); }
inline qint64 CardFromWords(quint32 high, quint32 low) { return qint64(quint64(high) << 32 | low); }

// The number of two columns of the current row (both read as unsigned 32-bit); -1 when either is
// null.
qint64 CardFromRow(CDataBase& db, const QString& highColumn, const QString& lowColumn);

// AddNum of the next inserted Card row: one counter for every card insert of the plug-in, 0 for
// the first card after it loads.
int TakeCardAddNum();

// A card number as the settings show it: "%03 %05" facility code (the bits above 16) and number
// (the low 16 bits) when `cardFormat` is set, else the whole number in decimal.
QString CardDisplayText(quint64 card, int cardFormat);

// The name of the employee that a card added without owner receives: the number, two
// underscores and the time of adding as yyyyMMddhhmmss.
QString AutoOwnerName(quint64 card, const QDateTime& addedAt);
