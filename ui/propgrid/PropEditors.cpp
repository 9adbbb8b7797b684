#include "ui/propgrid/PropEditors.h"

#include "ui/maskedit/MaskEdit.h"
#include "ui/propgrid/PropList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

namespace {

constexpr int kListDropHeight = 400;  // pixels of entries the drop-down list shows at most

} // namespace

// ---- list ----

PropComboList::PropComboList(CPropList* grid, QWidget* parent) : QComboBox(parent), m_grid(grid) {}

void PropComboList::hidePopup()
{
    QComboBox::hidePopup();
    QPointer<CPropList> grid(m_grid);
    QTimer::singleShot(0, grid, [grid] {
        if (grid)
            grid->OnListClosed();
    });
}

// ---- spin buttons ----

PropSpinButtons::PropSpinButtons(CPropList* grid, QLineEdit* buddy, int min, int max, QWidget* parent)
    : QWidget(parent), m_grid(grid), m_buddy(buddy), m_min(min), m_max(max)
{
    setFocusPolicy(Qt::NoFocus);
}

void PropSpinButtons::Step(int delta)
{
    if (!m_buddy)
        return;
    int64_t value = int64_t(ReadLeadingInt32(m_buddy->text())) + delta;
    if (m_min != 0 || m_max != 0)
        value = std::clamp<int64_t>(value, std::min(m_min, m_max), std::max(m_min, m_max));
    m_buddy->setText(QString::number(value));
    m_grid->OnSpinDelta();
}

void PropSpinButtons::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect up(0, 0, width(), height() / 2);
    const QRect down(0, height() / 2, width(), height() - height() / 2);
    for (const auto& [r, arrow] : {std::pair{up, QStyle::PE_IndicatorArrowUp}, std::pair{down, QStyle::PE_IndicatorArrowDown}}) {
        option.rect = r;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        style()->drawPrimitive(arrow, &option, &painter, this);
    }
}

void PropSpinButtons::mousePressEvent(QMouseEvent* e)
{
    // Only the left button steps; another press ends here.
    if (e->button() != Qt::LeftButton)
        return;
    Step(e->position().y() < height() / 2.0 ? 1 : -1);
}

// ---- date picker ----

PropDatePicker::PropDatePicker(const PropEditorPlan& plan, QWidget* parent) : QWidget(parent)
{
    m_picker = new CInplaceDateTime(this);
    m_picker->setDisplayFormat(plan.dateFormat);
    m_picker->setCalendarPopup(!plan.upDown);
    m_picker->setButtonSymbols(plan.upDown ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    if (plan.checkBox) {
        m_check = new QCheckBox(this);
        m_check->setChecked(true);
        QObject::connect(m_check, &QCheckBox::toggled, m_picker, [this](bool on) { m_picker->ShowNoDate(!on); });
        // A day picked in the calendar is a date given.
        QObject::connect(m_picker, &QDateTimeEdit::dateTimeChanged, m_check, [this] { m_check->setChecked(true); });
        m_picker->installEventFilter(this);
    }
    setFocusProxy(m_picker);
}

bool PropDatePicker::HoldsDate() const
{
    return m_check == nullptr || m_check->isChecked();
}

bool PropDatePicker::eventFilter(QObject* watched, QEvent* e)
{
    // A digit typed or a field stepped gives the picker a date: the box ticks first, so that the
    // key goes into a picker that holds one.
    if (watched == m_picker && e->type() == QEvent::KeyPress && m_check != nullptr && !m_check->isChecked()) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool digit = key->text().size() == 1 && key->text()[0].isDigit();
        const bool step = (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                           || key->key() == Qt::Key_PageDown)
                          && !(key->modifiers() & Qt::AltModifier);
        if (digit || step)
            m_check->setChecked(true);
    }
    return QWidget::eventFilter(watched, e);
}

void PropDatePicker::resizeEvent(QResizeEvent*)
{
    int left = 0;
    if (m_check != nullptr) {
        const int size = m_check->sizeHint().width();
        m_check->setGeometry(0, 0, size, height());
        left = size;
    }
    m_picker->setGeometry(left, 0, width() - left, height());
}

// ---- the editor ----

