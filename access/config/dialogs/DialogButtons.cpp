/*
 * Places the bottom strip from the dialog's current size, so the caller must resize the dialog
 * first and lay out its own widgets above buttonsTop afterwards.
 */
#include "access/config/dialogs/DialogButtons.h"

#include "core/Language.h"
#include "ui/dialogs/DlgBase.h"

#include <QFrame>
#include <QPushButton>

QPushButton* AddDialogButtons(CDlgBase& dialog, int& buttonsTop)
{
    const QSize size = dialog.size();
    dialog.setFixedSize(size);
    const int margin = CDlgBase::DluX(7), buttonW = CDlgBase::DluX(50), buttonH = CDlgBase::DluY(14);
    // Counted up from the bottom edge; the separator then lies 6 vertical dialog units above this
    // row.
    buttonsTop = size.height() - margin - buttonH;
    auto* line = new QFrame(&dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(margin, buttonsTop - CDlgBase::DluY(6), size.width() - 2 * margin, 2);
    auto* ok = new QPushButton(LangText(1, 2, 1), &dialog);
    auto* cancel = new QPushButton(LangText(1, 2, 2), &dialog);
    ok->setDefault(true);
    cancel->setGeometry(size.width() - margin - buttonW, buttonsTop, buttonW, buttonH);
    // OK stands left of Cancel: two button widths and a 4-unit gap come off the right side.
    ok->setGeometry(size.width() - margin - 2 * buttonW - CDlgBase::DluX(4), buttonsTop, buttonW, buttonH);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return ok;
}
