#pragma once

#include "core/Language.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QString>
#include <QWidget>

// The English texts of the built program folder, loaded once for the widget tests.
inline void LoadEnglishTexts()
{
    static const bool loaded = [] {
        SetProgramFolder(QStringLiteral(KORVEL_PROGRAM_DIR "/"));
        return g_language.Initialize() == 1;
    }();
    (void)loaded;
}

// Saves a picture of a widget under the test output folder; returns the path.
inline QString SaveWidgetPicture(QWidget& widget, const char* name)
{
    QDir().mkpath(QStringLiteral(KORVEL_TEST_OUTPUT_DIR));
    const QString path = QStringLiteral(KORVEL_TEST_OUTPUT_DIR "/") + QString::fromUtf8(name);
    widget.grab().save(path);
    return path;
}
