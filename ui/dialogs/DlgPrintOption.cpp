/*
 * Edits the print options in a property grid and, in a second small dialog, the rows per page of a
 * list. Rows carry a number as their data, which links the two directions: the constructor fills
 * them from CurrentPrintOptions, and EditedOptions finds them again by number to build the set
 * that accept stores. The font rows are reached through m_fonts instead. The page dialog hands its
 * value back in m_nPageNum.
 */
#include "ui/dialogs/DlgPrintOption.h"

#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/UiServices.h"

#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>

namespace {

constexpr uint32_t kScreenFonts = 0x1;  // font dialog: screen fonts, no colour
// The numbers OptionDatum gives for option bits 1 and 2; the row of bit 2 is enabled by the value
// of bit 1.
constexpr uint32_t kDatumBit1 = 2, kDatumBit2 = 3;
// The four margins take 6 to 9 and the header texts 12 and 13, because the loops add their index
// to the first number. The numbers must stay unique, or FindItemByData could not tell the rows
// apart.
constexpr uint32_t kDatumMargin = 6, kDatumContentFont = 10, kDatumHeaderFont = 11, kDatumLeftHeader = 12,
                   kDatumRightHeader = 13, kDatumFooterFont = 14, kDatumFooterOption = 15;

// Option bits 0..4 are items 1..5, bits 5..7 items 15..17.
uint32_t OptionDatum(int bit) { return bit < 5 ? uint32_t(bit + 1) : kDatumFooterOption + uint32_t(bit - 5); }

CProperty* Group(unsigned textId) { return new CProperty(LangText(1, 13, textId), 0, false); }

CProperty* OptionItem(unsigned textId, uint32_t options, int bit)
{
    // The shift binds tighter than the mask: options 0x5 with bit 2 gives 5 >> 2 = 1, and 1 & 1
    // turns the row on.
    return new CProperty(LangText(1, 13, textId), PropVariant::Bool((options >> bit & 1u) != 0), QString(),
                         OptionDatum(bit));
}

// This and FromLogFont are counterparts and need the same dpi, or a font would change its size on
// the way through the dialog; both callers take logicalDpiY().
LogFont ToLogFont(const PrintFont& font, int dpi)
{
    LogFont f;
    f.lfFaceName = font.face;
    f.lfHeight = FontHeightFromSize(font.size, dpi);
    f.lfWeight = font.weight;
    f.lfItalic = uint8_t(font.italic != 0 ? 1 : 0);
    return f;
}

PrintFont FromLogFont(const LogFont& f, int dpi)
{
    return {f.lfFaceName, FontSizeFromHeight(f.lfHeight, dpi), f.lfWeight, f.lfItalic != 0 ? 1 : 0};
}

} // namespace

CDlgPrintOption::CDlgPrintOption(QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(1, 13, 0));
    const QSize size(DluX(247), DluY(230));
    QPushButton* ok = nullptr;
    m_propList = BuildPropListFrame(this, size, size.height() - DluY(31), ok);
    m_propList->SetOwner(this);
    m_propList->MarkModifiedProperties(true);
    auto* printer = new QPushButton(LangText(1, 13, 26), this);
    printer->setGeometry(DluX(7), ok->y(), DluX(60), ok->height());
    connect(printer, &QPushButton::clicked, this, &CDlgPrintOption::OnBnClickedPrinter);
    ApplyLanguageFont();

    const PrintOptions options = CurrentPrintOptions();
    const int dpi = logicalDpiY();

    CProperty* group = Group(1);
    for (int bit = 0; bit < 5; ++bit)
        group->AddSubItem(OptionItem(2 + unsigned(bit), options.multiOption, bit));
    m_propList->AddProperty(group);
    // Sets the first state of this row; later changes of bit 1 arrive in OnPropertyModified.
    if (CProperty* bit2 = m_propList->FindItemByData(kDatumBit2))
        bit2->Enable((options.multiOption & 0x2u) != 0);

    group = Group(7);
    // The order up, down, left, right decides the text ids 8 to 11 and the row numbers 6 to 9;
    // EditedOptions must list its margins in the same order.
    const int margins[] = {options.upMargin, options.downMargin, options.leftMargin, options.rightMargin};
    for (int i = 0; i < 4; ++i) {
        auto* item = new CProperty(LangText(1, 13, 8 + unsigned(i)), PropVariant::UInt(uint32_t(margins[i])),
                                   QString(), kDatumMargin + uint32_t(i));
        item->EnableSpinControl(true, 0, kPrintMarginMax);
        group->AddSubItem(item);
    }
    m_propList->AddProperty(group);

    group = Group(12);
    // The index in m_fonts goes by header, content, footer, not by the order in which the groups
    // are added.
    m_fonts[1] = new CPropFont(LangText(1, 13, 13), ToLogFont(options.content, dpi), kScreenFonts, QString(),
                               kDatumContentFont);
    group->AddSubItem(m_fonts[1]);
    m_propList->AddProperty(group);

    group = Group(14);
    m_fonts[0] = new CPropFont(LangText(1, 13, 15), ToLogFont(options.header, dpi), kScreenFonts, QString(),
                               kDatumHeaderFont);
    group->AddSubItem(m_fonts[0]);
    const QString texts[] = {options.leftHeader, options.rightHeader};
    for (int i = 0; i < 2; ++i) {
        auto* item = new CProperty(LangText(1, 13, 16 + unsigned(i)), PropVariant::Bstr(texts[i]), QString(),
                                   kDatumLeftHeader + uint32_t(i));
        item->SetLimitText(kPrintHeaderTextMax);
        group->AddSubItem(item);
    }
    m_propList->AddProperty(group);

    group = Group(18);
    m_fonts[2] = new CPropFont(LangText(1, 13, 19), ToLogFont(options.foot, dpi), kScreenFonts, QString(),
                               kDatumFooterFont);
    group->AddSubItem(m_fonts[2]);
    for (int bit = 5; bit < 8; ++bit)
        group->AddSubItem(OptionItem(20 + unsigned(bit - 5), options.multiOption, bit));
    m_propList->AddProperty(group);
}

