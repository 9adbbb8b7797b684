// Test entry for code that needs a QApplication: widgets run on the offscreen platform.
#include "tests/support/NotifyObserver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

std::atomic<NotifyObserver*> g_observer{nullptr};

// Hands the deliveries of the user-interface thread to the observer a test installed.
class TestApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        NotifyObserver* observer = g_observer.load();
        if (!observer || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (!observer->Enter(receiver, event))
            return false;
        const bool handled = QApplication::notify(receiver, event);
        observer->Leave();
        return handled;
    }
};

} // namespace

void SetNotifyObserver(NotifyObserver* observer)
{
    g_observer.store(observer);
}

} // namespace testsupport

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps per-user state (the file dialog's last folder and history, for one) under the
    // configuration folder; each run gets its own, so no run sees what an earlier one left there.
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/korvel-test-config-XXXXXX"));
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    testsupport::TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
