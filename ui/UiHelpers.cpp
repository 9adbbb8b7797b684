#include "ui/UiHelpers.h"

#include <QApplication>
#include <QFont>
#include <QMetaObject>
#include <QWidget>

int SetChildFont(QWidget* window, const QFont* font)
{
    if (window) {
        window->setFont(font ? *font : QFont());
        window->update();
    }
    return 1;
}

void AfxAsynBeep(uint32_t, uint32_t)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return;
    // Queued to the user-interface thread, where the beep belongs; the caller goes on at once.
    QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}
