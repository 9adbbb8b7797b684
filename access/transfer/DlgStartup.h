#pragma once

// The start-up upload dialog: a progress bar, the controller in hand and Cancel, over the
// start-up upload running on a worker. It closes by itself when the upload has ended (after
// telling of a failure), or on a confirmed Cancel once the worker has stopped.

#include "access/transfer/StartupUpload.h"
#include "ui/panes/WorkerSlot.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class CAcDlgStartup : public QDialog {
public:
    // How the worker is started: 0, or -1 when no thread could be made (tests give one that
    // fails so). None: the worker slot's own start.
    using WorkerStart = std::function<int(CPaneWorker& worker, std::function<void()> body)>;

    // tasks: the start-up bits (bit 0 events, bit 1 alarms).
    explicit CAcDlgStartup(quint64 tasks, QWidget* parent = nullptr, PhasePause pause = WaitUnlessStopped,
                           WorkerStart start = {});
    ~CAcDlgStartup() override;

    // Starts the upload; shown and run by exec().
    int exec() override;
    // Cancel and Escape: asks (also when the upload could not start), the upload held at its gate
    // meanwhile, then stops the upload and waits for it.
    void reject() override;

    QProgressBar* Bar() const { return m_bar; }
    QLabel* StatusText() const { return m_status; }
    QPushButton* CancelButton() const { return m_cancel; }
    // The upload's result once it has ended.
    int Result() const { return m_result; }
    // On the UI thread: the upload found records of the controller may be missing.
    void NoteRecordsMayBeMissing(const QString& controller) { m_mayBeMissing << controller; }
    const CPaneWorker& Worker() const { return m_worker; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void StartWorker();
    // The worker has ended with `result`: tell of a failure, then close with OK.
    void UploadEnded(int result);
    // Keeps events flowing until the worker has ended, then collects it.
    void WaitForWorker();

    quint64 m_tasks;
    PhasePause m_pause;
    WorkerStart m_start;
    CPaneWorker m_worker;
    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_result = 0;
    QStringList m_mayBeMissing;   // controllers whose records may be missing
    bool m_ending = false;
};

// Runs the dialog modally for the start-up bits.
void RunStartupUploadDialog(quint64 tasks);
