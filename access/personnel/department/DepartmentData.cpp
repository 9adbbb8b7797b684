/*
 * Describes the department name as a one-row field table, compared without regard to letter case,
 * and plans a save by laying the page's name over the stored record.
 */
#include "access/personnel/department/DepartmentData.h"

namespace department {

using record_frame::FieldCompare;
using record_frame::SaveKind;

const record_frame::FieldTable<CDepartmentData>& Fields()
{
    static const record_frame::FieldTable<CDepartmentData> fields({
        {kNameProperty, FieldCompare::NoCase,
         [](const CDepartmentData& d) { return QVariant(d.DepartmentName); },
         [](CDepartmentData& d, const QVariant& v) { d.DepartmentName = v.toString(); }},
    });
    return fields;
}

SaveKind SavePlan(const CDepartmentData& stored, const QString& pageName, uint32_t modified, int selectedCount)
{
    CDepartmentData page = stored;
    page.DepartmentName = pageName;
    const CDepartmentData written = Fields().recordToWrite(stored, page, modified);
    // An id of -1 marks a department not yet stored, which lets planSave tell an add from a
    // rename.
    return record_frame::planSave(Fields(), stored, written, selectedCount, stored.DepartmentID == -1);
}

} // namespace department
