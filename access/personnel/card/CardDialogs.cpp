#include "access/personnel/card/CardDialogs.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/frame/PagingBar.h"
#include "access/personnel/frame/PagingCommands.h"
#include "access/service/AcServer.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

using namespace card_rules;

namespace {

constexpr QSize kAddCardSize(200, 90);
constexpr QSize kSelCardSize(285, 233);
constexpr int kButtonsSpace = 26;
constexpr int kToolBarHeight = 25;
constexpr int kToolBarId = 20;
constexpr int kLoadPicture = 451;
constexpr unsigned kListFailed = 22;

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
        auto* row = new CProperty(LangText(1, kAddCardSection, unsigned(id)), PropVariant::UI8(1), QString(), uint32_t(id));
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
    m_range = ClampRange({RowNumber(m_start), RowNumber(m_end)}, id);
    ShowRange();
}

void CAcDlgAddCard::ShowRange()
{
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
    PropList().EndEditItem(true);
    m_range = ClampRange(ClampRange({RowNumber(m_start), RowNumber(m_end)}, 1), 2);
    ShowRange();
    const QString question = Fmt(LangText(1, kAddCardSection, 3), m_range.start, m_range.end, m_range.end - m_range.start + 1);
    if (Confirm(question) == IDCANCEL)
        return;
    PropertyDialogBase::accept();
}

// ---- the card picker ----

const record_frame::PageSizeSetting CAcDlgSelCard::kPageSizeSetting{QStringLiteral("AcCardSel"), kPageSizeCap};

CAcDlgSelCard::CAcDlgSelCard(QWidget* parent, quint8 kind) : CDlgBase(parent), m_kind(kind)
{
    setWindowTitle(LangText(1, kSelCardSection, kind >= 1 && kind <= 3 ? kind : 0));
    const QSize size(DluX(kSelCardSize.width()), DluY(kSelCardSize.height()));
    setFixedSize(size);
    // The property-list layout gives the separator and the buttons; the list takes the grid's place.
    CPropList* grid = BuildPropListFrame(this, size, size.height() - DluY(kButtonsSpace), m_ok);
    const QRect area = grid->geometry().adjusted(1, 1, -1, -1);
    grid->hide();

    m_bar = new CExPaneToolBar(this);
    m_bar->SetOwner(this);
    m_bar->Create(this, QRect(area.left(), area.top(), area.width(), kToolBarHeight), kToolBarId);
    m_bar->AddButton(kLoadPicture, 0, kCmdLoad, 0);
    m_bar->AddSeparator();
    record_frame::AddPagingButtons(*m_bar);
    m_bar->setGeometry(area.left(), area.top(), area.width(), kToolBarHeight);
    m_bar->Relayout(area.width());

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFont(UiFont());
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
        m_list->header()->resizeSection(i, widths[i]);
    m_list->setGeometry(area.adjusted(0, kToolBarHeight, 0, 0));
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { m_ok->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    m_pageSize = kPageSizeSetting.read();
    AddCommand(kCmdLoad, [this] { Load(); });
    AddUpdate(kCmdLoad, [](CCmdUI& ui) { ui.Enable(1); });
    record_frame::AddPagingCommands(*this, *m_bar, m_currentPage, m_totalPages, [this] { Load(); },
                                    [this] { AskPageSize(); });
    ApplyLanguageFont();
}

CAcDlgSelCard::~CAcDlgSelCard() = default;

void CAcDlgSelCard::Load()
{
    m_list->clear();
    std::vector<CCardData> rows;
    const int r = CAcServer().CardList(m_currentPage, m_pageSize, m_kind, &CollectCard, &rows);
    const int format = card_number::CurrentCardFormat();
    const bool withOwner = m_kind != CardKind::FreeValid && m_kind != CardKind::FreeLost;
    for (const CCardData& card : rows) {
        if (card.CardNumber == -1) {
            m_currentPage = card.EmployeeID;
            m_totalPages = card.AddNum;
            m_bar->UpdateInfo(Fmt(LangText(1, 10, 10), m_currentPage, m_totalPages));
            continue;
        }
        new QTreeWidgetItem(m_list, CardRowTexts(card, format, withOwner));
    }
    if (r < 0)
        ExMessageBox(LangText(1, kCardSection, kListFailed), MB_ICONERROR);
    UpdateCommands();
}

void CAcDlgSelCard::UpdateCommands()
{
    m_bar->RunIdleUpdate();
    m_ok->setEnabled(!m_list->selectedItems().isEmpty());
}

void CAcDlgSelCard::AskPageSize()
{
    CDlgPageNum dialog(this);
    dialog.m_nPageNum = m_pageSize;
    dialog.m_nMaxPageNum = kPageSizeSetting.cap;
    if (dialog.exec() == QDialog::Accepted) {
        m_pageSize = dialog.m_nPageNum;
        kPageSizeSetting.write(m_pageSize);
    }
    Load();
}

void CAcDlgSelCard::accept()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    m_selected = selected.front()->text(0).remove(QLatin1Char(' '));
    done(IDOK);
}
