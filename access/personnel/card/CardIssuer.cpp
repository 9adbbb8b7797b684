/*
 * Turns the digits and Enter typed anywhere in the application into card entries while the filter
 * is installed. Each key event is sorted by IssuerKey; digits collect in the shared buffer on
 * release, and Enter takes the number out and queues the entry callback.
 */
#include "access/personnel/card/CardIssuer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

// The digit of a main-keyboard key, -1 for Enter, -2 for any other key.
int IssuerKey(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return -1;
    // Keypad digits carry KeypadModifier and so fall through to -2, while the keypad's Enter
    // counts as Enter above.
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9 && !(key.modifiers() & Qt::KeypadModifier))
        return key.key() - Qt::Key_0;
    return -2;
}

} // namespace

CardIssuerFilter::CardIssuerFilter(EntryFn entry, QObject* parent) : QObject(parent), m_entry(std::move(entry)) {}

CardIssuerFilter::~CardIssuerFilter()
{
    Remove();
}

card_rules::IssuerBuffer& CardIssuerFilter::Buffer()
{
    static card_rules::IssuerBuffer buffer;
    return buffer;
}

bool CardIssuerFilter::Install()
{
    if (m_installed)
        return true;
    if (!QCoreApplication::instance())
        return false;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
    return true;
}

void CardIssuerFilter::Remove()
{
    // The application object may already be gone when the destructor gets here.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool CardIssuerFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const int digit = IssuerKey(key);
    // Other keys go on to the window they were meant for.
    if (digit == -2)
        return false;
    // Swallowed; only a real release counts.
    if (event->type() == QEvent::KeyRelease && !key.isAutoRepeat()) {
        card_rules::IssuerBuffer& buffer = Buffer();
        if (digit >= 0) {
            buffer.digit(digit);
        } else {
            quint64 typed = 0;
            bool eight = false;
            // The callback is copied into the timer, and this filter is the timer's context:
            // destroying the filter first cancels the pending entry.
            if (buffer.enter(typed, eight) && m_entry) {
                // The entry is taken up after the key's delivery, as a posted message would be.
                QTimer::singleShot(0, this, [entry = m_entry, typed, eight] { entry(typed, eight); });
            }
        }
    }
    return true;
}

#include "moc_CardIssuer.cpp"
