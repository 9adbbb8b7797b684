/*
 * Polls from repeating timers for an active pop-up or modal window and answers what it finds,
 * working through the walker's own clicks and keys. Each window taken up starts the timer one
 * level deeper, so a window opened while the first is still being worked is met by the next level.
 * The levels share the list of handled windows, which keeps two of them from answering the same
 * one. The walker's current step name grows with each nested window and is put back when that
 * window is done.
 */
#include "tests/walk/ModalCloser.h"

#include "tests/walk/ClickWalker.h"
#include "ui/ExMessageBox.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace walk {

namespace {

constexpr int kTickMs = 20;
// A box's answers (their language texts): No and Discard keep the data, Cancel refuses.
constexpr unsigned kNoText = 6;
constexpr unsigned kDiscardText = 4;
constexpr unsigned kCancelText = 2;

} // namespace

ModalCloser::ModalCloser(ClickWalker& walker) : m_walker(walker)
{
    Arm(0);
}

void ModalCloser::Arm(int level)
{
    // The index is taken before the push, so it equals the new timer's own place: with one timer
    // present, Arm(1) adds the timer that calls Tick(1).
    while (int(m_timers.size()) <= level) {
        auto timer = std::make_unique<QTimer>();
        const int at = int(m_timers.size());
        timer->setInterval(kTickMs);
        QObject::connect(timer.get(), &QTimer::timeout, this, [this, at] { Tick(at); });
        m_timers.push_back(std::move(timer));
    }
    m_timers[size_t(level)]->start();
}

void ModalCloser::Tick(int level)
{
    const QString before = m_walker.steps().Current();
    // A pop-up goes first and uses up the tick; a modal window under it waits for a later one.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        m_walker.ClosePopup(popup);
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // Hidden windows leave the list too, so a dialog object shown a second time is answered again.
    std::erase_if(m_handled, [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
    for (const QPointer<QWidget>& handled : m_handled)
        if (handled == modal)
            return;
    // Listed before the next level starts, or that level would take up this same window.
    m_handled.push_back(modal);
    ++m_answered;
    Arm(level + 1);
    // The clicks below may destroy the window, so it is tested through this pointer afterwards.
    QPointer<QWidget> window = modal;
    const QString where = before + QStringLiteral(" > %1 \"%2\"").arg(WidgetName(modal), modal->windowTitle());
    m_walker.steps().Set(where);
    // The press that opened the window ends: the operator lets the button go before the next click.
    m_walker.ReleaseHeldButtons(modal);

    if (auto* box = dynamic_cast<CExMessageBox*>(modal)) {
        // A question is answered so that nothing is lost: No (or Discard) where it has one; a
        // refusing walk answers Cancel.
        QStringList answers;
        const std::initializer_list<QString> keep = {UiText(1, 2, kNoText), UiText(1, 2, kDiscardText),
                                                     QStringLiteral("No"), QStringLiteral("Discard")};
        const std::initializer_list<QString> refuse = {UiText(1, 2, kCancelText), QStringLiteral("Cancel")};
        for (const QString& text : m_refusing ? refuse : keep)
            if (!text.isEmpty())
                answers << QString(text).remove(u'&');
        QStringList buttons;
        for (int i = 0; i < 3; ++i)
            if (QPushButton* button = box->Button(i); button && button->isVisible())
                buttons << button->text();
        m_walker.steps().Set(QStringLiteral("%1 \"%2\" [%3]").arg(where, box->Text().simplified().left(80), buttons.join(u'|')));
        // The first visible button that matches wins, in the box's order; "&No" matches "No". With
        // no match, the Esc below is the answer.
        for (int i = 0; i < 3; ++i) {
            QPushButton* button = box->Button(i);
            if (button && button->isVisible() && answers.contains(button->text().remove(u'&'), Qt::CaseInsensitive)) {
                m_refused += m_refusing ? 1 : 0;
                m_walker.Click(where + QStringLiteral(" / ") + button->text(), button, button->rect().center());
                break;
            }
        }
    } else if (!qobject_cast<QMessageBox*>(modal) && !qobject_cast<QFileDialog*>(modal) &&
               m_walker.ModalWalkDepth() < 1) {
        m_walker.EnterModal();
        m_walker.WalkWindow(where, modal, false);
        m_walker.LeaveModal();
    }
    if (window && window->isVisible())
        m_walker.Key(where + QStringLiteral(" / Esc"), window->focusWidget() ? window->focusWidget() : window.data(),
                     Qt::Key_Escape);
    if (window && window->isVisible()) {
        m_walker.findings().Add(where, QStringLiteral("the window does not close on Esc"));
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else
            window->close();
    }
    // The interrupted step gets its name back, so later findings are not put down to this window.
    m_walker.steps().Set(before);
}

} // namespace walk
