#pragma once

// The argument and environment vectors of posix_spawn, built from texts and kept alive with them.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class SpawnVectors {
public:
    // `environment` holds "NAME=value" entries. The program and arguments are file names as the
    // system encodes them.
    SpawnVectors(const QByteArray& program, const QList<QByteArray>& arguments, const QStringList& environment)
    {
        m_texts.push_back(program.toStdString());
        for (const QByteArray& argument : arguments)
            m_texts.push_back(argument.toStdString());
        const size_t argumentCount = m_texts.size();
        for (const QString& entry : environment)
            m_texts.push_back(entry.toStdString());
        for (size_t i = 0; i < m_texts.size(); ++i)
            (i < argumentCount ? m_argv : m_envp).push_back(m_texts[i].data());
        m_argv.push_back(nullptr);
        m_envp.push_back(nullptr);
    }
    SpawnVectors(const SpawnVectors&) = delete;
    SpawnVectors& operator=(const SpawnVectors&) = delete;

    char* const* argv() const { return m_argv.data(); }
    char* const* envp() const { return m_envp.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};
