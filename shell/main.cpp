// Korvel: the main program.
#include "shell/app/KorvelApp.h"
#include "shell/app/ShellRuntime.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setOrganizationName(QStringLiteral("Korvel"));
    CShellRuntime runtime;
    // Declared after runtime, so it is destroyed before the runtime it was given.
    CKorvelApp korvel(runtime);
    const bool started = korvel.InitInstance() != 0;
    const int code = started ? QApplication::exec() : 1;
    // Runs after a failed start too, then with code 1.
    return korvel.ExitInstance(code);
}
