#pragma once

// The English texts of the build, loaded once for the tests that read what the operator sees.

#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "ui/panes/ReportLog.h"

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

// Report lines that carry a time stamp and nothing after it.
inline int BlankReportLines(const CReportLog& log)
{
    int blank = 0;
    for (int i = 0; i < log.LineCount(); ++i) {
        const QString line = log.Line(i);
        blank += !line.isEmpty() && line.section(QStringLiteral(" : "), 1).isEmpty();
    }
    return blank;
}

} // namespace monitor_test
