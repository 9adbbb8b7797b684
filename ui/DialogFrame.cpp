/*
 * Gives fixed-size dialogs a plain title-bar frame, first through Qt window flags and then, on
 * X11, through the window type property. The steps build on each other: SetBoxFrame sets the
 * flags, FixSizeToContents makes the minimum and maximum size equal, and PrepareBoxFrame acts only
 * on windows where IsFixedBox finds both. The window manager's own name decides whether the
 * property is touched at all.
 */
#include "ui/DialogFrame.h"

#include <QGuiApplication>
#include <QLayout>
#include <QWidget>

#include <algorithm>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

Qt::WindowFlags BoxFrameFlags(Qt::WindowFlags current)
{
    // The window type is a value spread over several bits, so the old one must be cleared before
    // Qt::Dialog is added: Qt::Tool is 0xb, and 0xb | 0x3 would still be Qt::Tool.
    const Qt::WindowFlags dropped = Qt::WindowType_Mask | Qt::WindowMinMaxButtonsHint |
                                    Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowFullscreenButtonHint;
    // Keeps the close button only where the dialog had it (Qt gives a dialog one by default).
    return (current & ~dropped) | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           (current & Qt::WindowCloseButtonHint);
}

void SetBoxFrame(QWidget* dialog)
{
    // Qt hides a visible widget when its flags are set this way, so a dialog already on screen
    // would need showing again.
    dialog->setWindowFlags(BoxFrameFlags(dialog->windowFlags()));
}

void FixSizeToContents(QWidget* dialog)
{
    QLayout* layout = dialog->layout();
    if (layout == nullptr)
        return;
    // Brings the layout up to date first, so that the minimum below counts texts changed since the
    // last pass.
    layout->activate();
    const QSize least = layout->totalMinimumSize();
    const int width = std::max(dialog->width(), least.width());
    // Wrapped text needs a height that depends on the width, so the width is settled first. A 300
    // by 120 dialog whose layout needs 340 across, and 150 down at that width, becomes 340 by 150.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : least.height();
    dialog->setFixedSize(width, std::max(dialog->height(), needed));
}

bool IsFixedBox(const QWidget* window)
{
    if (!window->isWindow())
        return false;
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags & (Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint))
        return false;
    return window->minimumSize() == window->maximumSize();
}

QList<QByteArray> BoxWindowTypes(const QString& windowManager)
{
    if (windowManager.compare(QLatin1String("Openbox"), Qt::CaseInsensitive) == 0)
        return {QByteArrayLiteral("_NET_WM_WINDOW_TYPE_TOOLBAR"), QByteArrayLiteral("_NET_WM_WINDOW_TYPE_DIALOG")};
    return {};
}

#if QT_CONFIG(xcb)
namespace {

// Asks the server and waits for the answer, creating the atom if it does not exist yet. A failed
// request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

// The value of a property, or empty.
QByteArray Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
    QByteArray value;
    if (reply && reply->type == type)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply) * (reply->format / 8));
    std::free(reply);
    return value;
}

// The name the running window manager gives itself (_NET_SUPPORTING_WM_CHECK), or empty.
QString WindowManagerName(xcb_connection_t* c, xcb_window_t root)
{
    // The name takes two lookups: the root window's property holds the id of a window owned by the
    // manager, and that window carries the name. Without the first property the name is empty and
    // no types are set.
    const xcb_atom_t check = Atom(c, QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK"));
    const QByteArray child = Property(c, root, check, XCB_ATOM_WINDOW);
    if (child.size() < int(sizeof(xcb_window_t)))
        return {};
    xcb_window_t wm = 0;
    std::memcpy(&wm, child.constData(), sizeof wm);
    const QByteArray name = Property(c, wm, Atom(c, QByteArrayLiteral("_NET_WM_NAME")), Atom(c, QByteArrayLiteral("UTF8_STRING")));
    return QString::fromUtf8(name);
}

} // namespace
#endif

void PrepareBoxFrame(QWidget* dialog)
{
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !IsFixedBox(dialog))
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (c == nullptr)
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr)
        return;
    const QList<QByteArray> types = BoxWindowTypes(WindowManagerName(c, screen->root));
    if (types.isEmpty())
        return;
    QList<xcb_atom_t> atoms;
    for (const QByteArray& type : types)
        atoms.append(Atom(c, type));
    // winId creates the native window if there is none yet, so the property can be set before the
    // window is mapped.
    const auto window = xcb_window_t(dialog->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, QByteArrayLiteral("_NET_WM_WINDOW_TYPE")),
                        XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.constData());
    // xcb buffers requests; this sends the change now.
    xcb_flush(c);
#else
    Q_UNUSED(dialog);
#endif
}
