#pragma once

// The gate every door command of the monitors passes (a confirmed remote opening sent by a monitor
// thread, a command of a door menu run beside the window): while a monitor's Stop question is up
// it is held, and no command begins. A command that began before the hold is never broken off;
// the hold is in force once no such command is under way. Any thread may call these.

#include <atomic>

namespace DoorCommandGate {

// Holds nest; the gate opens when the last one is released.
void Hold();
void Release();
// A command that began before the hold is still under way.
bool CommandUnderWay();
// Threads waiting at the gate now.
int Waiting();

// Begins a command unless the gate is held: false (nothing begun) while it is.
bool TryBegin();
// Waits while the gate is held, then begins a command; false (nothing begun) once stop is set.
bool Begin(const std::atomic<int>& stop);
// Every begun command ends here.
void End();
// The threads waiting in Begin look at their stop flags again.
void WakeWaiting();

} // namespace DoorCommandGate

// The hold for the time an object of it lives.
class DoorCommandHold {
public:
    DoorCommandHold() { DoorCommandGate::Hold(); }
    ~DoorCommandHold() { DoorCommandGate::Release(); }
    DoorCommandHold(const DoorCommandHold&) = delete;
    DoorCommandHold& operator=(const DoorCommandHold&) = delete;
};
