#include "ui/panes/BgTree.h"

#include "ui/panes/ItemViewMouse.h"
#include "ui/skin/SkinDraw.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

int BgTreePictureY(int clientHeight, int partHeight)
{
    return partHeight > clientHeight ? 0 : clientHeight - partHeight;
}

CBgTree::CBgTree(QWidget* parent) : CTreeCtrl(parent)
{
    setHeaderHidden(true);
    new ItemViewMouseRules(this);
}

CBgTree::~CBgTree() = default;

void CBgTree::SetBackground(const QRect& skinPart)
{
    m_background = skinPart;
    // Items are drawn over the picture: the view's own background stays transparent.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_background.isEmpty() ? QColor(Qt::white) : QColor(Qt::transparent));
    setPalette(pal);
    viewport()->update();
}

void CBgTree::paintEvent(QPaintEvent* e)
{
    {
        QPainter p(viewport());
        const QRect client = viewport()->rect();
        p.fillRect(client, isEnabled() ? QColor(Qt::white) : palette().color(QPalette::Button));
        if (!m_background.isEmpty()) {
            const QRect dest(0, BgTreePictureY(client.height(), m_background.height()), m_background.width(),
                             m_background.height());
            DrawSkin(p, dest, m_background);
        }
    }
    QTreeWidget::paintEvent(e);
}

namespace {

// One item is selected at a time: Ctrl and Shift change nothing (the view's Ctrl+click would
// deselect the item).
QMouseEvent WithoutModifiers(const QMouseEvent& e)
{
    return QMouseEvent(e.type(), e.position(), e.scenePosition(), e.globalPosition(), e.button(), e.buttons(),
                       Qt::NoModifier);
}

} // namespace

bool CBgTree::Refused(QTreeWidgetItem* next) const
{
    return next != nullptr && next != currentItem() && m_selChanging && m_selChanging(next) != 0;
}

void CBgTree::mousePressEvent(QMouseEvent* e)
{
    // The owner may go with a switch the press asked for.
    const QPointer<CBgTree> self(this);
    TakePress(e);
    if (self && m_pressTaken)
        m_pressTaken();
}

void CBgTree::TakePress(QMouseEvent* e)
{
    const HitInfo hit = HitTest(e->position().toPoint());
    QMouseEvent press = WithoutModifiers(*e);
    const bool left = e->button() == Qt::LeftButton;
    if (left && hit.where == Hit::Button) {
        QTreeWidget::mousePressEvent(&press);
        return;
    }
    // Elsewhere (the indent, beside the label, below the items) a press only takes the focus, and
    // so does a press whose change the owner refused.
    setFocus(Qt::MouseFocusReason);
    if (!hit.OnItem() || Refused(hit.item))
        return;
    if (!left)
        setCurrentItem(hit.item);
    QTreeWidget::mousePressEvent(&press);
}

void CBgTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Only on an item itself does a double click fold or unfold it.
    if (HitTest(e->position().toPoint()).OnItem())
        QTreeWidget::mouseDoubleClickEvent(e);
}

void CBgTree::mouseReleaseEvent(QMouseEvent* e)
{
    QMouseEvent release = WithoutModifiers(*e);
    QTreeWidget::mouseReleaseEvent(&release);
}

void CBgTree::keyPressEvent(QKeyEvent* e)
{
    if (!TakeSharedKey(e))
        QTreeWidget::keyPressEvent(e);
}

QModelIndex CBgTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTreeWidget::moveCursor(action, modifiers);
    return Refused(itemFromIndex(target)) ? currentIndex() : target;
}

void CBgTree::MoveToSearched(QTreeWidgetItem* target)
{
    if (!Refused(target))
        setCurrentItem(target);
}

#include "moc_BgTree.cpp"
