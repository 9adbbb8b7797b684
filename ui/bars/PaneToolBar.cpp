/*
 * Builds, lays out and paints the tool bars and passes their commands on to an owner. In the
 * wrapping bars the controls stay hidden until Relayout has turned the control list into
 * positions, separator marks and the x of the information text; paintEvent then draws from those
 * stored results. Separators are null entries in that list, so an index means the same in the
 * controls and in the layout. Enabling runs apart from this: an idle pass updates the controls
 * through the owner, under the limits DisableForOp has stored.
 */
#include "ui/bars/PaneToolBar.h"

#include "core/TextConvert.h"
#include "core/VersionControl.h"
#include "ui/bars/BarControls.h"
#include "ui/bars/ExButton.h"
#include "ui/UiText.h"
#include "ui/maskedit/MaskEdit.h"
#include "ui/skin/SkinDraw.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int kToolTipIdOffset = 2000;
// The alpha bits are zero, which QColor::fromRgb ignores, giving an opaque grey; fromRgba would
// make the lines invisible.
constexpr QRgb kPaneBarSeparatorColor = 0x808080;
constexpr int kEditHeight = 17;
const char* const kTextIdProperty = "korvelTextId";

void FillBarRow(QPainter& p, const QRect& r, const QPalette& pal)
{
    if (!DrawSkin(p, r, kPaneBarSkin))
        p.fillRect(r, pal.color(QPalette::Button));
}

}  // namespace

// ---- CPaneBarBase -------------------------------------------------------------------------

CPaneBarBase::CPaneBarBase(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the background of such a widget, so the paintEvent of a derived bar has to
    // cover its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CIdleUpdate::Register(this, [this] { RunIdleUpdate(); });
}

CPaneBarBase::~CPaneBarBase() = default;

// Without an owner set, the ancestors are searched anew at each call, so the answer follows the
// bar when Create or a later setParent moves it.
CCommandTarget* CPaneBarBase::Owner() const
{
    return m_owner ? m_owner : FindCommandOwner(this);
}

int CPaneBarBase::OnCmdMsg(unsigned id)
{
    if (CCommandTarget* owner = Owner())
        return owner->OnCmdMsg(id);
    return OwnCommand(id);
}

void CPaneBarBase::DisableForOp(unsigned allowedCommand, int flag)
{
    m_allowedCommand = allowedCommand;
    m_opFlag = flag;
}

void CPaneBarBase::OnUpdateCmdUI(CCommandTarget* target, int disableIfNoHandler)
{
    UpdateCommandControls(Controls(), target,
                          disableIfNoHandler ? NoHandlerRule::EnableIfCommandExists : NoHandlerRule::Keep, m_opFlag,
                          m_allowedCommand);
}

// A hidden bar is skipped, so its controls keep their old states until a pass after it is shown.
// Code that needs current states at once can call this directly.
void CPaneBarBase::RunIdleUpdate()
{
    if (m_updateEnabled && isVisible())
        OnUpdateCmdUI(Owner(), 1);
}

QString CPaneBarBase::SectionToolTip(unsigned id) const
{
    if (m_toolTipSection == -1)
        return {};
    // Section 0 reads text type 0, any other section type 1. For id 19, section 0 gives the key
    // (0, 0, 2019) and section 5 gives (1, 5, 2019).
    const int type = m_toolTipSection == 0 ? 0 : 1;
    return UiText(type, unsigned(m_toolTipSection), id + kToolTipIdOffset);
}

QString CPaneBarBase::ToolTipFor(const QWidget* control) const
{
    return LeftWhole(SectionToolTip(ControlId(control)), kToolTipMaxChars);
}

void CPaneBarBase::WatchToolTip(QWidget* control)
{
    control->installEventFilter(this);
}

bool CPaneBarBase::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* control = qobject_cast<QWidget*>(watched);
        ShowBarToolTip(e, control, control ? ToolTipFor(control) : QString());
        // Consumed even when the text is empty, so that the control does not go on to its own tool
        // tip handling.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- CPaneToolBar -------------------------------------------------------------------------