PropEditorWidgets::PropEditorWidgets(CPropList* grid, CProperty& row, const PropEditorPlan& plan)
    : m_grid(grid), m_row(row), m_plan(plan)
{
    QWidget* parent = grid->viewport();
    const QFont font = grid->GetGridFont(plan.bold);
    if (plan.kind == PropEditorPlan::Kind::DateTime) {
        m_date = new PropDatePicker(plan, parent);
        m_edit = m_date;
        // The arrows, the wheel and the calendar give a date too (SetDate sets one without a signal).
        QObject::connect(m_date->Picker(), &QDateTimeEdit::dateTimeChanged, this, [this, grid] {
            m_edited = true;
            grid->OnPickerDateChanged();
        });
        Watch(m_date->Picker());
        if (m_date->CheckBox() != nullptr)
            Watch(m_date->CheckBox());
    } else {
        auto* edit = new CMaskEdit(parent);
        m_line = edit;
        m_edit = m_line;
        m_line->setFrame(false);
        if (plan.kind == PropEditorPlan::Kind::Masked) {
            // The placeholder is a blank and the editor starts as the template.
            edit->EnableMask(plan.mask, plan.inputTemplate, u' ');
            edit->SetWindowText(plan.inputTemplate);
            edit->EnableSelectByGroup(plan.groupMode);
            edit->EnableHomeEndWhole(plan.homeEndWhole);
        }
        if (!plan.validChars.isEmpty())
            edit->SetValidChars(plan.validChars);
        if (!plan.invalidChars.isEmpty())
            edit->SetInvalidChars(plan.invalidChars);
        if (!plan.refusedHint.isEmpty())
            QObject::connect(edit, &CMaskEdit::inputRefused, this, [edit, hint = plan.refusedHint] {
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), hint, edit);
            });
        if (plan.password)
            m_line->setEchoMode(QLineEdit::Password);
        edit->SetDigitsOnly(plan.numbersOnly);
        if (plan.maxLength > 0)
            edit->SetLimitText(plan.maxLength);
        m_line->setReadOnly(plan.readOnly);
        Watch(m_line);
    }
    if (m_line) {
        QObject::connect(m_line.data(), &QLineEdit::textChanged, this, [this] {
            if (m_settingText)
                return;
            m_edited = true;
            ShowRefused(false);
        });
    }
    m_edit->setObjectName(QStringLiteral("propEditor"));
    m_edit->setFont(font);
    m_edit->setGeometry(plan.editRect);
    m_edit->show();
    // A press the editor's windows leave (a disabled part, a box's margin) ends there: it must not
    // reach the grid, which would open the editor again under it.
    m_edit->setAttribute(Qt::WA_NoMousePropagation);

    if (plan.hasList) {
        m_list = new PropComboList(grid, parent);
        m_list->setObjectName(QStringLiteral("propList"));
        m_list->setFont(grid->GetGridFont(false));
        m_list->setMaxVisibleItems(std::max(1, kListDropHeight / std::max(1, grid->GetRowHeight())));
        // The entries come in the order the row steps through them, sorted already when the list sorts.
        for (const auto& [text, data] : plan.options)
            m_list->addItem(text, QVariant::fromValue<uint32_t>(data));
        m_list->setCurrentIndex(-1);
        m_list->setGeometry(plan.listRect.left(), plan.listRect.top(), plan.listWidth, plan.listRect.height());
        m_list->view()->setMinimumWidth(plan.listWidth);
        m_list->hide();
        m_list->setAttribute(Qt::WA_NoMousePropagation);
        QObject::connect(m_list.data(), qOverload<int>(&QComboBox::activated), grid, [grid](int) { grid->OnListSelected(); });
        Watch(m_list);
    }
    if (plan.hasSpin && m_line) {
        m_spin = new PropSpinButtons(grid, m_line, plan.spinMin, plan.spinMax, parent);
        m_spin->setObjectName(QStringLiteral("propSpin"));
        m_spin->setGeometry(plan.spinRect);
        m_spin->setAttribute(Qt::WA_NoMousePropagation);
        m_spin->show();
    }
    if (plan.hasButton) {
        m_button = new QToolButton(parent);
        m_button->setObjectName(QStringLiteral("propButton"));
        m_button->setFocusPolicy(Qt::NoFocus);
        if (plan.dropDownButton) {
            m_button->setArrowType(Qt::DownArrow);
            m_button->setFont(grid->GetGridFont(false));
        } else {
            m_button->setText(QStringLiteral("..."));
        }
        m_button->setGeometry(plan.buttonRect);
        m_button->setAttribute(Qt::WA_NoMousePropagation);
        m_button->show();
        QObject::connect(m_button.data(), &QToolButton::clicked, grid, [grid] { grid->OnClickButton(); });
        if (!plan.dropDownButton)
            Watch(m_button);
    }
}

