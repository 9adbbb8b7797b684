#pragma once

#include "core/HarbixApi.h"
#include "ui/propgrid/PropList.h"
#include "ui/dialogs/DlgBase.h"
#include "ui/dialogs/PrintOptions.h"

class CPropFont;

// The print options dialog: margins, eight print options, the three fonts and the header texts
// of "PrintParam". OK writes the whole set; Cancel writes nothing.
class HARBIX_API CDlgPrintOption : public CDlgBase, public IPropListOwner {
    Q_OBJECT
public:
    explicit CDlgPrintOption(QWidget* parent = nullptr);

    void accept() override;
    void OnBnClickedPrinter();
    int OnPropertyModified(int controlId, CProperty* row) override;

    CPropList& PropList() { return *m_propList; }
    // The options as the rows show them.
    PrintOptions EditedOptions() const;

private:
    CPropList* m_propList = nullptr;
    CPropFont* m_fonts[3] = {nullptr, nullptr, nullptr};  // header, content, footer
};

// The page-size dialog of the paged lists: shows the current rows per page and takes a new value.
// The caller sets m_nPageNum (and may lower m_nMaxPageNum), runs it, and on IDOK stores
// m_nPageNum as "PageNum" of its own profile container.
class HARBIX_API CDlgPageNum : public CDlgBase {
    Q_OBJECT
public:
    explicit CDlgPageNum(QWidget* parent = nullptr);

    int m_nPageNum = 0;
    int m_nMaxPageNum = 65536;

    void accept() override;
    CPropList& PropList() { return *m_propList; }

protected:
    void OnInitDialog() override;

private:
    CPropList* m_propList = nullptr;
};

// Entry for the shell's print-options command: runs the dialog; the result is only its effect on
// the profile.
HARBIX_API int RunPrintOptionDialog(QWidget* parent = nullptr);
