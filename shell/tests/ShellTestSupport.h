#pragma once

// Helpers of the shell tests: a program folder of the test's own, and answering modal windows.

#include "core/ProgramFolder.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Copies the folder from (files and sub-folders) into to; false when something could not be copied.
inline bool CopyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !CopyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

class ShellProgramFolder {
public:
    ShellProgramFolder() : m_previous(ProgramFolder()) { SetProgramFolder(m_dir.path()); }
    ~ShellProgramFolder() { SetProgramFolder(m_previous); }
    ShellProgramFolder(const ShellProgramFolder&) = delete;
    ShellProgramFolder& operator=(const ShellProgramFolder&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Hands each modal window that comes up to answer, until answer returns false or the guard goes.
// The answer runs on the user-interface thread.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<bool(QWidget*)> answer)
        : m_answer("a modal window", [](QWidget*) { return true; },
                   [this, answer = std::move(answer)](QWidget* modal) {
                       if (!answer(modal))
                           m_answer.Stop();
                       return true;
                   },
                   testsupport::ModalAnswer::kEvery)
    {
    }

private:
    testsupport::ModalAnswer m_answer;
};
