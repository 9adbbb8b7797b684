#pragma once

// The department record's fields as the page edits them, and the page's save rule.

#include "access/personnel/frame/FieldTable.h"
#include "access/service/AccessRecords.h"

#include <QString>

#include <cstdint>

namespace department {

constexpr unsigned kPaneSection = 0xD000000F;
constexpr unsigned kPageSection = 0xD0000010;
constexpr int kNameProperty = 1;
constexpr int kNameMaxLength = 30;

const record_frame::FieldTable<CDepartmentData>& Fields();

// What the save does with one selected department: a single new one is added; another is
// renamed only when the name was edited and differs from its own in more than letter case.
record_frame::SaveKind SavePlan(const CDepartmentData& stored, const QString& pageName, uint32_t modified,
                                int selectedCount);

} // namespace department
