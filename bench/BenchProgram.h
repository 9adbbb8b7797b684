#pragma once

// A bench's program: the texts and skin of the built program, then a fresh program folder for the
// bench's database, removed at the end unless KEEP is set. Make it once, first thing in main.

#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "ui/skin/Picture.h"

#include <QTemporaryDir>

class BenchProgram {
public:
    BenchProgram()
    {
        SetProgramFolder(QStringLiteral(KORVEL_PROGRAM_DIR));
        g_language.Initialize();
        GetGlobalPicture()->Load(QStringLiteral(KORVEL_PROGRAM_DIR) + QStringLiteral("/ioskin.dat"));
        m_folder.setAutoRemove(!qEnvironmentVariableIsSet("KEEP"));
        SetProgramFolder(m_folder.path());
    }

private:
    QTemporaryDir m_folder;
};
