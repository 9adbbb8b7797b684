#pragma once

#include "core/HarbixApi.h"

// Non-zero while a message box of the framework is up. Waits that show a wait cursor
// leave the cursor alone then.
HARBIX_API int IsMessageBoxPopup();

// Marks a message box as shown for its lifetime (boxes can nest).
class HARBIX_API MessageBoxPopupGuard {
public:
    MessageBoxPopupGuard();
    ~MessageBoxPopupGuard();
    MessageBoxPopupGuard(const MessageBoxPopupGuard&) = delete;
    MessageBoxPopupGuard& operator=(const MessageBoxPopupGuard&) = delete;
};
