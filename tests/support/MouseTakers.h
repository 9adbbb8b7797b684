#pragma once

// The ways the mouse is taken from a widget that holds it for a drag, for tests of drags that a
// lost mouse must end: a modal box opens, a pop-up menu opens, another window takes the
// activation, or a move without the button shows that the release went elsewhere.

#include "tests/support/ModalAnswer.h"
#include "tests/support/HangLimit.h"

#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <vector>

namespace testsupport {

struct MouseTaker {
    const char* what;
    // Takes the mouse from holder, the widget that got the press (a view's viewport); `at` is a
    // point in it for a move.
    std::function<void(QWidget* holder, QPoint at)> take;
};

// `other` is the window that takes the activation; it stays shown.
inline std::vector<MouseTaker> MouseTakers(QWidget& other)
{
    return {
        {"a modal box",
         [](QWidget* holder, QPoint) {
             ModalAnswer close("the box", IsWindowOf<QMessageBox>, [](QWidget* box) {
                 static_cast<QDialog*>(box)->reject();
                 return true;
             });
             QMessageBox(QMessageBox::Warning, QStringLiteral("Alarm"), QStringLiteral("Door forced"), QMessageBox::Ok,
                         holder)
                 .exec();
         }},
        {"a pop-up menu",
         [](QWidget* holder, QPoint) {
             QMenu menu(holder);
             menu.addAction(QStringLiteral("Copy"));
             menu.popup(holder->mapToGlobal(QPoint(20, 20)));
             menu.close();
         }},
        {"another window taking the activation",
         [&other](QWidget*, QPoint) {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other, korvtest::kHangMs));
         }},
        {"a move without the button",
         [](QWidget* holder, QPoint at) {
             QMouseEvent move(QEvent::MouseMove, QPointF(at), holder->mapToGlobal(QPointF(at)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(holder, &move);
         }},
    };
}

} // namespace testsupport
