#pragma once

// The fingerprint site's pane: one page of the present employees with, for each of their three
// fingers, whether a template is stored; the enrolment with the USB reader or at the enrolment
// controller (CAcDlgReadFinger) and the delete of an employee's templates. A paged list-control
// pane of the record frame, without a page.

#include "access/personnel/fingerprint/FingerprintEnrol.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"

#include <memory>

class CAcDlgReadFinger;

// A listed employee with his running number over all pages.
struct FingerprintRow : CEmployeeData {
    int Number = 0;
};

class CAcDockFingerprintPane : public RecordPane<FingerprintRow> {
public:
    static constexpr unsigned kCmdEnrolUsb = 32904;
    static constexpr unsigned kCmdEnrolController = 32905;
    static constexpr unsigned kCmdDeleteFingerprints = 32795;
    static constexpr unsigned kHelpTopic = 1288;
    static constexpr unsigned kMenuSection = 0xD0001786;
    static constexpr unsigned kListSection = 0xD0000014;   // the employee pane's list lines
    static constexpr int kPageSizeCap = 65535;
    // Columns: number, fingers 1 to 3, name, code, department, card.
    static constexpr int kFirstFingerColumn = 1;
    static constexpr int kNameColumn = 4;

    CAcDockFingerprintPane();
    ~CAcDockFingerprintPane() override;

    QString ItemText(const FingerprintRow& e) const override { return e.EmployeeName; }
    QStringList RowTexts(const FingerprintRow& e) const override;
    bool IsNew(const FingerprintRow&) const override { return false; }
    bool PageHeader(const FingerprintRow& e, int& current, int& total) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    // The rows are employees: the pane has no delete of rows, only of their templates.
    int DeleteRecord(std::atomic<int>*, const FingerprintRow&) override { return -1; }

    // The mark of a finger that holds a template (the text the enrolment dialog compares).
    static QString MarkText();
    // The enrolment dialog stored finger (0..2) of the row's employee.
    void MarkFinger(QTreeWidgetItem* item, int finger);

    void EnrolWithUsb();
    void EnrolAtController();
    void DeleteFingerprints();

protected:
    // The USB reader (tests give a scripted one).
    virtual std::unique_ptr<fingerprint::IFingerprintDevice> MakeDevice() const;
    // Runs the enrolment dialog (tests answer it); its result.
    virtual int RunEnrolDialog(CAcDlgReadFinger& dialog);

private:
    class DeleteTarget;
    void OpenEnrolDialog(bool controllerPath);
};
