#pragma once

// The enrolment dialog: walks through the rows selected in the fingerprint pane with Previous and
// Next, shows the current employee and his fingers, and captures the chosen finger on a worker,
// with the USB reader or at the enrolment controller. Progress reaches the dialog as queued
// values; Next, Previous and Cancel stop a running worker and wait for it, however long it takes,
// before they act: there is never more than one worker.

#include "access/personnel/fingerprint/FingerprintEnrol.h"
#include "ui/dialogs/DlgBase.h"

#include <QRect>

#include <memory>
#include <thread>
#include <vector>

class CAcDockFingerprintPane;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidgetItem;

class CAcDlgReadFinger : public CDlgBase {
    Q_OBJECT
public:
    // device: the USB reader; null selects the enrolment controller, reached through read.
    CAcDlgReadFinger(CAcDockFingerprintPane& pane, std::vector<QTreeWidgetItem*> rows,
                     std::unique_ptr<fingerprint::IFingerprintDevice> device, QWidget* parent = nullptr,
                     fingerprint::ControllerReadFn read = fingerprint::ServiceControllerRead());
    ~CAcDlgReadFinger() override;

    void OnNext();
    void OnPrevious();
    // Start, or Stop while a worker runs.
    void OnStartStop();
    // Cancel (Escape, the close box): stops a running worker, then closes.
    void reject() override;

    bool Running() const { return m_worker != nullptr; }
    int CurrentIndex() const { return m_current; }
    fingerprint::EnrolTarget CurrentTarget() const;
    const fingerprint::Status& CurrentStatus() const { return m_status; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* PreviousButton() const { return m_previous; }
    QPushButton* StartButton() const { return m_start; }
    QComboBox* FingerCombo() const { return m_finger; }
    QCheckBox* AutoCheck() const { return m_auto; }
    // The wait between two asks of the reader (tests shorten it).
    void SetPollMs(int ms) { m_pollMs = ms; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct Worker;
    void ShowCurrentRow();
    void MoveTo(int index);
    void SetStatus(const fingerprint::Status& status);
    void StartCapture();
    void OnProgress(int code, int number);
    // Sets the stop flag and waits (events flowing, input refused) until the worker has ended.
    void StopAndWait();
    void CollectWorker();
    QString Cell(int column) const;

    CAcDockFingerprintPane& m_pane;
    std::vector<QTreeWidgetItem*> m_rows;
    std::shared_ptr<fingerprint::IFingerprintDevice> m_device;
    fingerprint::ControllerReadFn m_read;
    std::unique_ptr<Worker> m_worker;
    int m_current = 0;
    int m_pollMs = fingerprint::kPollMs;
    bool m_hasRow = false;
    fingerprint::Status m_status;
    QStringList m_lines;   // name, code, department, card, number, fingers 1 to 3

    QPushButton* m_next = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_start = nullptr;
    QCheckBox* m_auto = nullptr;
    QComboBox* m_finger = nullptr;
    QRect m_infoArea;
    QRect m_pictureBox;
    QRect m_statusArea;
};
