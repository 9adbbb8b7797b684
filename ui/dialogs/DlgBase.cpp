/*
 * Gives the dialogs a common life cycle and a common property-list layout. On the first show the
 * contents are built through OnInitDialog, and a list registered by BuildPropListFrame then widens
 * the dialog to fit its texts. Enter goes by way of the default id to a button, or straight to
 * OnOK or reject, and OnOK accepts only after the open list editors have ended. The fitting
 * happens once, so BuildPropListFrame has to run no later than OnInitDialog.
 */
#include "ui/dialogs/DlgBase.h"

#include "core/Language.h"
#include "ui/TextFit.h"
#include "ui/UiHelpers.h"
#include "ui/DialogFrame.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/frame/CommandTarget.h"
#include "ui/propgrid/PropList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

// Qt keeps override cursors on a stack, so waits may nest as long as each push here is matched by
// one pop in the destructor.
CWaitCursor::CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

CWaitCursor::~CWaitCursor() { QApplication::restoreOverrideCursor(); }

CDlgBase::CDlgBase(QWidget* parent) : QDialog(parent)
{
    SetBoxFrame(this);
}

int CDlgBase::ShowMessage(const DlgMessage& message)
{
    return ExMessageBox(message.Render(), message.boxType);
}

QString CDlgBase::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
}

void CDlgBase::ApplyLanguageFont()
{
    QFont* font = g_language.GetFont();
    if (font == nullptr)
        return;
    SetChildFont(this, font);
    // The search goes through all levels but finds only widgets that exist now, so call this after
    // the children are created.
    for (QWidget* child : findChildren<QWidget*>())
        SetChildFont(child, font);
}

void CDlgBase::showEvent(QShowEvent* e)
{
    if (!m_initialized) {
        // Set before OnInitDialog runs, so that a show event arriving meanwhile cannot build the
        // contents twice.
        m_initialized = true;
        OnInitDialog();
        // The rows are in place now: the dialog's size follows its texts.
        if (m_propListFrame != nullptr)
            FitPropListFrame(this, *m_propListFrame);
    }
    PrepareBoxFrame(this);
    QDialog::showEvent(e);
}

// QDialog's own reject would end with 0 instead of IDCANCEL.
void CDlgBase::reject() { done(IDCANCEL); }

bool CDlgBase::EndGridEdits()
{
    // Stops at the first list that refuses; the lists before it have already ended their editors.
    for (CPropList* list : findChildren<CPropList*>())
        if (!list->EndEditForCommand())
            return false;
    return true;
}

void CDlgBase::OnOK()
{
    if (EndGridEdits())
        accept();
}

void CDlgBase::keyPressEvent(QKeyEvent* e)
{
    // Enter on the numeric keypad carries KeypadModifier; with that bit removed it counts as plain
    // Enter, while Ctrl+Enter still goes to QDialog.
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
    // A push button with the focus has taken Enter itself; one that merely had it once stays
    // the toolkit's default, which the dialog's own default id replaces.
    if (!enter || m_defId == 0) {
        QDialog::keyPressEvent(e);
        return;
    }
    PressDefault();
}

void CDlgBase::PressDefault()
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (ControlId(button) == unsigned(m_defId)) {
            // A disabled or hidden default button does nothing, as its click would not.
            if (button->isEnabled() && button->isVisibleTo(this))
                button->click();
            // The search ends at the first button with the id even when it was not clicked, so a
            // disabled OK is not bypassed by the OnOK call below.
            return;
        }
    }
    if (m_defId == IDOK)
        OnOK();
    else if (m_defId == IDCANCEL)
        reject();
}

CPropList* BuildPropListFrame(CDlgBase* dialog, QSize size, int listBottom, QPushButton*& ok)
{
    constexpr int kPropListId = 6000;
    dialog->setFixedSize(size);
    const int margin = CDlgBase::DluX(7), buttonW = CDlgBase::DluX(50), buttonH = CDlgBase::DluY(14);
    auto* list = new CPropList(dialog, kPropListId);
    // Registers the list for the fitting in showEvent; a dialog that lays out its own list leaves
    // this pointer null and keeps its size.
    dialog->m_propListFrame = list;
    list->setGeometry(margin, margin, size.width() - 2 * margin, listBottom - margin);
    auto* line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    const int buttonsTop = size.height() - margin - buttonH;
    line->setGeometry(margin, buttonsTop - CDlgBase::DluY(6), size.width() - 2 * margin, 2);
    ok = new QPushButton(LangText(1, 2, 1), dialog);
    auto* cancel = new QPushButton(LangText(1, 2, 2), dialog);
    ok->setDefault(true);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    cancel->setGeometry(size.width() - margin - buttonW, buttonsTop, buttonW, buttonH);
    ok->setGeometry(size.width() - margin - 2 * buttonW - CDlgBase::DluX(4), buttonsTop, buttonW, buttonH);
    QObject::connect(ok, &QPushButton::clicked, dialog, &CDlgBase::OnOK);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return list;
}

void WidenPropListFrame(CDlgBase* dialog, int extra)
{
    if (extra <= 0)
        return;
    const int margin = CDlgBase::DluX(7);
    for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect place = child->geometry();
        // The dialog is resized only after the loop, so this test uses the old width: at 400
        // pixels a button at 250 moves and one at 100 stays.
        if (qobject_cast<QAbstractButton*>(child) != nullptr) {
            if (place.left() > dialog->width() / 2)
                child->move(place.left() + extra, place.top());
        } else if (place.left() <= margin) {
            child->resize(place.width() + extra, place.height());
        } else {
            child->move(place.left() + extra, place.top());
        }
    }
    dialog->setFixedSize(dialog->width() + extra, dialog->height());
}

void FitPropListFrame(CDlgBase* dialog, CPropList& list)
{
    // The list gives the names up to two thirds of its width, less a scroll bar that long lists
    // show.
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    const int listWidth = list.width() - 2 * list.frameWidth() - scrollBar;
    // The width at which the names fill two thirds, rounded up, less what there is: names of 201
    // need (603 + 1) / 2 = 302, so a list of 280 must grow by 22.
    const int forNames = (list.NamesWidth() * 3 + 1) / 2 - listWidth;
    // The values beside the names, each up to the width a list column grows to by itself.
    const int nameColumn = std::max(list.GetPropertyColumnWidth(), list.NamesWidth());
    const int forValues = nameColumn + std::min(list.ValuesWidth(), kGrownColumnLimit) - listWidth;
    const int forTitle = WindowTitleWidth(dialog) - dialog->width();
    // The largest shortfall covers the other two; when all are zero or negative, nothing changes.
    WidenPropListFrame(dialog, std::max({forNames, forValues, forTitle}));
}

#include "moc_DlgBase.cpp"
