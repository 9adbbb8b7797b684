#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The captions of the four employee extra fields, table EmpExtInfo (ExtID 0..3).

// Fills names with the stored captions over the defaults (rows with another id, NULL or blank
// names are passed over); 0 or a database error code.
int ReadExtraFieldNames(std::array<QString, 4>& names);
// Stores the names whose bit is set in changedMask (bit n for field n); stops at the first
// failure: 0 or a database error code.
int WriteExtraFieldNames(const std::array<QString, 4>& names, uint32_t changedMask);
