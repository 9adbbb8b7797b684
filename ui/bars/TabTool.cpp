/*
 * Runs a row of tabs: CTabTool owns the buttons, keyed by command id, and CExTabButton tracks the
 * mouse and paints one tab. A click is first offered to the host through OnTabClicking, which can
 * stop it, and is then sent to the owner as a command. The selection of the row changes in
 * SetCurrent, which also lays the buttons out again because a selected tab is measured
 * differently. Until the first SetCurrent after SetTool, the buttons have no size.
 */
#include "ui/bars/TabTool.h"

#include "ui/MouseCaptureWatch.h"
#include "ui/bars/BarLayout.h"
#include "ui/UiText.h"
#include "ui/FrameworkMessages.h"
#include "ui/skin/SkinDraw.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kTabSkinRowHeight = 27;
constexpr int kTabSkinSelectedEndOffset = 29;
// The stretch between the two ends of a tab in the skin: it starts at x 5 and is 69 wide, so the
// right end begins at 74.
constexpr int kTabSkinMiddlePiece = 69;
constexpr int kTabCaptionPadding = 40;

}  // namespace

// ---- CExTabButton -------------------------------------------------------------------------

CExTabButton::CExTabButton(QWidget* parent)
    : QWidget(parent), m_captureWatch(std::make_unique<MouseCaptureWatch>(this, [this] { LoseMouse(); }))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CExTabButton::~CExTabButton() = default;

bool CExTabButton::Create(QWidget* parent, unsigned textSection, unsigned commandId, int first, int last,
                          bool autoCheck)
{
    setParent(parent);
    m_textSection = textSection;
    m_commandId = commandId;
    m_first = first;
    m_last = last;
    m_autoCheck = autoCheck ? 1 : 0;
    SetControlId(this, commandId);
    setGeometry(0, 0, 0, 0);
    show();
    return true;
}

QString CExTabButton::Caption() const
{
    return UiText(1, m_textSection, m_commandId - kTabCommandBase);
}

bool CExTabButton::GetSize(QSize& size) const
{
    const int textWidth = QFontMetrics(UiFont()).horizontalAdvance(Caption());
    size = TabButtonSize(textWidth, m_selected != 0);
    return true;
}

void CExTabButton::OnMouseLeave()
{
    // A press carried outside still holds the mouse until its release.
    if (!m_leftDown)
        m_captureWatch->Stop();
    m_capture = 0;
    m_hot = 0;
    update();
}

void CExTabButton::LoseMouse()
{
    // Cleared first, because OnMouseLeave stops the watch only when no press is pending.
    m_leftDown = false;
    OnMouseLeave();
}

void CExTabButton::OnMouseHover()
{
    m_hot = 1;
    update();
}

void CExTabButton::mouseMoveEvent(QMouseEvent* e)
{
    // The release went where this button could not see it.
    if (m_leftDown && !(e->buttons() & Qt::LeftButton))
        m_leftDown = false;
    const bool inside = rect().contains(e->position().toPoint());
    // m_capture records that the pointer is known to be inside, so the hover starts once per entry
    // and not at each move.
    if (inside && !m_capture) {
        m_capture = 1;
        m_captureWatch->Start();
        OnMouseHover();
    } else if (!inside && m_capture) {
        OnMouseLeave();
    }
    QWidget::mouseMoveEvent(e);
}

void CExTabButton::leaveEvent(QEvent* e)
{
    if (m_capture)
        OnMouseLeave();
    QWidget::leaveEvent(e);
}

void CExTabButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_captureWatch->Start();
    }
    QWidget::mousePressEvent(e);
}

void CExTabButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a press that kept the mouse ends in a click.
    const bool pressed = m_leftDown && e->button() == Qt::LeftButton;
    if (e->button() == Qt::LeftButton)
        m_leftDown = false;
    if (!pressed || !rect().contains(e->position().toPoint())) {
        // The pointer left during the press, when OnMouseLeave had to keep the watch running. With
        // m_leftDown now cleared, this second call stops it.
        if (!m_capture)
            OnMouseLeave();
        QWidget::mouseReleaseEvent(e);
        return;
    }
    auto* host = dynamic_cast<CTabClickHost*>(parentWidget());
    // A nonzero answer cancels the click: the selection stays as it is and no command is sent.
    if (host && host->OnTabClicking(m_commandId)) {
        m_capture = 0;
        return;
    }
    if (m_hot && m_autoCheck)
        m_selected = m_selected ? 0 : 1;
    // Without auto-check, a click on the tab already selected sends nothing.
    if (!m_selected)
        SendCommandToOwner(this, m_commandId);
    m_capture = 0;
}

void CExTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Selected wins over hot. The state picks the skin row: 0, 27 or 54 pixels down. A selected
    // tab is 29 high with ends 5 wide, the others 27 with ends 4 wide.
    const int s = m_selected ? 2 : (m_hot ? 1 : 0);
    const int h = s == 2 ? 29 : 27;
    const int e = s == 2 ? 5 : 4;
    p.setFont(UiFont());
    const QString caption = Caption();
    const int w = p.fontMetrics().horizontalAdvance(caption) + kTabCaptionPadding;
    const int row = s * kTabSkinRowHeight;

    // Unselected ends start at x 1 instead of 0, so both kinds end where the middle piece begins,
    // at x 5. The first tab, when selected, takes its left end from y 54 + 29 = 83.
    bool skinned = DrawSkin(p, QRect(0, 0, e, h),
                            QRect(s == 2 ? 0 : 1, row + (m_first && s == 2 ? kTabSkinSelectedEndOffset : 0), e, h));
    if (skinned) {
        // The middle is tiled, not stretched: a caption 60 wide gives w = 100, drawn as one piece
        // of 69 and one of 31.
        for (int x = 0; x < w; x += kTabSkinMiddlePiece) {
            const int piece = std::min(kTabSkinMiddlePiece, w - x);
            DrawSkin(p, QRect(e + x, 0, piece, h), QRect(5, row, piece, h));
        }
        DrawSkin(p, QRect(e + w, 0, e, h), QRect(74, row + (m_last && s == 2 ? kTabSkinSelectedEndOffset : 0), e, h));
    } else {
        // Plain look: the bar's colour around a rounded tab; the selected tab is the page
        // colour and stands higher.
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Window).darker(106));
        QPainterPath path;
        // The path reaches 4 pixels below the widget, so the lower corners and edge are cut off
        // and the tab looks open at the bottom.
        path.addRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() + 4.0), 4, 4);
        QColor face = s == 2 ? pal.color(QPalette::Base) : pal.color(QPalette::Button);
        if (s == 1)
            face = face.lighter(108);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, face);
        p.setPen(pal.color(QPalette::Mid));
        p.drawPath(path);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(QRect(e, 0, w, h - (s == 2 ? 1 : 2)), Qt::AlignCenter | Qt::TextSingleLine, caption);
}

// ---- CTabTool -----------------------------------------------------------------------------

CTabTool::CTabTool(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTabTool::~CTabTool()
{
    Clear();
}

bool CTabTool::Create(QWidget* parent, unsigned id)
{
    setParent(parent);
    SetControlId(this, id);
    resize(width(), kTabToolHeight);
    return true;
}

// Replaces all the tabs. For {3, 5} the command ids are kTabCommandBase + 3 and + 5, with the
// first and last flags on the respective ends. The numbers must differ, since the map holds one
// button per id. No tab is current afterwards.
void CTabTool::SetTool(unsigned textSection, int count, const int* tabs)
{
    Clear();
    for (int i = 0; i < count && tabs; ++i) {
        auto* button = new CExTabButton(this);
        const unsigned commandId = kTabCommandBase + unsigned(tabs[i]);
        button->Create(this, textSection, commandId, i == 0, i == count - 1);
        m_buttons[commandId] = button;
    }
    update();
}

// Deleting a button also takes it out of the child list, so Qt does not delete it again. m_current
// has to be reset with the map, as it points to one of these buttons.
void CTabTool::Clear()
{
    for (auto& [id, button] : m_buttons)
        delete button;
    m_buttons.clear();
    m_current = nullptr;
}

CExTabButton* CTabTool::Button(unsigned tab) const
{
    const auto it = m_buttons.find(kTabCommandBase + tab);
    return it == m_buttons.end() ? nullptr : it->second;
}

// An unknown tab returns false and leaves the current one selected; the tab already current
// returns true without a new layout.
bool CTabTool::SetCurrent(unsigned tab)
{
    CExTabButton* button = Button(tab);
    if (!button)
        return false;
    if (button == m_current)
        return true;
    if (m_current) {
        m_current->SetCheck(0);
        update(m_current->geometry().adjusted(-1, 0, 1, 0).intersected(QRect(0, 2, width(), height())));
    }
    m_current = button;
    // Raised so that it is painted over its neighbours wherever they overlap.
    button->raise();
    button->SetCheck(1);
    Relayout();
    return true;
}

// Needs a current tab, because the layout takes the selected index; without one it only repaints.
// The buttons are placed in the order in which the map yields them.
void CTabTool::Relayout()
{
    if (!m_current || m_buttons.empty()) {
        update();
        return;
    }
    QList<QSize> sizes;
    int selected = -1;
    QList<CExTabButton*> order;
    for (auto& [id, button] : m_buttons) {
        QSize size;
        button->GetSize(size);
        if (button == m_current)
            selected = int(order.size());
        sizes.append(size);
        order.append(button);
    }
    const QList<QPoint> positions = LayoutTabButtons(sizes, selected);
    for (int i = 0; i < order.size(); ++i) {
        order[i]->setGeometry(QRect(positions[i], sizes[i]));
        order[i]->update();
    }
    update();
}

QSize CTabTool::CalcFixedLayout(bool stretch, bool horizontal) const
{
    // Only with both flags off is the row's width fixed and its height free; every other
    // combination fixes the height, with 32767 standing for as wide as possible.
    if (!stretch && !horizontal)
        return {width(), 32767};
    return {32767, m_buttons.empty() ? kTabToolEmptyHeight : kTabToolHeight};
}

int CTabTool::OnCmdMsg(unsigned id)
{
    // Ids below 0x100 are tab numbers without kTabCommandBase. They count as handled even when no
    // such tab exists, so they do not reach the owner.
    if (id < 0x100) {
        SetCurrent(id);
        return 1;
    }
    if (CCommandTarget* owner = FindCommandOwner(this))
        return owner->OnCmdMsg(id);
    return OwnCommand(id);
}

// Called by a button for its click. The search starts at the parent, since this row is itself a
// host and would find itself. The nearest host decides and receives 0, not the tab's id; without a
// host the click goes on.
int CTabTool::OnTabClicking(unsigned)
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<CTabClickHost*>(w))
            return host->OnTabClicking(0);
    }
    return 0;
}

void CTabTool::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (DrawSkin(p, QRect(0, 0, width(), kTabToolSkin.height()), kTabToolSkin))
        return;
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, palette().color(QPalette::Window).darker(104));
    g.setColorAt(1, palette().color(QPalette::Window).darker(112));
    p.fillRect(rect(), g);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

#include "moc_TabTool.cpp"
