#pragma once

// Answers for the modal windows that the code under test opens (message boxes, file dialogs, its
// own dialogs). A window is caught by an application event filter as it is shown, so none slips
// between two looks, and its answer runs from a timer inside the window's own event loop, asked
// again every few milliseconds until it says it is done. A window still open when its bound runs
// out fails the test, naming what was waited for, and is closed: a lost answer ends the test in
// seconds instead of hanging it until CTest's time-out.

#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// How long an answered window may stay open, and how long one may wait for its answer.
inline constexpr int kModalBoundMs = korvtest::kHangMs;

class ModalAnswer : public QObject {
public:
    // Whether a modal window that is shown is this answer's.
    using Match = std::function<bool(QWidget*)>;
    // Answers the window; false while it is not ready for the answer yet (asked again).
    using Act = std::function<bool(QWidget*)>;
    static constexpr int kEvery = -1;

    // `what` names the window in failures. Answers the next `times` matching windows (kEvery: all
    // of them while the answer lives); a matching modal window already up counts as the next one.
    // Every matching window is watched until it closes: one that another answer took, or that
    // closed by itself, leaves this answer free for the next.
    // modeless: windows that ask without holding the program are answered too (they must match).
    ModalAnswer(std::string what, Match match, Act act, int times = 1, int boundMs = kModalBoundMs, bool modeless = false)
        : m_what(std::move(what)), m_match(std::move(match)), m_act(std::move(act)), m_times(times),
          m_boundMs(boundMs), m_modeless(modeless)
    {
        m_tick.setInterval(5);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
        qApp->installEventFilter(this);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                Claim(window);
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // Windows answered so far.
    int Seen() const { return m_seen; }
    // No more windows are answered.
    void Stop() { m_times = m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            Claim(static_cast<QWidget*>(watched));
        return false;
    }

private:
    struct Taken {
        QPointer<QWidget> window;
        QElapsedTimer since;
        bool answered = false;
        bool reported = false;
    };

    bool Wants() const { return m_times == kEvery || m_seen < m_times; }

    void Claim(QWidget* window)
    {
        if (!window->isWindow() || !(window->isModal() || m_modeless) || !Wants())
            return;
        for (const Taken& taken : m_taken)
            if (taken.window == window)
                return;
        if (!m_match(window))
            return;
        Taken taken;
        taken.window = window;
        taken.since.start();
        m_taken.push_back(std::move(taken));
        // Never answered from inside show(): the window's event loop has not started yet.
        m_tick.start();
    }

    void Tick()
    {
        // An answer may show further windows (they are appended) or run a nested event loop.
        for (size_t i = 0; i < m_taken.size(); ++i) {
            QPointer<QWidget> window = m_taken[i].window;
            if (!window || !window->isVisible())
                continue;
            if (!m_taken[i].answered && Wants() && m_act(window)) {
                m_taken[i].answered = true;
                ++m_seen;
            }
            if (window && window->isVisible() && !m_taken[i].reported && m_taken[i].since.hasExpired(m_boundMs)) {
                m_taken[i].reported = true;
                ADD_FAILURE() << m_what << " (" << window->metaObject()->className() << " \""
                              << window->windowTitle().toStdString() << "\") was still open after " << m_boundMs
                              << " ms" << (m_taken[i].answered ? ", answered" : ", never answered")
                              << "; closed";
                if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                    dialog->reject();
                else
                    window->close();
            }
        }
        // Closed windows go; so do the unanswered ones once no answers are left.
        std::erase_if(m_taken, [this](const Taken& taken) {
            return !taken.window || !taken.window->isVisible() || (!taken.answered && !Wants());
        });
        if (m_taken.empty())
            m_tick.stop();
    }

    std::string m_what;
    Match m_match;
    Act m_act;
    int m_times;
    int m_boundMs;
    bool m_modeless;
    int m_seen = 0;
    std::vector<Taken> m_taken;
    QTimer m_tick;
};

// A matcher for windows of one class (or a class derived from it).
template <class Window>
bool IsWindowOf(QWidget* window)
{
    return dynamic_cast<Window*>(window) != nullptr;
}

// The answer for a window that closes by itself: nothing is done, and the bound still holds.
inline bool LeaveOpen(QWidget*)
{
    return true;
}

// Chooses `path` in an open or save file dialog as an operator does: the folder, then the name
// typed into the name field (selectFile() leaves that field alone while it has the focus), then
// Open or Save. True once the dialog has closed.
inline bool ChooseFile(QWidget* window, const QString& path)
{
    auto* files = qobject_cast<QFileDialog*>(window);
    if (!files)
        return false;
    const QFileInfo info(path);
    files->setDirectory(info.absolutePath());
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(info.fileName());
    else
        files->selectFile(info.fileName());
    static_cast<QDialog*>(files)->accept();
    return !files->isVisible();
}

// Chooses `path` in the next file dialog.
class FileAnswer {
public:
    explicit FileAnswer(const QString& path, int boundMs = kModalBoundMs)
        : m_answer("the file dialog", IsWindowOf<QFileDialog>, [path](QWidget* window) { return ChooseFile(window, path); },
                   1, boundMs)
    {
    }
    int Seen() const { return m_answer.Seen(); }

private:
    ModalAnswer m_answer;
};

} // namespace testsupport
