#include "ui/panes/BgTree.h"
#include "ui/panes/ItemViewMouse.h"

#include "ui/skin/SkinDraw.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

int BgTreePictureY(int clientHeight, int partHeight)
{
    return partHeight > clientHeight ? 0 : clientHeight - partHeight;
}

CBgTree::CBgTree(QWidget* parent) : QTreeWidget(parent)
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

QRect CBgTree::ItemArea(const QTreeWidgetItem* item) const
{
    const QModelIndex index = indexFromItem(item);
    const QRect cell = visualRect(index);
    if (!index.isValid() || cell.isEmpty())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    const int width = std::min(itemDelegateForIndex(index)->sizeHint(option, index).width(), cell.width());
    return QStyle::visualRect(layoutDirection(), cell, QRect(cell.topLeft(), QSize(width, cell.height())));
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

void CBgTree::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(p);
    const bool onItem = item != nullptr && ItemArea(item).contains(p);
    QMouseEvent press = WithoutModifiers(*e);
    if (e->button() == Qt::LeftButton && (onItem || IsOnExpandButton(*this, item, p))) {
        QTreeWidget::mousePressEvent(&press);
        return;
    }
    // Elsewhere (the indent, beside the label, below the items) a press only takes the focus.
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::RightButton && onItem) {
        setCurrentItem(item);
        QTreeWidget::mousePressEvent(&press);
    }
}

void CBgTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Only on an item itself does a double click fold or unfold it.
    const QPoint p = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(p);
    if (item != nullptr && ItemArea(item).contains(p))
        QTreeWidget::mouseDoubleClickEvent(e);
}

void CBgTree::mouseReleaseEvent(QMouseEvent* e)
{
    QMouseEvent release = WithoutModifiers(*e);
    QTreeWidget::mouseReleaseEvent(&release);
}

void CBgTree::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (e->modifiers() & Qt::ControlModifier) {
        if (!ScrollTreeByKey(*this, key))
            e->ignore();
        return;
    }
    // Only the keypad's +, - and * fold; typed, they search as other characters do.
    if ((key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Asterisk)
        && !(e->modifiers() & Qt::KeypadModifier)) {
        keyboardSearch(e->text());
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

#include "moc_BgTree.cpp"
