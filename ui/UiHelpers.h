#pragma once

#include "core/HarbixApi.h"

#include <cstdint>

class QFont;
class QWidget;

// Gives one window the font (the default font when null) and redraws it; returns 1 so that an
// enumeration over a dialog's child windows goes on.
HARBIX_API int SetChildFont(QWidget* window, const QFont* font);

// Sounds the platform beep without making the caller wait. The platform beep has no pitch or
// length of its own, so the two values are accepted for the callers' sake only.
HARBIX_API void AfxAsynBeep(uint32_t frequencyHz, uint32_t durationMs);
