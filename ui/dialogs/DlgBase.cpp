#include "ui/dialogs/DlgBase.h"

#include "core/Language.h"
#include "ui/UiHelpers.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QPushButton>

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

CPropList* BuildPropListFrame(CDlgBase* dialog, QSize size, int listBottom, QPushButton*& ok)
{
    constexpr int kPropListId = 6000;
    dialog->setFixedSize(size);
    const int margin = CDlgBase::DluX(7), buttonW = CDlgBase::DluX(50), buttonH = CDlgBase::DluY(14);
    auto* list = new CPropList(dialog, kPropListId);
    list->setGeometry(margin, margin, size.width() - 2 * margin, listBottom - margin);
    auto* line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    const int buttonsTop = size.height() - margin - buttonH;
    line->setGeometry(margin, buttonsTop - CDlgBase::DluY(6), size.width() - 2 * margin, 2);
    ok = new QPushButton(LangText(1, 2, 1), dialog);
    auto* cancel = new QPushButton(LangText(1, 2, 2), dialog);
    ok->setDefault(true);
    cancel->setGeometry(size.width() - margin - buttonW, buttonsTop, buttonW, buttonH);
    ok->setGeometry(size.width() - margin - 2 * buttonW - CDlgBase::DluX(4), buttonsTop, buttonW, buttonH);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return list;
}

#include "moc_DlgBase.cpp"
