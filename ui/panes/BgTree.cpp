#include "ui/panes/BgTree.h"

#include "ui/skin/SkinDraw.h"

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

void CBgTree::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (item != nullptr && ItemArea(item).contains(e->position().toPoint())) {
        setCurrentItem(item);
        QTreeWidget::mousePressEvent(e);
    }
}

#include "moc_BgTree.cpp"