CPaneToolBar::CPaneToolBar(QWidget* parent) : CPaneBarBase(parent) {}

CPaneToolBar::~CPaneToolBar() = default;

bool CPaneToolBar::Create(QWidget* parent, const QRect& rect, unsigned id)
{
    setParent(parent);
    SetControlId(this, id);
    setGeometry(rect);
    show();
    return true;
}

bool CPaneToolBar::AddButton(int, int imageX, int imageY, unsigned id, int check)
{
    auto* button = new CExButton(this);
    // The x comes from the buttons and separators added so far and is not computed again. Buttons
    // and separators must therefore be added from left to right; a separator added later does not
    // shift the buttons already there.
    const QRect r(PaneBarButtonX(int(m_buttons.size()), int(m_separators.size())), 1, kPaneButtonWidth,
                  kPaneButtonHeight);
    button->SetAppearance(r.x(), r.y(), r.width(), r.height(), imageX, imageY, false);
    button->Create(this, r, id, check != 0, true, false);
    WatchToolTip(button);
    m_buttons.append(button);
    return true;
}

bool CPaneToolBar::AddSeparator(int precedingButton)
{
    m_separators.append(precedingButton);
    return true;
}

CExButton* CPaneToolBar::GetButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

QList<QWidget*> CPaneToolBar::Controls() const
{
    QList<QWidget*> out;
    for (CExButton* b : m_buttons)
        out.append(b);
    return out;
}

void CPaneToolBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // Leaves out the lowest pixel row, which the dark line below covers.
    FillBarRow(p, r.adjusted(0, 0, 0, -1), palette());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, r.height() - 1, r.width(), r.height() - 1);
    p.setPen(QColor::fromRgb(kPaneBarSeparatorColor));
    for (int i = 0; i < m_separators.size(); ++i) {
        const int x = PaneBarSeparatorX(m_separators[i], i);
        p.drawLine(x, 4, x, r.height() - 5);
    }
}

// ---- CExPaneToolBar -----------------------------------------------------------------------

CExPaneToolBar::CExPaneToolBar(QWidget* parent) : CPaneBarBase(parent) {}

CExPaneToolBar::~CExPaneToolBar() = default;

bool CExPaneToolBar::Create(QWidget* parent, const QRect& rect, unsigned id)
{
    setParent(parent);
    SetControlId(this, id);
    setGeometry(rect);
    show();
    return true;
}

CExButton* CExPaneToolBar::AddButton(int imageX, int imageY, unsigned id, int check)
{
    auto* button = new CExButton(this);
    button->SetAppearance(0, 1, kPaneButtonWidth, kPaneButtonHeight, imageX, imageY, false);
    button->Create(this, QRect(0, 1, kPaneButtonWidth, kPaneButtonHeight), id, check != 0, false, false);
    WatchToolTip(button);
    m_controls.append(button);
    return button;
}

// Makes the edit box without entering it in m_controls. The caller has to append it, or Relayout
// will never place or show it.
CMaskEdit* CExPaneToolBar::MakeEdit(int width, unsigned id, bool digitsOnly)
{
    auto* edit = new CMaskEdit(this);
    SetControlId(edit, id);
    edit->setGeometry(0, 0, width, kEditHeight);
    edit->setFont(UiFont());
    edit->SetDigitsOnly(digitsOnly);
    edit->setTextMargins(1, 0, 1, 0);
    edit->setFrame(true);
    edit->hide();
    WatchToolTip(edit);
    return edit;
}

CMaskEdit* CExPaneToolBar::AddEdit(int width, unsigned id, int digitsOnly, int limit, int)
{
    CMaskEdit* edit = MakeEdit(width, id, digitsOnly != 0);
    if (limit != 0 && !digitsOnly)
        edit->SetLimitText(limit);
    m_controls.append(edit);
    return edit;
}

