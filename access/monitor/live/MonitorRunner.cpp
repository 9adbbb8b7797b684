#include "access/monitor/live/MonitorRunner.h"

#include "access/monitor/map/DoorCommandGate.h"
#include "access/monitor/map/DoorCommands.h"
#include "access/service/DataService.h"
#include "access/service/ControllerLink.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/db/DataBase.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/UiThreadPost.h"

#include <QMetaObject>
#include <QObject>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr unsigned kRunnerTexts = 0xD000001A;
constexpr int kNothingChosen = -1; // no target: the caller reported it

} // namespace

// The callback's user value: the runner and the context of one started controller.
struct MonitorRunner::Helper {
    MonitorRunner* runner = nullptr;
    MonitorContext context;
    CtrlHandle handle = nullptr;
    // A state or on-line record came since the start or the last error: the controller's points
    // are known.
    std::atomic<bool> heard{false};
};

int ReadMonitorContext(int ctrlId, MonitorContext& c)
{
    CDataBase db;
    int r = OpenServiceDatabase(db);
    if (r < 0)
        return r;
    r = db.Query(QStringLiteral("SELECT CtrlName, CtrlType, DoorNum, CommMode, CommData1, CommData2, CommString, "
                                "CommAddress FROM Controller WHERE CtrlID = ?"),
                 {ctrlId});
    if (r < 0)
        return r;
    if (!db.HasData())
        return 0;
    c.CtrlID = ctrlId;
    c.CtrlName = db.GetField(0).toString();
    c.CtrlType = int(db.GetField(1).toUInt());
    const int doors = db.GetField(2).toInt();
    c.CommMode = db.GetField(3).toInt();
    c.CommData1 = c.CommMode == 1 ? -1 : db.GetField(4).toInt();
    c.CommData2 = db.GetField(5).toInt();
    c.CommString = db.GetField(6).toString();
    c.CommAddress = db.GetField(7).toInt();
    char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    tagCtrlTypeInfo info{};
    info.name = name;
    if (QV_CT_GetControllerTypeInfo(int32_t(c.CtrlType), &info, 0) >= 0)
        c.TwoReaders = doors != info.readers ? 1 : 0;
    return 1;
}

MonitorRunner::MonitorRunner(MonitorRunnerHost host, PendingOpen& pending) : m_host(std::move(host)), m_pending(pending)
{
    m_cancelEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

MonitorRunner::~MonitorRunner()
{
    Stop();
    Join();
    if (m_cancelEvent >= 0)
        close(m_cancelEvent);
}

bool MonitorRunner::Start(std::vector<MonitorTarget> targets)
{
    if (m_thread.joinable())
        return false;
    m_stop = 0;
    m_finished = false;
    // Reset the cancel event and forget a pending opening of an earlier run.
    uint64_t drained = 0;
    while (m_cancelEvent >= 0 && read(m_cancelEvent, &drained, sizeof drained) > 0) {
    }
    m_pending.Clear();
    try {
        m_thread = std::thread(&MonitorRunner::Run, this, std::move(targets));
    } catch (...) {
        return false;
    }
    return true;
}

void MonitorRunner::Stop()
{
    m_stop = 1;
    if (m_cancelEvent >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_cancelEvent, &one, sizeof one);
    }
    Wake();
    m_gate.Release();
}

void MonitorRunner::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void MonitorRunner::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void MonitorRunner::Report(const QString& text, uint32_t colour)
{
    if (!m_host.receiver || !m_host.report)
        return;
    PostToUiThread(m_host.receiver.data(), [report = m_host.report, text, colour] { report(text, colour); });
}

void MonitorRunner::Log(const QString& text)
{
    if (!m_host.receiver || !m_host.log)
        return;
    PostToUiThread(m_host.receiver.data(), [log = m_host.log, text] { log(text); });
}

void MonitorRunner::OnBatch(MonitorRecord* batch, void* user)
{
    auto* helper = static_cast<Helper*>(user);
    if (batch && (batch->kind == kBatchState || batch->kind == kBatchOnline))
        helper->heard = true;
    else if (batch && batch->kind < 0 && batch->kind != PELLOGEN_BATCH_ENDED)
        helper->heard = false; // its points went offline
    const MonitorRunnerHost& host = helper->runner->m_host;
    if (!batch || !host.receiver || !host.batch)
        return;
    // Copied here: the library's batch lives only during this call. Posted, never waited for.
    PostToUiThread(host.receiver.data(), [deliver = host.batch, context = helper->context,
                                          copy = MonitorBatch::Copy(*batch)] { deliver(context, copy); });
}

