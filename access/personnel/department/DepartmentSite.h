/*
 * Fits departments into the generic record pane and property page. The pane lists, creates and
 * deletes records, while the page shows the selection and writes it. They hold no pointer to each
 * other: each keeps its own copy of the flags, so both must be built with the same ones to talk to
 * the same service flavour. An id of -1 marks a department that is not stored yet.
 */
#pragma once

// The department site's list pane and page: the flat list of departments under one root, and
// the page that names a new department or renames the selected one. Both plug-ins carry them;
// the flags say where the attendance build differs.

#include "access/personnel/department/DepartmentData.h"
#include "access/personnel/frame/PropertyPage.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/service/DataService.h"

class CNameProperty;

struct DepartmentSiteFlags {
    // A site built without flags works as the access build.
    ServiceFlavour flavour = ServiceFlavour::Access;
};

class CAcDockDepartmentPane : public RecordPane<CDepartmentData> {
public:
    static constexpr int kDepartmentImage = 15;
    static constexpr unsigned kHelpTopic = 1181;
    static constexpr unsigned kMenuSection = 0xD0001779;
    static constexpr unsigned kLogRemoved = 46;

    explicit CAcDockDepartmentPane(DepartmentSiteFlags flags = {});

    QString ItemText(const CDepartmentData& d) const override { return d.DepartmentName; }
    bool IsNew(const CDepartmentData& d) const override { return d.DepartmentID == -1; }
    // Departments not yet stored share the key -1, so the key tells apart only stored ones.
    qint64 RowKey(const CDepartmentData& d) const override { return d.DepartmentID; }
    CDepartmentData NewRecord(const QString& name) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CDepartmentData& d) override;

    const DepartmentSiteFlags& Flags() const { return m_flags; }

private:
    DepartmentSiteFlags m_flags;
};

class CAcDockDepartmentProp : public PropertyPage<CDepartmentData> {
public:
    static constexpr unsigned kHelpTopic = 1182;
    static constexpr unsigned kNameHelpTopic = 1183;
    static constexpr unsigned kLogAdded = 44;
    static constexpr unsigned kLogChanged = 45;

    explicit CAcDockDepartmentProp(DepartmentSiteFlags flags = {});

    void ShowRecords(const CDepartmentData& shown, uint32_t mixed, int count) override;
    CDepartmentData PageValues() const override;
    bool CheckBeforeSave(const CDepartmentData& values) override;
    int WriteRecord(std::atomic<int>* stop, CDepartmentData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;

    CProperty* GroupRow() const { return m_group; }
    CNameProperty* NameRow() const { return m_name; }

private:
    DepartmentSiteFlags m_flags;
    // Both rows are null until the first ShowRecords, so callers of GroupRow and NameRow must
    // allow for that.
    CProperty* m_group = nullptr;
    CNameProperty* m_name = nullptr;
};
