#pragma once

// The program's own shell services with the operator played by the test: every message is
// recorded and answered with OK, and the login is refused, so that start-up ends once the checks
// that come before the login have run.

#include "shell/app/ShellRuntime.h"
#include "shell/tests/ShellTestSupport.h"
#include "tests/support/TestPaths.h"

#include "ui/FrameworkMessages.h"

#include <QFile>
#include <QStringList>

class RecordingRuntime : public CShellRuntime {
public:
    QStringList shown;

    int Message(const QString& text, unsigned) override
    {
        shown << text;
        return IDOK;
    }
    void ShowStartFailure(const QString& text) override { shown << text; }
    int Login(QWidget*) override { return 0; }
};

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What the framework loads at start, copied from the built program folder into `folder`.
inline bool CopyFrameworkFiles(const QString& folder)
{
    const QString program = TestProgramDir();
    return CopyTree(program + QStringLiteral("/Languages"), folder + QStringLiteral("/Languages"))
           && QFile::copy(program + QStringLiteral("/ioskin.dat"), folder + QStringLiteral("/ioskin.dat"));
}
