#pragma once

// The query forms of the access plug-in, one per query site, on the shared query pane.

#include "access/query/EventQuery.h"
#include "access/query/PassQueries.h"
#include "access/query/panes/QueryPane.h"
#include "access/service/DataService.h"

// Events, over the stored records or the real-time records of the live monitor.
class CAcDockQueryEvent : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kDepartment = 1, kName = 2, kReader = 3, kFrom = 5, kTo = 6, kCode = 12, kType = 13, kDoor = 22 };
    explicit CAcDockQueryEvent(bool realTime = false) : m_realTime(realTime) {}
    const EventQueryFilter& Filter() const { return m_filter; }

protected:
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    bool m_realTime;
    EventQueryFilter m_filter;
};

class CAcDockQueryRTEvent : public CAcDockQueryEvent {
public:
    CAcDockQueryRTEvent() : CAcDockQueryEvent(true) {}
};

// Alarms, over the stored or the real-time records.
class CAcDockQueryAlarm : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kController = 1, kType = 2, kFrom = 3, kTo = 4 };
    explicit CAcDockQueryAlarm(bool realTime = false) : m_realTime(realTime) {}

protected:
    bool HasFuzzy() const override { return false; }
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    bool m_realTime;
    AlarmQueryFilter m_filter;
};

class CAcDockQueryRTAlarm : public CAcDockQueryAlarm {
public:
    CAcDockQueryRTAlarm() : CAcDockQueryAlarm(true) {}
};

class CAcDockQueryCard : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kCard = 1, kName = 2, kState = 3 };

protected:
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    CardQueryFilter m_filter;
    int m_refused = 0;
};

class CAcDockQueryCtrl : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kName = 1, kType = 2, kLink = 3, kDoors = 4 };

protected:
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    ControllerQueryFilter m_filter;
};

class CAcDockQueryDoor : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kDoorName = 1, kCtrlName = 2, kLink = 3 };

protected:
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    DoorQueryFilter m_filter;
};

// A form whose result lists employees: the four extra fields carry their stored names.
class CAcDockQueryEmployeeListing : public CAcDockQueryPane {
protected:
    QStringList ExtraFieldNames() override;

private:
    QStringList m_extraNames;
};

// The access build picks the access group with the group picker; the attendance build offers
// the groups in a list.
class CAcDockQueryEmployee : public CAcDockQueryEmployeeListing {
public:
    enum RowId : uint32_t {
        kName = 1, kCard = 2, kStatus = 3, kGender = 5, kAgeFrom = 6, kAgeTo = 7, kCode = 11, kGroup = 12,
        kDepartment = 13, kExtra = 20
    };
    explicit CAcDockQueryEmployee(ServiceFlavour flavour = ServiceFlavour::Access) : m_flavour(flavour) {}
    int OnPropertyModified(int controlId, CProperty* row) override;

protected:
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    ServiceFlavour m_flavour;
    EmployeeQueryFilter m_filter;
    int m_refused = 0;
};

class CAcDockQueryLog : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kOperator = 1, kFrom = 3, kTo = 4 };

protected:
    bool HasFuzzy() const override { return false; }
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    LogQueryFilter m_filter;
};

// The doors that employees found by name or code may pass.
class CAcDockQueryEmpPassDoor : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kName = 1, kCode = 2 };

protected:
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    EmployeePassQueryFilter m_filter;
};

// The employees that may pass a door.
class CAcDockQueryDoorPassEmp : public CAcDockQueryEmployeeListing {
public:
    enum RowId : uint32_t { kDoor = 1 };

protected:
    QueryColumns& Columns() override;
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    qint64 m_doorId = 0;
};

// The names of the four extra employee fields: the default names, then the stored ones. A failed
// read is shown and leaves the defaults.
QStringList ReadExtraFieldNames(const std::function<void(const QString&)>& showError);

// The query form of a class name, or nullptr for other names.
std::unique_ptr<CDockPane> MakeAcQueryPane(const QString& className);
