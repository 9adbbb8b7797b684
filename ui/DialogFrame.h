#pragma once

// The frame of message boxes and fixed-size dialogs: a title and the close button only, no
// minimise or maximise, as the platform's own boxes.

#include "core/HarbixApi.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

class QWidget;

// The window flags such a box asks for: a dialog with its title and, where it has one, its close
// button; no minimise, maximise or help button. Other flags of current are kept.
HARBIX_API Qt::WindowFlags BoxFrameFlags(Qt::WindowFlags current);
// Gives a dialog those flags (before it is first shown).
HARBIX_API void SetBoxFrame(QWidget* dialog);

// Fixes a dialog laid out by a layout at its current size, grown where its layout needs more
// (again after a text in it changed).
HARBIX_API void FixSizeToContents(QWidget* dialog);

// True for a titled top-level window whose flags ask for no minimise or maximise and whose size
// is fixed: the windows that get the box window types below.
HARBIX_API bool IsFixedBox(const QWidget* window);

// The _NET_WM_WINDOW_TYPE list a fixed box gets under the named window manager, most wanted
// first; empty where the manager honours the flags and the dialog type is right as it is.
// Openbox shows the minimise and maximise buttons of a dialog (and of a utility window) whatever
// its hints ask; a toolbar window gets its close button only.
HARBIX_API QList<QByteArray> BoxWindowTypes(const QString& windowManager);

// Called as a dialog is about to show (its showEvent, before it is mapped): a fixed box gets the
// window types its window manager needs. Does nothing off X11.
HARBIX_API void PrepareBoxFrame(QWidget* dialog);
