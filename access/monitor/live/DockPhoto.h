#pragma once

// The photo pane of the monitor sites: the employee of the latest (or clicked) access event, his
// photo scaled into the pane and six lines of details over it.

#include "access/shell/AcSitePane.h"
#include "ui/dock/DockPane.h"

#include <QImage>
#include <QStringList>

// What the pane shows of an employee.
struct PhotoEmployee {
    QStringList lines; // name, code, gender, department, job, telephone: label and value
    QString photo;     // the stored photo name (a bare file name of "Photos")
};

// Reads the employee: 1 found, 0 no such employee, or the database error.
int ReadPhotoEmployee(int employeeId, PhotoEmployee& employee);

class CDockPhoto : public CDockPane, public IAcSitePane {
    Q_OBJECT
public:
    CDockPhoto();

    // The employee whose EmployeeID is the decimal text; empty or -1 clears the pane. The
    // employee shown already (with his photo) is not read again.
    void ShowEmployee(const QString& idText);
    const QStringList& Lines() const { return m_lines; }
    const QImage& Photo() const { return m_photo; }
    int Reads() const { return m_reads; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_current;
    QStringList m_lines;
    QImage m_photo;
    int m_reads = 0;
};
