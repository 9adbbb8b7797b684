#pragma once

// The English texts of the build, loaded once for the tests that read what the operator sees.

#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"

namespace monitor_test {

inline void LoadEnglish()
{
    if (g_language.GetLanguageCount() != 0)
        return;
    const QString previous = ProgramFolder();
    SetProgramFolder(TestProgramDir());
    g_language.Initialize();
    SetProgramFolder(previous);
}

} // namespace monitor_test