PrintOptions CDlgPrintOption::EditedOptions() const
{
    PrintOptions options;
    // Cleared first, as the loop can set bits but not take them away. A row that is not found
    // counts as off; bit 2 counts by its value even while its row is disabled.
    options.multiOption = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const CProperty* item = m_propList->FindItemByData(OptionDatum(bit));
        if (item && item->GetValue().ToBool())
            options.multiOption |= 1u << bit;
    }
    // A margin whose row is not found keeps the value of a fresh PrintOptions.
    int* margins[] = {&options.upMargin, &options.downMargin, &options.leftMargin, &options.rightMargin};
    for (int i = 0; i < 4; ++i) {
        if (const CProperty* item = m_propList->FindItemByData(kDatumMargin + uint32_t(i)))
            *margins[i] = int(item->GetValue().ToInt64());
    }
    const int dpi = logicalDpiY();
    options.header = FromLogFont(*m_fonts[0]->GetLogFont(), dpi);
    options.content = FromLogFont(*m_fonts[1]->GetLogFont(), dpi);
    options.foot = FromLogFont(*m_fonts[2]->GetLogFont(), dpi);
    if (const CProperty* item = m_propList->FindItemByData(kDatumLeftHeader))
        options.leftHeader = item->GetValue().ToString();
    if (const CProperty* item = m_propList->FindItemByData(kDatumRightHeader))
        options.rightHeader = item->GetValue().ToString();
    return options;
}

void CDlgPrintOption::accept()
{
    // Without a profile nothing is stored, and the dialog still closes with IDOK.
    if (CUiProfile* profile = UiProfile())
        StorePrintOptions(*profile, EditedOptions());
    done(IDOK);
}

void CDlgPrintOption::OnBnClickedPrinter()
{
    QPrintDialog dialog(&ApplicationPrinter(), this);
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());  // no range, selection or file
    // The result is not needed: on its OK the Qt dialog sets up the printer it was given.
    // Cancelling the options dialog afterwards does not undo that choice.
    dialog.exec();
}

int CDlgPrintOption::OnPropertyModified(int, CProperty* row)
{
    if (row != nullptr && row->GetData() == kDatumBit1) {
        if (CProperty* bit2 = m_propList->FindItemByData(kDatumBit2)) {
            bit2->Enable(row->GetValue().ToBool());
            bit2->Redraw();
        }
    }
    return 0;
}

CDlgPageNum::CDlgPageNum(QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(1, 10, 0));
    const QSize size(DluX(202), DluY(113));
    QPushButton* ok = nullptr;
    m_propList = BuildPropListFrame(this, size, size.height() - DluY(50), ok);
    auto* note = new QLabel(LangText(1, 10, 3), this);
    note->setGeometry(DluX(7), size.height() - DluY(46), size.width() - DluX(14), DluY(12));
    ApplyLanguageFont();
}

// The rows are made here because the caller sets m_nPageNum and m_nMaxPageNum after the
// constructor has run. Row 1 shows the present value and cannot be edited; row 2 takes the new
// one.
void CDlgPageNum::OnInitDialog()
{
    auto* current = new CProperty(LangText(1, 10, 1), PropVariant::Int(m_nPageNum), QString(), 1);
    current->Enable(false);
    auto* value = new CProperty(LangText(1, 10, 2), PropVariant::Int(m_nPageNum), QString(), 2);
    value->EnableSpinControl(true, 0, m_nMaxPageNum);
    // Five characters are enough for the default maximum of 65536.
    value->SetLimitText(5);
    m_propList->AddProperty(current);
    m_propList->AddProperty(value);
}

void CDlgPageNum::accept()
{
    if (const CProperty* value = m_propList->FindItemByData(2))
        m_nPageNum = int(value->GetValue().ToInt64());
    done(IDOK);
}

int RunPrintOptionDialog(QWidget* parent)
{
    CDlgPrintOption dialog(parent);
    return dialog.exec();
}

#include "moc_DlgPrintOption.cpp"
