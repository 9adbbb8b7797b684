#pragma once

// Answers the modal windows and closes the pop-ups that the walk's input opens, from timers that
// run inside their event loops (one timer a level: a timer does not fire again while it runs).
// Dialogs are walked (one at a time) and closed with Esc; a question is answered No (or
// Discard), so that the data stays for the rest of the walk, or Cancel while refusing.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace walk {

class ClickWalker;

class ModalCloser : public QObject {
public:
    explicit ModalCloser(ClickWalker& walker);
    // Windows answered so far: a question asked shows here.
    int Answered() const { return m_answered; }
    // Questions answered Cancel so far (a refusal).
    int Refused() const { return m_refused; }
    // Questions are answered Cancel (the operator refuses what the click asked) instead of No.
    void SetRefusing(bool refusing) { m_refusing = refusing; }

private:
    void Tick(int level);
    void Arm(int level);

    ClickWalker& m_walker;
    std::vector<std::unique_ptr<QTimer>> m_timers;
    std::vector<QPointer<QWidget>> m_handled;
    int m_answered = 0;
    int m_refused = 0;
    bool m_refusing = false;
};

} // namespace walk
