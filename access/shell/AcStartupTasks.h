#pragma once

// The start-up tasks the program hands to the access plug-in: the record upload dialog (bits 0
// and 1) and the push of the anti-passback service address (bit 2).

#include <QtGlobal>
#include <functional>

inline constexpr quint64 kStartupUploadEvents = 1u << 0;
inline constexpr quint64 kStartupUploadAlarms = 1u << 1;
inline constexpr quint64 kStartupPushAPService = 1u << 2;
inline constexpr quint64 kStartupAllTasks = kStartupUploadEvents | kStartupUploadAlarms | kStartupPushAPService;

struct AcStartupActions {
    // Runs the start-up upload dialog modally with the whole mask.
    std::function<void(quint64 mask)> runUploadDialog;
    // Pushes the service address to every controller with an anti-passback reader.
    std::function<void()> pushAPService;
};

// The actions of the plug-in itself.
AcStartupActions DefaultStartupActions();

// Runs the tasks of mask; returns the bits handled (every task counts as handled when none of
// the three bits is set; the upper 32 bits are 0).
quint64 RunStartupTasks(quint64 mask, const AcStartupActions& actions);