PropEditorWidgets::~PropEditorWidgets()
{
    // The grid takes the focus before the editor hides: a focused window that hides hands the
    // focus on as a Tab does, which would open an editor again.
    if (HasFocus() && m_grid != nullptr)
        m_grid->setFocus(Qt::OtherFocusReason);
    for (QWidget* w : {static_cast<QWidget*>(m_list.data()), m_edit.data(), static_cast<QWidget*>(m_spin.data()),
                       static_cast<QWidget*>(m_button.data())}) {
        if (w == nullptr)
            continue;
        w->removeEventFilter(this);
        // Closing may run inside one of these widgets' own handlers: delete them later.
        w->hide();
        w->deleteLater();
    }
}

void PropEditorWidgets::Watch(QWidget* w)
{
    w->installEventFilter(this);
}

QString PropEditorWidgets::GetText() const
{
    // Masked editors give their input characters only.
    auto* edit = qobject_cast<CMaskEdit*>(m_line.data());
    return edit != nullptr ? edit->GetWindowText() : QString();
}

void PropEditorWidgets::SetText(const QString& text)
{
    if (auto* edit = qobject_cast<CMaskEdit*>(m_line.data())) {
        m_settingText = true;
        edit->SetWindowText(text);
        m_settingText = false;
        m_edited = false;
    }
}

void PropEditorWidgets::SelectAllText()
{
    if (m_line) {
        m_line->selectAll();
        m_line->setCursorPosition(int(m_line->text().size()));
        m_line->selectAll();
    } else if (m_date) {
        m_date->Picker()->StartTyping();
    }
}

void PropEditorWidgets::SetPlaceholder(const QString& hint)
{
    if (m_line)
        m_line->setPlaceholderText(hint);
}

bool PropEditorWidgets::HoldsRefusedInput() const
{
    return m_date && m_date->HoldsDate() && !m_date->Picker()->TakeTypedValue();
}

QString PropEditorWidgets::ShownText() const
{
    if (m_date)
        return m_date->Picker()->ShownText();
    return m_line ? m_line->text() : QString();
}

void PropEditorWidgets::ShowRefused(bool refused)
{
    if (!m_line || refused == m_refusedShown)
        return;
    m_refusedShown = refused;
    ShowTextRefused(m_line, refused);
}

bool PropEditorWidgets::DropCalendar()
{
    if (!m_date || !m_date->Picker()->calendarPopup())
        return false;
    m_date->Picker()->setFocus(Qt::OtherFocusReason);
    m_date->Picker()->DropCalendar();
    return true;
}

void PropEditorWidgets::SetBoldFont(bool bold)
{
    if (m_edit)
        m_edit->setFont(m_grid->GetGridFont(bold));
}

QRect PropEditorWidgets::GetEditRect() const
{
    return m_edit ? m_edit->geometry() : QRect();
}

void PropEditorWidgets::SetEditRect(const QRect& rect)
{
    if (m_edit)
        m_edit->setGeometry(rect);
}

void PropEditorWidgets::SetFocus()
{
    if (m_edit)
        m_edit->setFocus(Qt::OtherFocusReason);
}

bool PropEditorWidgets::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return false;
    for (const QWidget* w : {m_edit.data(), static_cast<QWidget*>(m_list.data())}) {
        if (w != nullptr && (w == focus || w->isAncestorOf(focus)))
            return true;
    }
    return false;
}

bool PropEditorWidgets::GetDate(QDateTime& date) const
{
    if (!m_date || !m_date->HoldsDate())
        return false;
    // A last field still being typed ("2026-12-1") counts as it does when the picker loses the focus.
    m_date->Picker()->interpretText();
    date = m_date->Picker()->dateTime();
    return true;
}

void PropEditorWidgets::SetDate(const QDateTime& date)
{
    if (!m_date)
        return;
    {
        const QSignalBlocker block(m_date->Picker());
        if (date.isValid())
            m_date->Picker()->setDateTime(date);
    }
    if (m_date->CheckBox() != nullptr)
        m_date->CheckBox()->setChecked(true);
    m_date->Picker()->StartTyping();
}

void PropEditorWidgets::SetNoDate()
{
    if (m_date && m_date->CheckBox() != nullptr)
        m_date->CheckBox()->setChecked(false);
}

