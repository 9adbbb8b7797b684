/*
 * Asks for a range of card numbers and lets one card be picked from a paged list. The range dialog
 * passes its two rows through OrderRange after an edit and again on OK, keeps the result in
 * m_range and closes once the count is confirmed. The picker fetches one page from CAcServer at a
 * time and turns the records into tree rows. Accepting a row stores its first column's text, which
 * the caller reads after the dialog has closed.
 */
#include "access/personnel/card/CardDialogs.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/card/CardNumberRow.h"
#include "access/service/AcServer.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/ItemViewMouse.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

using namespace card_rules;

namespace {

constexpr QSize kAddCardSize(200, 90);
constexpr int kLoadPicture = 451;
constexpr unsigned kListFailed = 22;

// The context is the vector that Load passes along with this callback; push_back copies the card,
// so the rows outlive the server call.
int CollectCard(void* context, CCardData& card)
{
    static_cast<std::vector<CCardData>*>(context)->push_back(card);
    return 0;
}

quint64 RowNumber(const CProperty* row)
{
    return ReadLeadingUnsigned(row->GetValue().ToString(), 64);
}

} // namespace

CAcDlgAddCard::CAcDlgAddCard(QWidget* parent) : PropertyDialogBase(parent, {1, kAddCardSection, 0}, kAddCardSize)
{
    for (int id : {1, 2}) {
        // The id becomes the row's data, which OnRowChanged reads back to tell the start row (1)
        // from the end row (2).
        auto* row =
            new CPropCardNumber(LangText(1, kAddCardSection, unsigned(id)), PropVariant::UI8(1), QString(), uint32_t(id));
        // Thirteen digits are just enough for the last card, 1099511627774.
        row->SetLimitText(card_number::kTypedDigits);
        (id == 1 ? m_start : m_end) = row;
        AddRow(row);
    }
    PropList().AdjustLayout();
}

CAcDlgAddCard::~CAcDlgAddCard() = default;

void CAcDlgAddCard::OnRowChanged(CProperty* row)
{
    const int id = int(row->GetData());
    if (id != 1 && id != 2)
        return;
    m_range = OrderRange({RowNumber(m_start), RowNumber(m_end)}, id);
    ShowRange();
}

void CAcDlgAddCard::ShowRange()
{
    // Compares the text as well as the number: "007" already reads as 7 but is still rewritten as
    // "7". A row that matches in both is not set again.
    const auto show = [](CProperty* row, quint64 value) {
        if (RowNumber(row) != value || row->GetValue().ToString() != QString::number(value))
            row->SetValue(PropVariant::UI8(value));
    };
    show(m_start, m_range.start);
    show(m_end, m_range.end);
}

int CAcDlgAddCard::Confirm(const QString& question)
{
    return ExMessageBox(question, MB_OKCANCEL | MB_ICONINFORMATION);
}

void CAcDlgAddCard::accept()
{
    // Reads both rows again, so the range is filled even when no row was edited before OK.
    m_range = OrderRange({RowNumber(m_start), RowNumber(m_end)}, 1);
    ShowRange();
    // Both ends count: 5 to 9 gives 9 - 5 + 1 = 5 cards.
    const QString question = Fmt(LangText(1, kAddCardSection, 3), m_range.start, m_range.end, m_range.end - m_range.start + 1);
    if (Confirm(question) == IDCANCEL)
        return;
    PropertyDialogBase::accept();
}

// ---- the card picker ----

const record_frame::PageSizeSetting CAcDlgSelCard::kPageSizeSetting{QStringLiteral("AcCardSel"), kPageSizeCap};

CAcDlgSelCard::CAcDlgSelCard(QWidget* parent, quint8 kind)
    : PagedPickerDialog(parent, LangText(1, kSelCardSection, kind >= 1 && kind <= 3 ? kind : 0), kPageSizeSetting,
                        {{kLoadPicture, kCmdLoad}}),
      m_kind(kind)
{
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFont(UiFont());
    // Free cards have no owner column. Load repeats this condition for the cell texts, and the two
    // must agree or the cells shift under the wrong headings.
    const bool withOwner = kind != CardKind::FreeValid && kind != CardKind::FreeLost;
    QStringList titles{LangText(1, kCardSection, 1)};
    QList<int> widths{90};
    if (withOwner) {
        titles << LangText(1, kCardSection, 2);
        widths << 110;
    }
    titles << LangText(1, kCardSection, 3) << LangText(1, kCardSection, 4);
    widths << 60 << 180;
    m_list->setHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i)
        SetFittedColumnWidth(m_list, i, widths[i]);
    PlaceView(m_list);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { OkButton()->setEnabled(!m_list->selectedItems().isEmpty()); });
    // Only the left button's double click chooses a card.
    new ItemViewMouseRules(m_list);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    AddCommand(kCmdLoad, [this] { Load(); });
    AddUpdate(kCmdLoad, [](CCmdUI& ui) { ui.Enable(1); });
    ApplyLanguageFont();
}

CAcDlgSelCard::~CAcDlgSelCard() = default;

void CAcDlgSelCard::Load()
{
    m_list->clear();
    std::vector<CCardData> rows;
    const int r = CAcServer().CardList(CurrentPage(), PageSize(), m_kind, &CollectCard, &rows);
    const int format = card_number::CurrentCardFormat();
    const bool withOwner = m_kind != CardKind::FreeValid && m_kind != CardKind::FreeLost;
    for (const CCardData& card : rows) {
        // A card number of -1 marks the page header, not a card: EmployeeID then carries the
        // current page and AddNum the page total.
        if (card.CardNumber == -1)
            ShowPage(card.EmployeeID, card.AddNum);
        else
            new QTreeWidgetItem(m_list, CardRowTexts(card, format, withOwner));
    }
    // Reported after the loop, so rows received before a failure stay listed behind the message.
    if (r < 0)
        ExMessageBox(LangText(1, kCardSection, kListFailed), MB_ICONERROR);
    // Clearing the list dropped the selection, so OK goes off until a row is chosen.
    UpdateCommands();
}

void CAcDlgSelCard::UpdateCommands()
{
    Bar().RunIdleUpdate();
    OkButton()->setEnabled(!m_list->selectedItems().isEmpty());
}

void CAcDlgSelCard::accept()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // A card shown in the facility form, "045 00321", is kept as "04500321".
    m_selected = selected.front()->text(0).remove(QLatin1Char(' '));
    done(IDOK);
}

#include "moc_CardDialogs.cpp"
