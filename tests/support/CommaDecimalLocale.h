#pragma once

// A comma-decimal numeric locale for the lifetime of the object: generated with localedef into a
// temporary folder (LOCPATH), so that no installed locale is needed, and set for LC_NUMERIC. The
// previous locale and LOCPATH are restored on destruction. Active() tells whether it took effect.

#include <QByteArray>
#include <QProcess>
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
        const QString target = m_dir.filePath(QStringLiteral("de_DE.UTF-8"));
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), target});
        setenv("LOCPATH", m_dir.path().toLocal8Bit().constData(), 1);
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr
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
