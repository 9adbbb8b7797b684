#pragma once

// A comma-decimal numeric locale for the lifetime of the object: generated with localedef into a
// temporary folder (LOCPATH), so that no installed locale is needed, and set for LC_NUMERIC. The
// previous locale and LOCPATH are restored on destruction. Active() tells whether it took effect.
// Only its numbers are defined (ASCII), which localedef compiles at once; a whole installed
// locale such as de_DE takes it seconds.

#include "tests/support/ChildProcess.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        if (const char* path = std::getenv("LOCPATH"))
            m_oldLocPath = path;
        m_oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
        if (!m_dir.isValid())
            return;
        const QString source = m_dir.filePath(QStringLiteral("comma.def"));
        QFile definition(source);
        if (!definition.open(QIODevice::WriteOnly)
            || definition.write("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                "grouping 3;3\nEND LC_NUMERIC\n") < 0)
            return;
        definition.close();
        // -c: the categories left undefined are only warned about.
        testsupport::RunChild(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"),
                                                       QStringLiteral("ANSI_X3.4-1968"), m_dir.filePath(QStringLiteral("comma"))});
        setenv("LOCPATH", m_dir.path().toLocal8Bit().constData(), 1);
        m_active = std::setlocale(LC_NUMERIC, "comma") != nullptr
                   && std::string(std::localeconv()->decimal_point) == ",";
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_NUMERIC, m_oldNumeric.c_str());
        if (m_oldLocPath)
            setenv("LOCPATH", m_oldLocPath->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool Active() const { return m_active; }

private:
    QTemporaryDir m_dir;
    std::string m_oldNumeric;
    std::optional<std::string> m_oldLocPath;
    bool m_active = false;
};
