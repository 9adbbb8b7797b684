/*
 * Places a widget in a host window that records help topics, clicks it through that window and
 * compares the topics each click brings. The clicks need a shown window, which HelpHostFor
 * provides while it lives.
 */
#include "tests/support/HelpTopicHost.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

int HelpTopicHost::OnContextHelp(unsigned topic)
{
    topics.push_back(int(topic));
    return 0;
}

HelpHostFor::HelpHostFor(QWidget& shown) : m_shown(&shown)
{
    m_host.resize(shown.size());
    shown.setParent(&m_host);
    shown.move(0, 0);
    // Reparenting hides a widget, so it has to be shown again.
    shown.show();
    m_host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_host, korvtest::kHangMs));
}

HelpHostFor::~HelpHostFor()
{
    // The host is destroyed after this body and would delete a child that the test owns.
    if (m_shown)
        m_shown->setParent(nullptr);
}

void ClickThroughWindow(QWidget* widget, QPoint at, Qt::MouseButton button, QPoint releaseAt)
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    ASSERT_NE(window, nullptr) << "the window is not shown";
    QTest::mousePress(window, button, {}, top->mapFromGlobal(widget->mapToGlobal(at)));
    QTest::mouseRelease(window, button, {}, top->mapFromGlobal(widget->mapToGlobal(releaseAt)));
}

void ExpectHelpTopics(std::vector<int>& topics, const std::vector<HelpClick>& clicks)
{
    // A right press opens a context menu here and there: it goes away again at once.
    QTimer menuCloser;
    // The timer also fires inside the event loop of an open menu, which would otherwise hold up
    // the click.
    QObject::connect(&menuCloser, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    menuCloser.start(10);
    for (const HelpClick& c : clicks) {
        ASSERT_NE(c.widget, nullptr) << c.what;
        // Cleared so that each row is compared with its own topics only.
        topics.clear();
        ClickThroughWindow(c.widget, c.at, c.button, c.at);
        EXPECT_EQ(topics, c.topics) << c.what;
    }
}
