#pragma once

// The open controller handles of the exported functions. A handle is a number that is never
// handed out twice, so a closed handle is refused (-2) instead of reaching freed memory. Calls on
// one handle run one at a time; a close cuts the call in progress short, waits for it to leave
// and only then frees the object. Nothing here waits for a monitor thread on that thread itself:
// a monitor callback's call does not wait for a stop that waits for the callback, and its close
// leaves the waiting and the freeing to a thread of their own.

#include "protocol/Controller.h"
#include "protocol/ErrorCodes.h"
#include "protocol/Event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pellogen {

class HandleTable {
public:
    static HandleTable& Instance();

    // Takes the object; its stop event becomes the handle's close event. Null when out of memory
    // (the object is then freed).
    CtrlHandle Add(std::unique_ptr<CController> object);

    // Runs operation(object) as the handle's only call: its result, -2 for a handle that is not
    // open, -1 when the handle was closed while the call waited for its turn, or when a monitor
    // callback's call finds a monitor stop inside (`stopsMonitor`: the operation is one).
    template <class Operation>
    int Run(CtrlHandle handle, Operation&& operation, bool stopsMonitor = false)
    {
        const std::shared_ptr<Entry> entry = Find(handle);
        if (!entry)
            return kErrInvalidArgument;
        Turn turn(*entry, stopsMonitor);
        if (!turn.Taken())
            return kErrCancelled;
        return operation(*entry->object);
    }

    // Removes the handle, cancels its call in progress, waits for it to leave, frees the object.
    // An unknown or null handle is ignored.
    void Close(CtrlHandle handle);

private:
    struct Entry {
        Event closing;   // signalled by Close; outlives the object, whose stop event it is
        std::atomic<bool> closingRaised{false};   // raised just before closing is signalled
        std::unique_ptr<CController> object;
        std::mutex mutex;
        std::condition_variable changed;
        bool busy = false;     // a call is inside
        bool stopping = false; // the call inside is a monitor stop: it waits for monitor threads
        bool closed = false;
    };

    // The handle's turn: waits while another call is inside; not taken when the handle closed, nor
    // on a monitor thread while a stop is inside (the stop may be waiting for this thread).
    class Turn {
    public:
        Turn(Entry& entry, bool stopsMonitor);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        bool Taken() const { return taken_; }

    private:
        Entry& entry_;
        bool taken_ = false;
    };

    std::shared_ptr<Entry> Find(CtrlHandle handle);
    // The end of a close: waits for the call inside to leave, then frees the object.
    static void FreeWhenIdle(const std::shared_ptr<Entry>& entry);

    std::mutex mutex_;
    std::unordered_map<uintptr_t, std::shared_ptr<Entry>> entries_;
    std::vector<std::shared_ptr<Entry>> unfreed_;   // closed in a callback when no thread could free them
    uintptr_t next_ = 1;
};

}  // namespace pellogen
