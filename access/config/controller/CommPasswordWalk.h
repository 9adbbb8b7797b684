#pragma once

// Changing the communication password of every stored controller without stranding one. Each
// controller is opened with the password it may hold (the stored one, then the default); the
// first pass gives every controller the default password, the second the new one. The new
// password is stored only when every controller took it: a first pass with failures changes
// nothing more, and a second pass with failures gives the stored password back to those that
// took the new one or may have (its command went out unanswered), so every controller holds the
// stored or the default password, which the Adjust commands open with; where that give-back does
// not succeed too, the last line says so. Free of widgets; the store runs where the caller says.

#include "access/personnel/frame/StatusLine.h"

#include <QtGlobal>

#include "controller/ControllerData.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace ctrl_password {

constexpr unsigned kSection = 0xD0000028;

class CommPasswordDevices {
public:
    virtual ~CommPasswordDevices() = default;
    // The stored controllers' names, in table order; a negative database error.
    virtual int list(std::vector<QString>& names) = 0;
    // Gives controller `index` the new password, opened with each of openWith in turn; under the
    // walk's stop flag when `stoppable` (a controller given the stored password back is not).
    virtual int change(int index, quint16 newPassword, const std::vector<quint16>& openWith, bool stoppable) = 0;
    // Makes the password the stored one (on the user-interface thread, the walk waiting).
    virtual void store(quint16 password) = 0;
};

// The stored controllers, changed through the data service with the walk's stop flag.
class StoredControllerPasswords : public CommPasswordDevices {
public:
    using Store = std::function<void(quint16)>;
    StoredControllerPasswords(std::atomic<int>* stop, Store store) : m_stop(stop), m_store(std::move(store)) {}

    int list(std::vector<QString>& names) override;
    int change(int index, quint16 newPassword, const std::vector<quint16>& openWith, bool stoppable) override;
    void store(quint16 password) override { m_store(password); }

private:
    std::atomic<int>* m_stop;
    Store m_store;
    std::vector<CControllerData> m_records;
};

struct Passwords {
    quint16 stored = 0;     // in force when the walk starts
    quint16 fallback = 0;   // the default password
    quint16 next = 0;       // the operator's new password
};

// The walk's lines and operator-log entries go to sink. Returns 0 when the new password is
// stored, 1 when it is not (every controller holds the stored or the default one), or -53.
int runPasswordChange(const Passwords& passwords, const std::atomic<int>& stop, record_frame::StatusSink& sink,
                      CommPasswordDevices& devices);

// The line of one controller's change: kind 0 default set, 1 another set, 2 and 3 their failures
// (with an outcome not known, -118, the line says so in place of a failure).
record_frame::StatusLine ProgressLine(int kind, const QString& name, int error);

} // namespace ctrl_password
