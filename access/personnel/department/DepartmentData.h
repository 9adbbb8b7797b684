#pragma once

// A department as the pane and the page hold it, and the page's save rule for it.

#include "access/personnel/frame/FieldTable.h"
#include "access/personnel/frame/RecordWalks.h"

#include <QString>

#include <cstdint>

struct CDepartmentData {
    uint32_t flags = 0;          // why the service refused it: 1 empty name, 2 name taken
    int DepartmentID = -1;       // -1 until its first save
    QString DepartmentName;
};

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
