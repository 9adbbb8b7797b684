/*
 * Puts a page number field into a paged list's bar and keeps it in step with the page text.
 * AddPageBox gives the field an event filter that turns Enter into the Go command; ShowPage later
 * finds the field by its id, so callers need not keep the pointer.
 */
#include "ui/bars/PageBox.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/maskedit/MaskEdit.h"

#include <QKeyEvent>
#include <QPointer>

namespace page_box {
namespace {

// Takes Enter in the box for the bar's Go button.
class EnterRunsGo : public QObject {
public:
    EnterRunsGo(CExPaneToolBar& bar, QObject* box) : QObject(box), m_bar(&bar) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (!m_bar)
            return true;
        // Brings Go's enabled state up to date before it is tested, since the last idle pass may
        // be older than the text just typed.
        m_bar->RunIdleUpdate();
        const QWidget* go = m_bar->GetCtrlByID(kCmdGoPage);
        if (go && go->isEnabled())
            m_bar->OnCmdMsg(kCmdGoPage);
        return true;
    }

private:
    QPointer<CExPaneToolBar> m_bar;
};

} // namespace

CMaskEdit* AddPageBox(CExPaneToolBar& bar, int width)
{
    CMaskEdit* box = bar.AddEdit(width, kCmdPageBox, 1, 0);
    if (box) {
        box->setText(QStringLiteral("1"));
        box->installEventFilter(new EnterRunsGo(bar, box));
    }
    return box;
}

void ShowPage(CExPaneToolBar& bar, int current, int total)
{
    bar.UpdateInfo(Fmt(LangText(1, 10, 10), current, total));
    if (auto* box = qobject_cast<CMaskEdit*>(bar.GetCtrlByID(kCmdPageBox)))
        box->setText(QString::number(current));
}

} // namespace page_box
