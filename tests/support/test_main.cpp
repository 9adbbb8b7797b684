// Test entry for code that needs a QApplication: widgets run on the offscreen platform.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps per-user state (the file dialog's last folder and history, for one) under the
    // configuration folder; each run gets its own, so no run sees what an earlier one left there.
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/korvel-test-config-XXXXXX"));
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