void MonitorRunner::Run(std::vector<MonitorTarget> targets)
{
    std::vector<std::unique_ptr<Helper>> helpers;
    Log(LangText(0, 3, 65));
    const int result = Monitor(targets, helpers);
    // Clean-up, also after every error: stop and close what was opened.
    std::vector<MonitorContext> contexts;
    for (auto& h : helpers) {
        if (h->handle) {
            QV_CT_StopMonitorEx(h->handle);
            QV_CT_CloseController(h->handle);
            h->handle = nullptr;
        }
        contexts.push_back(h->context);
    }
    if (result != kNothingChosen) {
        if (result < 0)
            Report(FailureLine(LangText(1, kRunnerTexts, 13), result), kColourRed);
        else
            Report(LangText(1, kRunnerTexts, 14), kColourBlack);
    }
    Log(LangText(0, 3, 66));
    m_pending.Clear();
    m_finished = true;
    if (m_host.receiver && m_host.ended)
        PostToUiThread(m_host.receiver.data(), [ended = m_host.ended, result, contexts] { ended(result, contexts); });
}

int MonitorRunner::Monitor(std::vector<MonitorTarget>& targets, std::vector<std::unique_ptr<Helper>>& helpers)
{
    Report(LangText(1, kRunnerTexts, 11), kColourBlack);
    for (const MonitorTarget& t : targets) {
        m_gate.WaitAtGate();
        if (m_stop)
            break;
        auto helper = std::make_unique<Helper>();
        helper->runner = this;
        const int r = ReadMonitorContext(t.ctrlId, helper->context);
        if (r < 0)
            return r;
        if (r == 0)
            continue; // the controller is gone
        helper->context.Masks = t.masks;

        CControllerData row;
        row.CtrlName = helper->context.CtrlName;
        row.CtrlType = quint32(helper->context.CtrlType);
        row.CommMode = helper->context.CommMode;
        row.CommData1 = helper->context.CommData1;
        row.CommData2 = helper->context.CommData2;
        row.CommString = helper->context.CommString;
        row.CommAddress = helper->context.CommAddress;
        const CommParams link = LinkOf(row);
        CtrlHandle handle = nullptr;
        int opened = QV_CT_OpenControllerEvt(int32_t(row.CtrlType), &link, uint32_t(row.CommAddress), GetCommPassword(),
                                             m_cancelEvent, &handle);
        if (opened >= 0) {
            helper->handle = handle;
            opened = QV_CT_StartMonitorEx(handle, &MonitorRunner::OnBatch, helper.get());
        }
        if (opened < 0) {
            // Skipped with a red line; the others are monitored.
            if (helper->handle)
                QV_CT_CloseController(helper->handle);
            helper->handle = nullptr;
            if (m_stop)
                break;
            const QString& name = helper->context.CtrlName;
            Report(FailureLine(name + QStringLiteral("-") + Fmt(LangText(1, kRunnerTexts, 19), name), opened), kColourRed);
            continue;
        }
        if (m_host.receiver && m_host.started)
            PostToUiThread(m_host.receiver.data(), [started = m_host.started, c = helper->context] { started(c); });
        helpers.push_back(std::move(helper));
    }
    if (m_stop)
        return 0;
    if (helpers.empty()) {
        Report(LangText(1, kRunnerTexts, 17), kColourRed);
        return 0;
    }
    Report(LangText(1, kRunnerTexts, 12), kColourGreen);
    while (!m_stop) {
        // A controller that pushes its records says nothing when its push connection stands, at
        // the start or again after a fault, so its points would stay offline: it is asked for its
        // state until it has given it (a polled controller reports that it is on line itself).
        for (auto& h : helpers)
            if (!h->heard && h->handle)
                QV_CT_ProduceStateRecord(h->handle);
        OpenPending(helpers);
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_woken || m_stop.load() != 0; });
        m_woken = false;
        lock.unlock();
        m_gate.WaitAtGate();
    }
    Report(LangText(1, kRunnerTexts, 15), kColourBlack);
    return 0;
}

void MonitorRunner::OpenPending(std::vector<std::unique_ptr<Helper>>& helpers)
{
    // While a Stop question is up the opening stays pending: it goes once the question is answered
    // with Cancel, and an answer that stops the monitoring takes it away.
    if (!m_pending.Pending() || !DoorCommandGate::TryBegin())
        return;
    struct Ended {
        ~Ended() { DoorCommandGate::End(); }
    } ended;
    PendingOpen::Request request;
    const PendingOpen::Taken taken = m_pending.Take(request);
    if (taken == PendingOpen::Taken::Nothing)
        return;
    if (taken == PendingOpen::Taken::TooLate) {
        Report(Fmt(LangText(1, kRunnerTexts, 22), request.text), kColourRed);
        return;
    }
    for (auto& h : helpers) {
        if (h->context.CtrlID != request.ctrlId || !h->handle)
            continue;
        const int r = QV_CT_OpenDoor(h->handle, 1u << request.door);
        if (r >= 0)
            Log(Fmt(LangText(0, 3, 67), request.text));
        else
            Report(DoorCommands::FailureLine(DoorCommands::kOpen, request.text, r), kColourRed);
        return;
    }
    // A controller that is not monitored: said once, not retried.
    Report(Fmt(LangText(1, kRunnerTexts, 20), request.text), kColourRed);
}
