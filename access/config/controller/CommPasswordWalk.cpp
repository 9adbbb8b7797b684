#include "access/config/controller/CommPasswordWalk.h"

#include "access/service/AcServer.h"
#include "protocol/include/Pellogen.h"

// The walks' mirror of the library's code for a command whose outcome is not known.
static_assert(record_frame::kOutcomeUnknown == PELLOGEN_ERR_OUTCOME_UNKNOWN);

using record_frame::kBlack;
using record_frame::kGreen;
using record_frame::kRed;
using record_frame::kUnchanged;
using record_frame::StatusLine;
using record_frame::TextRef;

namespace ctrl_password {
namespace {

TextRef PasswordWalkText(unsigned id)
{
    return {1, kSection, id};
}

TextRef Log(unsigned id)
{
    return {0, 3, id};
}

struct Pass {
    std::vector<bool> took;      // per controller: it holds the new value now
    std::vector<bool> unknown;   // per controller: the command went out unanswered, it may hold it
    int failures = 0;            // those that did not take it, or may not have
};

// One pass over the controllers; a stop counts the rest as failures. A pass that gives the stored
// password back is not stoppable: it runs to its end whatever the walk's stop flag.
Pass RunPass(int count, quint16 value, quint16 fallback, const std::vector<quint16>& openWith,
             const std::vector<QString>& names, const std::vector<bool>& only, const std::atomic<int>& stop,
             record_frame::StatusSink& sink, CommPasswordDevices& devices, bool stoppable = true)
{
    Pass pass;
    pass.took.assign(size_t(count), false);
    pass.unknown.assign(size_t(count), false);
    const int setKind = value == fallback ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        if (!only.empty() && !only[size_t(i)])
            continue;
        if (record_frame::StopAsked(stop)) {
            ++pass.failures;
            continue;
        }
        const int r = devices.change(i, value, openWith, stoppable);
        const bool failed = r < 0;
        pass.took[size_t(i)] = !failed;
        pass.unknown[size_t(i)] = r == record_frame::kOutcomeUnknown;
        pass.failures += failed ? 1 : 0;
        sink.line(ProgressLine(setKind + (failed ? 2 : 0), names[size_t(i)], failed ? r : 0));
    }
    return pass;
}

int Collect(void* context, CControllerData& c)
{
    static_cast<std::vector<CControllerData>*>(context)->push_back(c);
    return 0;
}

} // namespace

int StoredControllerPasswords::list(std::vector<QString>& names)
{
    m_records.clear();
    CAcServer server(m_stop);
    const int r = server.CtrlList(&Collect, &m_records);
    for (const CControllerData& c : m_records)
        names.push_back(c.CtrlName);
    return r < 0 ? r : 0;
}

int StoredControllerPasswords::change(int index, quint16 newPassword, const std::vector<quint16>& openWith,
                                      bool stoppable)
{
    CControllerData c = m_records[size_t(index)];
    if (c.CommMode == 1)
        c.CommData1 = -1;
    CAcServer server(stoppable ? m_stop : nullptr);
    return server.ChangeCtrlCommPassword(c, newPassword, openWith);
}

StatusLine ProgressLine(int kind, const QString& name, int error)
{
    if (error == record_frame::kOutcomeUnknown && kind >= 2)
        return {PasswordWalkText(kind == 2 ? 30 : 32), name, 0, kRed};
    switch (kind) {
    case 0:
        return {PasswordWalkText(12), name, 0, kGreen};
    case 1:
        return {PasswordWalkText(25), name, 0, kGreen};
    case 2:
        return {PasswordWalkText(14), name, error, kRed};
    default:
        return {PasswordWalkText(26), name, error, kRed};
    }
}

int runPasswordChange(const Passwords& passwords, const std::atomic<int>& stop, record_frame::StatusSink& sink,
                      CommPasswordDevices& devices)
{
    sink.toTop();
    sink.line({PasswordWalkText(22), {}, 0, kBlack});
    std::vector<QString> names;
    const int listed = devices.list(names);
    if (listed < 0) {
        sink.line({PasswordWalkText(24), {}, listed, kRed});
        sink.line({PasswordWalkText(15), {}, 0, kUnchanged});
        sink.operatorLog(Log(126), {});
        return 1;
    }
    const int count = int(names.size());
    const Pass first = RunPass(count, passwords.fallback, passwords.fallback, {passwords.stored, passwords.fallback},
                               names, {}, stop, sink, devices);
    if (first.failures > 0) {
        sink.line({PasswordWalkText(15), {}, 0, kUnchanged});
        sink.operatorLog(Log(126), {});
        return record_frame::StopAsked(stop) ? record_frame::kStopped : 1;
    }
    sink.line({PasswordWalkText(23), {}, 0, kBlack});
    sink.operatorLog(Log(127), {});
    if (count > 0) {
        const Pass second = RunPass(count, passwords.next, passwords.fallback, {passwords.fallback, passwords.stored},
                                    names, {}, stop, sink, devices);
        if (second.failures > 0) {
            // Those that took the new password, and those that may have (they hold the new or the
            // default one), go back to the stored one, which stays in force, also after a stop.
            std::vector<bool> back(size_t(count), false);
            for (size_t i = 0; i < back.size(); ++i)
                back[i] = second.took[i] || second.unknown[i];
            std::atomic<int> goOn{0};
            const Pass given = RunPass(count, passwords.stored, passwords.fallback,
                                       {passwords.next, passwords.fallback}, names, back, goOn, sink, devices, false);
            sink.line({PasswordWalkText(given.failures > 0 ? 18 : 17), {}, 0, kUnchanged});
            sink.operatorLog(Log(128), {});
            return record_frame::StopAsked(stop) ? record_frame::kStopped : 1;
        }
    }
    devices.store(passwords.next);
    sink.line({PasswordWalkText(16), {}, 0, kBlack});
    sink.operatorLog(Log(129), {});
    return 0;
}

} // namespace ctrl_password
