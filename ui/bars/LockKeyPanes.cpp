/*
 * Reads the Caps Lock and Num Lock state from the X server and mirrors it in two status bar panes.
 * An application-wide event filter notices key and activation events and queues one Update, which
 * calls the reader and writes or empties both panes. The reader is replaceable, so the display
 * logic does not depend on X.
 */
#include "ui/bars/LockKeyPanes.h"

#include "ui/bars/ExToolBar.h"

#include <QApplication>
#include <QEvent>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

LockKeys ReadLockKeys()
{
    LockKeys keys;
#if QT_CONFIG(xcb)
    // The native X interface exists only on the xcb platform; elsewhere both keys report off.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return keys;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    const xcb_screen_t* screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
    if (screen == nullptr)
        return keys;
    // The pointer's modifier mask holds the locked modifiers too: Lock for Caps Lock, and Mod2,
    // where X keymaps put Num Lock.
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    if (reply == nullptr)
        return keys;
    keys.caps = (reply->mask & XCB_MOD_MASK_LOCK) != 0;
    keys.num = (reply->mask & XCB_MOD_MASK_2) != 0;
    // The caller owns an xcb reply and must release it with free. The connection belongs to Qt and
    // stays open.
    std::free(reply);
#endif
    return keys;
}

CLockKeyPanes::CLockKeyPanes(CExStatusBar& bar, int capsPane, const QString& capsText, int numPane,
                             const QString& numText, Reader reader)
    : m_bar(bar), m_capsPane(capsPane), m_capsText(capsText), m_numPane(numPane), m_numText(numText),
      m_reader(std::move(reader))
{
    // The bar ignores pane numbers it does not have, so the indicator count must be set before
    // this object is built. The bar is held by reference and must outlive it.
    m_bar.SetPaneMinimumText(m_capsPane, m_capsText);
    m_bar.SetPaneMinimumText(m_numPane, m_numText);
    qApp->installEventFilter(this);
    Update();
}

CLockKeyPanes::~CLockKeyPanes() = default;

void CLockKeyPanes::SetReader(Reader reader)
{
    m_reader = std::move(reader);
    Update();
}

void CLockKeyPanes::Update()
{
    // Cleared first, so that an event arriving from here on queues a fresh read.
    m_updatePosted = false;
    // An empty reader counts as both keys off.
    const LockKeys keys = m_reader ? m_reader() : LockKeys{};
    m_bar.SetPaneText(m_capsPane, keys.caps ? m_capsText : QString());
    m_bar.SetPaneText(m_numPane, keys.num ? m_numText : QString());
}

bool CLockKeyPanes::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::WindowActivate:
    case QEvent::ApplicationStateChange:
        // Read once the key has done its work, and once for the events of one key.
        if (!m_updatePosted) {
            m_updatePosted = true;
            QMetaObject::invokeMethod(this, &CLockKeyPanes::Update, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    // The base filter returns false, so the events go on to their receivers.
    return QObject::eventFilter(watched, e);
}

#include "moc_LockKeyPanes.cpp"
