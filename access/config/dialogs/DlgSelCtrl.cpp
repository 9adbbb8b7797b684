/*
 * Offers the stored controllers in a combo box and hands back the ID of the chosen one. The
 * constructor only builds the widgets. Fill reads the controllers through a callback, sorts them
 * and loads the combo, each item carrying its CtrlID as data. On OK accept copies that ID into the
 * dialog, where it stays readable after closing.
 */
#include "access/config/dialogs/DlgSelCtrl.h"

#include "access/config/dialogs/DialogButtons.h"

#include "access/service/DataService.h"
#include "controller/ControllerData.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

#include <QComboBox>

#include <algorithm>
#include <vector>

namespace {

struct Entry {
    QString name;
    int id;
};

// The cast is unchecked, so the context passed to CtrlList must be the vector of Entry that Fill
// owns.
int AddController(void* context, CControllerData& c)
{
    static_cast<std::vector<Entry>*>(context)->push_back({c.CtrlName, c.CtrlID});
    return 0;
}

} // namespace

CAcDlgSelCtrl::CAcDlgSelCtrl(QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(1, kSection, 0));
    resize(DluX(180), DluY(62));
    int buttonsTop = 0;
    AddDialogButtons(*this, buttonsTop);
    m_combo = new QComboBox(this);
    m_combo->setGeometry(DluX(7), DluX(7), width() - 2 * DluX(7), DluY(14));
    ApplyLanguageFont();
}

int CAcDlgSelCtrl::Fill()
{
    m_combo->clear();
    std::vector<Entry> entries;
    CDataService service;
    const int r = service.CtrlList(&AddController, &entries);
    if (r < 0) {
        ExMessageBox(LangText(1, kSection, 2) + HarbixGetErrorMessage(r), MB_ICONERROR);
        reject();
        return 0;
    }
    if (entries.empty()) {
        ExMessageBox(LangText(1, kSection, 1), MB_ICONWARNING);
        reject();
        return 0;
    }
    // The list is sorted as the operator reads it, letter case aside.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    for (const Entry& e : entries)
        m_combo->addItem(e.name, e.id);
    m_combo->setCurrentIndex(0);
    return 1;
}

void CAcDlgSelCtrl::accept()
{
    // An empty combo has index -1. Its missing data would convert to 0, which could pass for an
    // ID, so -1 is returned instead.
    m_selected = m_combo->currentIndex() < 0 ? -1 : m_combo->currentData().toInt();
    done(IDOK);
}

#include "moc_DlgSelCtrl.cpp"