void CExPaneToolBar::AddSeparator()
{
    // The null entry holds the separator's place, which keeps the indexes of m_controls equal to
    // those of the layout positions.
    m_controls.append(nullptr);
}

QWidget* CExPaneToolBar::GetCtrl(int index) const
{
    return index >= 0 && index < m_controls.size() ? m_controls[index] : nullptr;
}

QWidget* CExPaneToolBar::GetCtrlByID(unsigned id) const
{
    for (QWidget* w : m_controls) {
        if (w && ControlId(w) == id)
            return w;
    }
    return nullptr;
}

// Unlike the list of CPaneToolBar, this one contains null entries for the separators, so code that
// walks it must test each pointer.
QList<QWidget*> CExPaneToolBar::Controls() const
{
    return m_controls;
}

void CExPaneToolBar::ApplyLayout(const WrappedBarLayout& layout)
{
    m_marks = layout.marks;
    m_extraRows = layout.extraRows;
    m_infoX = layout.infoX;
    for (int i = 0; i < m_controls.size() && i < layout.positions.size(); ++i) {
        if (QWidget* w = m_controls[i]) {
            // A negative x means the layout gives no place to this entry; the control is neither
            // moved nor shown.
            if (layout.positions[i].x() < 0)
                continue;
            w->move(layout.positions[i]);
            w->show();
        }
    }
}

// Moves the controls for the given width but does not resize the bar; the caller has to apply the
// returned height. An empty bar returns 0 and keeps the results of its last layout.
int CExPaneToolBar::Relayout(int width)
{
    if (m_controls.isEmpty())
        return 0;
    // The width −1 tells the layout not to reserve room for the text; it is measured only when
    // KeepInfoWhole is on and there is a text.
    const int textWidth =
        m_infoWhole && !m_infoText.isEmpty() ? QFontMetrics(UiFont()).horizontalAdvance(m_infoText) : -1;
    const WrappedBarLayout layout = LayoutWrappedBar(BarEntries(m_controls), width, m_minWidth, m_rowHeight, textWidth);
    ApplyLayout(layout);
    update();
    return layout.height;
}

void CExPaneToolBar::UpdateInfo(const QString& text)
{
    m_infoText = text;
    // Only the text area in the last row is repainted, and the oversized rectangle is clipped to
    // the widget. An m_infoX of 0 means no layout has given the text a place yet. The controls are
    // not laid out again, even if the new text is longer.
    if (m_infoX != 0)
        update(QRect(m_infoX, m_extraRows * m_rowHeight, 65535, 65535));
}

QString CExPaneToolBar::ToolTipFor(const QWidget* control) const
{
    return ControlToolTipPart(SectionToolTip(ControlId(control)), control);
}

void CExPaneToolBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // One extra row makes two rows, the second starting at y = m_rowHeight. The last fill is one
    // pixel shorter, leaving room for the line along the bar's bottom.
    const int rows = m_extraRows + 1;
    for (int row = 0; row < rows; ++row) {
        const bool last = row == rows - 1;
        FillBarRow(p, QRect(0, row * m_rowHeight, width(), m_rowHeight - (last ? 1 : 0)), palette());
        if (LinePerRow() && !last) {
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(0, (row + 1) * m_rowHeight - 1, width(), (row + 1) * m_rowHeight - 1);
        }
    }
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, height() - 1, width(), height() - 1);
    p.setPen(QColor::fromRgb(kPaneBarSeparatorColor));
    for (const BarMark& m : m_marks)
        p.drawLine(m.x + 3, m.row * m_rowHeight + 4, m.x + 3, (m.row + 1) * m_rowHeight - 5);
    if (!m_infoText.isEmpty() && m_infoX > 0) {
        p.setFont(UiFont());
        p.setPen(palette().color(QPalette::ButtonText));
        const QRect textRect(m_infoX, m_extraRows * m_rowHeight, std::max(0, width() - m_infoX), m_rowHeight);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_infoText);
    }
}