bool PropEditorWidgets::IsListDropped() const
{
    return m_list && m_list->view()->isVisible();
}

void PropEditorWidgets::DropList(const QString& selectText)
{
    if (!m_list)
        return;
    m_list->setCurrentIndex(m_list->findText(selectText, Qt::MatchExactly));
    m_list->setFocus(Qt::OtherFocusReason);
    m_list->showPopup();
}

void PropEditorWidgets::CloseList()
{
    if (m_list)
        m_list->hidePopup();
}

bool PropEditorWidgets::GetListSelection(QString& text, uint32_t& data) const
{
    if (!m_list || m_list->currentIndex() < 0)
        return false;
    text = m_list->currentText();
    data = m_list->currentData().value<uint32_t>();
    return true;
}

void PropEditorWidgets::SetButtonFocus(bool focused)
{
    if (m_button)
        m_button->setDown(focused);
}

void PropEditorWidgets::TypeChar(QChar c)
{
    if (!m_line)
        return;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(m_line, &press);
}

void PropEditorWidgets::ClickAt(QPoint gridPoint)
{
    QWidget* viewport = m_grid->viewport();
    QPointer<QWidget> target;
    if (m_spin && m_spin->geometry().contains(gridPoint)) {
        target = m_spin.data();
    } else if (m_edit && m_edit->geometry().contains(gridPoint)) {
        QWidget* child = m_edit->childAt(m_edit->mapFrom(viewport, gridPoint));
        target = child != nullptr ? child : m_edit.data();
    } else if (m_date) {
        target = m_date->Picker();
    } else {
        target = m_edit.data();
    }
    // A disabled window takes no press; sent there, the toolkit would hand it on to the grid.
    if (!target || !target->isEnabled())
        return;
    // The focus goes where a click of the operator's would take it (the check box of a picker).
    for (QWidget* w = target; w != nullptr && w != viewport; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            if (!w->hasFocus())
                w->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    const QPointF global = viewport->mapToGlobal(QPointF(gridPoint));
    QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void PropEditorWidgets::ClickAtStart()
{
    // A date's check box sits at the corner: the press goes beside it, to the picker, so that it
    // neither gives a date nor takes one away.
    if (m_date) {
        QWidget* picker = m_date->Picker();
        ClickAt(picker->mapTo(m_grid->viewport(), QPoint(picker->contentsRect().left() + 2, picker->height() / 2)));
    } else if (m_line) {
        ClickAt(m_line->mapTo(m_grid->viewport(), QPoint(0, 0)));
    }
}

bool PropEditorWidgets::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        if (m_spin && watched == m_line && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            && m_row.GetOptionCount() < 2) {
            m_spin->Step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
        if (watched == m_list && m_list->view()->isVisible())
            return false;
        // A digit typed into a picker gives a date, even the one it shows.
        if (m_date && watched == m_date->Picker() && key->text().size() == 1 && key->text()[0].isDigit())
            m_edited = true;
        return m_grid->HandleEditorKey(key);
    }
    case QEvent::FocusOut: {
        QPointer<CPropList> grid(m_grid);
        // The new focus widget is known once the change has finished.
        QTimer::singleShot(0, grid, [grid] {
            if (grid)
                grid->OnEditorKillFocus();
        });
        return false;
    }
    case QEvent::MouseButtonPress: {
        if (watched != m_button)
            return false;
        // The "..." button acts on the press of the left, right or middle button; the grid's
        // action may close this editor.
        const Qt::MouseButton button = static_cast<QMouseEvent*>(e)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton)
            m_grid->OnButtonPressed();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        if (watched == m_line) {
            auto* mouse = static_cast<QMouseEvent*>(e);
            return m_row.OnDblClick(m_line->mapTo(m_grid->viewport(), mouse->position().toPoint()));
        }
        return false;
    }
    case QEvent::Wheel: {
        if (watched != m_line)
            return false;
        // The wheel over the text editor is the grid's: it steps a list row's entries.
        auto* wheel = static_cast<QWheelEvent*>(e);
        QWidget* rows = m_grid->viewport();
        QWheelEvent toGrid(rows->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                           wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source());
        QApplication::sendEvent(rows, &toGrid);
        return true;
    }
    case QEvent::ContextMenu:
        // A read-only row has nothing to copy or paste into.
        return watched == m_line && !m_row.IsAllowEdit();
    default:
        return false;
    }
}
