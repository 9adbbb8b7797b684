/*
 * Holds the tool bar's buttons in one ordered list and passes their commands, idle updates and
 * tool tips on to a command target and the text tables. Buttons and separators are added first;
 * Relayout then computes places, shows the buttons and stores the separator marks and right end
 * that painting and the size hint use. The status bar class is independent of this and manages a
 * message label followed by a variable number of indicator labels.
 */
#include "ui/bars/ExToolBar.h"

#include "core/ProgramFolder.h"
#include "ui/bars/BarControls.h"
#include "ui/bars/ExButton.h"
#include "ui/UiText.h"
#include "ui/skin/SkinDraw.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr QRgb kToolBarSeparatorColor = 0x808080;
const char* const kLogoFile = "logo.png";

}  // namespace

CExToolBar::CExToolBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    CIdleUpdate::Register(this, [this] { RunIdleUpdate(); });
}

CExToolBar::~CExToolBar() = default;

bool CExToolBar::Create(QWidget* parent, unsigned id)
{
    setParent(parent);
    SetControlId(this, id);
    resize(width(), kMainToolBarHeight);
    m_logo = QImage(ProgramFolder() + QLatin1String(kLogoFile));
    return true;
}

CExButton* CExToolBar::AddButton(int x, int y, unsigned id, int check)
{
    auto* button = new CExButton(this);
    const QRect r(0, 1, kMainButtonSize, kMainButtonSize);
    // This fills the button's placement before Create, which therefore leaves it alone. The
    // rectangle is provisional, as Relayout moves the button.
    button->SetAppearance(r.x(), r.y(), r.width(), r.height(), x, y, false);
    button->Create(this, r, id, check != 0, false, false);
    // Tool tip events of the button now reach this bar's eventFilter first.
    button->installEventFilter(this);
    m_controls.append(button);
    return button;
}

void CExToolBar::AddSeparator()
{
    // The null entry keeps the place in the list, so control indexes and layout positions stay in
    // step.
    m_controls.append(nullptr);
}

QWidget* CExToolBar::GetCtrl(int index) const
{
    // Null can mean a separator as well as an index out of range.
    return index >= 0 && index < m_controls.size() ? m_controls[index] : nullptr;
}

void CExToolBar::ClearAll()
{
    for (QWidget* w : m_controls)
        delete w;
    m_controls.clear();
    m_marks.clear();
    m_textSection = 0xFFFFFFFFu;
    update();
}

int CExToolBar::Relayout()
{
    const QList<BarEntry> entries = BarEntries(m_controls);
    const MainBarLayout layout = LayoutMainToolBar(entries);
    if (entries.isEmpty())
        return 0;
    m_marks = layout.marks;
    m_rightEnd = layout.rightEnd;
    for (int i = 0; i < m_controls.size(); ++i) {
        if (QWidget* w = m_controls[i]) {
            // Positions are indexed like the controls, separators included; null entries are just
            // passed over.
            w->move(layout.positions[i]);
            w->show();
        }
    }
    update();
    return layout.height;
}

QString CExToolBar::ToolTipFor(const QWidget* control) const
{
    if (m_textSection == 0xFFFFFFFFu)
        return {};
    // Section 0 looks up text type 0, and a section such as 5 looks up type 1, with the control id
    // as the key.
    const int type = m_textSection == 0 ? 0 : 1;
    return ControlToolTipPart(UiText(type, m_textSection, ControlId(control)), control);
}

CCommandTarget* CExToolBar::Target() const
{
    // The owner must not be this bar itself: OnCmdMsg would then call itself without end.
    return m_owner ? m_owner : FindCommandOwner(this);
}

int CExToolBar::OnCmdMsg(unsigned id)
{
    if (CCommandTarget* target = Target())
        return target->OnCmdMsg(id);
    return OwnCommand(id);
}

void CExToolBar::RunIdleUpdate()
{
    if (isVisible())
        UpdateCommandControls(m_controls, Target(), NoHandlerRule::Disable, 0, 0);
}

QSize CExToolBar::sizeHint() const
{
    return {m_rightEnd, kMainToolBarHeight};
}

void CExToolBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect all(0, 0, width(), kMainToolBarHeight);
    if (!DrawSkin(p, all, kMainToolBarSkin)) {
        QLinearGradient g(0, 0, 0, kMainToolBarHeight);
        g.setColorAt(0, palette().color(QPalette::Button).lighter(110));
        g.setColorAt(1, palette().color(QPalette::Button).darker(108));
        p.fillRect(rect(), g);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
    if (!m_logo.isNull()) {
        const int x = MainToolBarLogoX(width(), m_rightEnd, m_logo.width());
        // A negative x means the logo is not drawn. Vertically it is centred and moved one pixel
        // down: in a bar 36 high, a logo of 20 starts at y = (36 - 20) / 2 + 1 = 9.
        if (x >= 0)
            p.drawImage(QPoint(x, (height() - m_logo.height()) / 2 + 1), m_logo);
    }
    p.setPen(QColor::fromRgb(kToolBarSeparatorColor));
    for (const BarMark& m : m_marks)
        p.drawLine(m.x + 3, 4, m.x + 3, 31);
}

void CExToolBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The logo's place depends on the width, so a new size needs a full repaint.
    update();
}

bool CExToolBar::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* control = qobject_cast<QWidget*>(watched);
        ShowBarToolTip(e, control, ToolTipFor(control));
        // Returning true ends the event here, so the button does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- CExStatusBar -------------------------------------------------------------------------

CExStatusBar::CExStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    m_message = new QLabel(this);
    // The stretch of 1 gives the message the width that the indicators leave free.
    addWidget(m_message, 1);
}

CExStatusBar::~CExStatusBar() = default;

void CExStatusBar::SetIndicatorCount(int count)
{
    // The count includes the message pane: 3 keeps two indicators. Surplus ones go from the end,
    // so lower pane numbers keep their labels, and a count of 0 or less stops once the list is
    // empty.
    while (m_panes.size() + 1 > count && !m_panes.isEmpty())
        delete m_panes.takeLast();
    while (m_panes.size() + 1 < count) {
        auto* pane = new QLabel(this);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        addPermanentWidget(pane);
        m_panes.append(pane);
    }
}

void CExStatusBar::SetPaneText(int pane, const QString& text)
{
    if (pane == 0)
        m_message->setText(text);
    else if (pane > 0 && pane <= m_panes.size())
        m_panes[pane - 1]->setText(text);
}

void CExStatusBar::SetPaneMinimumText(int pane, const QString& text)
{
    if (pane <= 0 || pane > m_panes.size())
        return;
    QLabel* label = m_panes[pane - 1];
    const QMargins margins = label->contentsMargins();
    // With a text 30 wide, a frame width of 1, side margins of 1 and a label margin of 0 this
    // gives 30 + 2 + 1 + 1 = 34. The font is measured now, so a later font change needs another
    // call.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 2 * label->frameWidth() + margins.left()
                           + margins.right() + 2 * label->margin());
}

QString CExStatusBar::PaneText(int pane) const
{
    if (pane == 0)
        return m_message->text();
    if (pane > 0 && pane <= m_panes.size())
        return m_panes[pane - 1]->text();
    return {};
}

void CExStatusBar::paintEvent(QPaintEvent* e)
{
    {
        // The inner block ends this painter before the base class opens its own, since a widget
        // can have only one active painter at a time.
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
    }
    QStatusBar::paintEvent(e);
}

#include "moc_ExToolBar.cpp"
