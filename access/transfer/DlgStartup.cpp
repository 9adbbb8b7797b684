/*
 * Shows a modal box over an upload that runs on a worker thread. exec() queues the start, the
 * worker posts its progress and finally its result to the user-interface thread, and UploadEnded
 * or a confirmed reject() closes the box. Both collect the worker before they close, and m_ending
 * lets whichever comes first shut out the other while events go on being handled. The stop flag
 * and the worker's gate are the two controls that reach a running upload.
 */
#include "access/transfer/DlgStartup.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/DialogFrame.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/panes/UiThreadPost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kUploadSection = 0xD0000018;
constexpr unsigned kStopQuestionStyle = MB_OKCANCEL | MB_ICONWARNING;
constexpr unsigned kFailedStyle = MB_ICONERROR;
constexpr unsigned kWarningStyle = MB_ICONWARNING;
constexpr int kWaitSliceMs = 10;

// The run's reports reach the dialog as queued calls carrying values.
class DialogProgress : public StartupProgress {
public:
    DialogProgress(CAcDlgStartup* dialog, QLabel* status, QProgressBar* bar) : m_dialog(dialog), m_status(status), m_bar(bar) {}
    void Status(const QString& text) override
    {
        // The call runs later, when the label may be gone, so it carries a guarded pointer and a
        // copy of the text. The window is fitted again because each controller name changes the
        // text's width.
        QPointer<QLabel> label = m_status;
        PostToUiThread(m_dialog, [label, text] {
            if (label) {
                label->setText(text);
                FixSizeToContents(label->window());
            }
        });
    }
    void Step() override
    {
        // Held at the maximum: with 8 batches to a step, 800 batches fill the bar and further
        // steps leave it at 100. The batch count restarts for each controller, so one with 20
        // batches gives 2 steps and its last 4 count for nothing.
        QPointer<QProgressBar> bar = m_bar;
        PostToUiThread(m_dialog, [bar] { if (bar) bar->setValue(std::min(bar->value() + 1, bar->maximum())); });
    }
    void SetPosition(int percent) override
    {
        QPointer<QProgressBar> bar = m_bar;
        PostToUiThread(m_dialog, [bar, percent] { if (bar) bar->setValue(percent); });
    }
    void RecordsMayBeMissing(const QString& controller) override
    {
        QPointer<CAcDlgStartup> dialog = m_dialog;
        PostToUiThread(m_dialog, [dialog, controller] { if (dialog) dialog->NoteRecordsMayBeMissing(controller); });
    }

private:
    // A plain pointer will do here: this object lives inside the worker's body, and the dialog's
    // destructor waits for the worker.
    CAcDlgStartup* m_dialog;
    QPointer<QLabel> m_status;
    QPointer<QProgressBar> m_bar;
};

} // namespace

CAcDlgStartup::CAcDlgStartup(quint64 tasks, QWidget* parent, PhasePause pause, WorkerStart start)
    : QDialog(parent), m_tasks(tasks), m_pause(std::move(pause)), m_start(std::move(start))
{
    SetBoxFrame(this);
    setFont(UiFont());
    setWindowTitle(LangText(0, 0, 0));
    m_status = new QLabel(LangText(1, 0xD0000018, 67), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_cancel = new QPushButton(LangText(1, 2, 2), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &CAcDlgStartup::reject);
    resize(360, 120);
    FixSizeToContents(this);
}

void CAcDlgStartup::showEvent(QShowEvent* e)
{
    PrepareBoxFrame(this);
    QDialog::showEvent(e);
}

// For a dialog destroyed while its upload runs: the body uses m_tasks, m_pause and the widgets, so
// the worker must be over before they go.
CAcDlgStartup::~CAcDlgStartup()
{
    if (m_worker.Exists()) {
        m_worker.SetStop(1);
        WaitForWorker();
    }
}

int CAcDlgStartup::exec()
{
    // Queued, so that the worker starts from inside the modal loop, with the dialog already up if
    // the start fails and a message must be shown.
    QMetaObject::invokeMethod(this, [this] { StartWorker(); }, Qt::QueuedConnection);
    return QDialog::exec();
}

void CAcDlgStartup::StartWorker()
{
    m_cancel->setEnabled(true);
    QPointer<CAcDlgStartup> self = this;
    std::function<void()> body = [this, self] {
        DialogProgress progress(this, m_status, m_bar);
        const int result = StartupUpload(m_tasks, m_worker.StopFlag(), progress, m_pause);
        // Posted after all the run's reports, so that the notes on missing records are in
        // m_mayBeMissing when UploadEnded reads it.
        PostToUiThread(this, [self, result] { if (self) self->UploadEnded(result); });
    };
    const int started = m_start ? m_start(m_worker, std::move(body)) : m_worker.Start(std::move(body));
    // The dialog then stays open until the operator cancels it.
    if (started < 0)
        ExMessageBox(LangText(0, 0, 7), kFailedStyle);
}

void CAcDlgStartup::WaitForWorker()
{
    // Polls instead of blocking, so posted calls and repaints still get through. User input is
    // held back until later, when m_ending makes a late Cancel do nothing.
    while (m_worker.Exists() && !m_worker.Reap())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kWaitSliceMs);
}

void CAcDlgStartup::UploadEnded(int result)
{
    // The result can arrive while reject() is waiting for the worker; reject() then does the
    // closing.
    if (m_ending)
        return;
    // Set before the wait, which handles events and could otherwise let a second ending in.
    m_ending = true;
    m_cancel->setEnabled(false);
    WaitForWorker();
    m_result = result;
    // Records lost to a cut reply are told by controller, before any other failure.
    if (!m_mayBeMissing.isEmpty())
        ExMessageBox(Fmt(LangText(1, kUploadSection, 71), m_mayBeMissing.join(QStringLiteral(", "))), kFailedStyle);
    else if (result < 0)
        ExMessageBox(LangText(1, kUploadSection, 70) + HarbixGetErrorMessage(result), kFailedStyle);
    else if (result == 1)
        ExMessageBox(LangText(1, kUploadSection, 69), kWarningStyle);
    QDialog::accept();
}

void CAcDlgStartup::reject()
{
    // A Cancel that comes while the dialog is already ending asks nothing.
    if (m_ending)
        return;
    // The upload waits at its gate before its next read while the question is up.
    m_worker.Hold();
    const bool stop = ExMessageBox(LangText(1, kUploadSection, 68), kStopQuestionStyle) != IDCANCEL;
    // An upload that ended under the question closes the dialog itself, telling of a failure.
    if (!stop || (m_worker.Exists() && m_worker.HasEnded())) {
        m_worker.Release();
        return;
    }
    m_ending = true;
    m_cancel->setEnabled(false);
    // The flag is set before the gate opens: StartupUpload tests it right after the gate, so the
    // released worker stops there instead of starting another controller.
    m_worker.SetStop(1);
    m_worker.Release();
    WaitForWorker();
    QDialog::reject();
}

void RunStartupUploadDialog(quint64 tasks)
{
    CAcDlgStartup dialog(tasks);
    dialog.exec();
}
