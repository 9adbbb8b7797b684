#pragma once

// What a save of the controller page changes in one stored controller: the page's fields as a
// table (mixed marks, the record to write) and the change mask that tells the data service
// what to send again or rebuild.

#include "access/personnel/frame/FieldTable.h"
#include "controller/ControllerData.h"

#include <cstdint>

// The controller page's fields by row id; bits of Interlock, Passback and AtReader are rows of
// their own, so that a record to write takes only the bits of the rows the operator changed.
const record_frame::FieldTable<CControllerData, uint64_t>& CtrlFields();

// Clears save.ChangeMask, then sets a change bit for every kind of field whose row is marked in
// the modified mask (bit n for row n; low and high words) and whose value differs between the
// stored and the saved record. UseType is compared only under the fingerprint-controller page's
// row (bit 44). Returns 1 when any bit is set, else 0. Reads stored; writes only save.ChangeMask.
int CompareControllerData(const CControllerData& stored, CControllerData& save, uint32_t modifiedLow,
                          uint32_t modifiedHigh);

inline int CompareControllerData(const CControllerData& stored, CControllerData& save, uint64_t modified)
{
    return CompareControllerData(stored, save, uint32_t(modified), uint32_t(modified >> 32));
}
