#pragma once

#include "core/HarbixApi.h"

#include <QString>

class CDataBase;

inline constexpr int kErrIdRangeFull = -3501;

// A free key of `keyColumn` in `table` within lowest..highest (inclusive) for a row about to be
// inserted; nothing is inserted. The empty table gives the lowest id; otherwise the id after the
// highest one in use while that lies in the range (lower gaps stay unused); once the top is
// reached, the lowest id when it is free, else the first gap. Runs on the caller's open database,
// replacing its current result. 0 with the id set, the first query's error code, or -3501 when
// the range is full. Table and column are names chosen by the code ("[User]" style brackets allowed).
HARBIX_API int GetID(int& id, CDataBase* db, const QString& table, const QString& keyColumn, int lowest, int highest);
