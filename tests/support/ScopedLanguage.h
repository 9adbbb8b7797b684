#pragma once

// The loaded language is process-wide. A test that loads one (itself, or through the program's
// start-up) puts the process back as it found it with these.

#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"

// Puts back at its end the language loaded at its construction (its program folder and its
// number), or no language when none was loaded.
class KeepLanguage {
public:
    KeepLanguage() : m_language(g_language.GetCurrentLanguage())
    {
        if (m_language >= 0)
            g_language.GetProgramDirectory(m_folder);
    }
    ~KeepLanguage()
    {
        if (m_language < 0) {
            g_language.Unload();
            return;
        }
        QString folder;
        g_language.GetProgramDirectory(folder);
        if (folder == m_folder && g_language.GetCurrentLanguage() == m_language)
            return;
        const QString previous = ProgramFolder();
        SetProgramFolder(m_folder);
        if (g_language.Initialize() == 1 && g_language.GetCurrentLanguage() != m_language)
            g_language.ChangeLanguage(m_language);
        SetProgramFolder(previous);
    }
    KeepLanguage(const KeepLanguage&) = delete;
    KeepLanguage& operator=(const KeepLanguage&) = delete;

private:
    int m_language;
    QString m_folder;
};

// The English texts of the built program folder for a test's scope; a language loaded before
// stays as it is.
class ScopedEnglishTexts : private KeepLanguage {
public:
    ScopedEnglishTexts()
    {
        if (g_language.GetCurrentLanguage() >= 0)
            return;
        const QString previous = ProgramFolder();
        SetProgramFolder(TestProgramDir() + QStringLiteral("/"));
        g_language.Initialize();
        SetProgramFolder(previous);
    }

    bool Loaded() const { return g_language.GetCurrentLanguage() >= 0; }
};