// ---- CExPaneToolBar2 ----------------------------------------------------------------------

CExPaneToolBar2::CExPaneToolBar2(QWidget* parent) : CExPaneToolBar(parent) {}

CExPaneToolBar2::~CExPaneToolBar2() = default;

CExButton* CExPaneToolBar2::AddButton(int imageX, int imageY, unsigned textId, unsigned id, int check)
{
    CExButton* button = CExPaneToolBar::AddButton(imageX, imageY, id, check);
    // Stored as a dynamic property, so buttons and edit boxes can both carry a text id without a
    // common base class for it; TextId reads it back.
    button->setProperty(kTextIdProperty, textId);
    return button;
}

CMaskEdit* CExPaneToolBar2::AddEdit(int width, unsigned textId, unsigned id, int limit, int digitsOnly, int, int)
{
    CMaskEdit* edit = MakeEdit(width, id, digitsOnly != 0);
    if (limit > 0)
        edit->SetLimitText(limit);
    edit->setProperty(kTextIdProperty, textId);
    AppendControl(edit);
    return edit;
}

int CExPaneToolBar2::Relayout(int width)
{
    if (m_controls.isEmpty())
        return 0;
    // Here the text is measured whatever KeepInfoWhole says, and an empty text counts as width 0
    // instead of −1.
    const int textWidth = m_infoText.isEmpty() ? 0 : QFontMetrics(UiFont()).horizontalAdvance(m_infoText);
    const WrappedBarLayout layout = LayoutWrappedBar(BarEntries(m_controls), width, m_minWidth, m_rowHeight, textWidth);
    ApplyLayout(layout);
    update();
    return layout.height;
}

// The text width can change the number of rows, so the controls are placed first and the needed
// height is compared with the present one. If they agree, or there is no parent to ask, a repaint
// is enough.
void CExPaneToolBar2::UpdateInfo(const QString& text)
{
    m_infoText = text;
    const int needed = Relayout(width());
    if (needed == height() || !parentWidget()) {
        update(QRect(m_infoX, m_extraRows * m_rowHeight, 65535, 65535));
        return;
    }
    // The parent places its bar in its resize handling.
    QResizeEvent relayout(parentWidget()->size(), parentWidget()->size());
    // Old and new size are equal because the parent itself has not changed; the event only makes
    // it run its placing code. sendEvent returns after that has happened, so the bar has been
    // placed when UpdateInfo ends.
    QCoreApplication::sendEvent(parentWidget(), &relayout);
}

// Returns 0 for a null control and for one without a text id, so 0 cannot be told apart from a
// stored 0.
unsigned TextId(const QWidget* control)
{
    return control ? control->property(kTextIdProperty).toUInt() : 0;
}

// The meaning of p2 and p6 depends on the kind: {1, 0, 46, 0, 7, 0, 300, 1} adds a button with
// image (46, 0), text id 7, command 300 and the check flag, whereas in an edit field p2 is the
// text limit. Null descs give an empty bar and still return 1. The controls appear only after a
// Relayout.
int CreateToolBar(CExPaneToolBar2& bar, QWidget* parent, int count, const tagToolDesc* descs, int id, int section)
{
    bar.SetToolTipSection(section);
    if (!bar.Create(parent, QRect(0, 0, 65535, 65535), unsigned(id)))
        return 0;
    const bool expert = GetVersionControl()->m_bExpertMode != 0;
    for (int i = 0; i < count && descs; ++i) {
        const tagToolDesc& d = descs[i];
        if (d.expertOnly && !expert)
            continue;
        switch (d.kind) {
        case 0: bar.AddSeparator(); break;
        case 1: bar.AddButton(d.p1, d.p2, unsigned(d.p3), unsigned(d.p5), d.p6); break;
        case 2: bar.AddEdit(d.p1, unsigned(d.p3), unsigned(d.p5), d.p2, d.p6, 0, 0); break;
        default: break;
        }
    }
    return 1;
}

#include "moc_PaneToolBar.cpp"
