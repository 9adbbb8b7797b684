#include "ui/dialogs/DlgBase.h"

#include "core/Language.h"
#include "ui/UiHelpers.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

#include <QApplication>
#include <QFileDialog>

CWaitCursor::CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

CWaitCursor::~CWaitCursor() { QApplication::restoreOverrideCursor(); }

CDlgBase::CDlgBase(QWidget* parent) : QDialog(parent) {}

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
    for (QWidget* child : findChildren<QWidget*>())
        SetChildFont(child, font);
}

void CDlgBase::showEvent(QShowEvent* e)
{
    if (!m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(e);
}

void CDlgBase::reject() { done(IDCANCEL); }
