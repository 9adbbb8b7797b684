/*
 * Lists the fingerprint controllers in a tree and lets a page change one field of them, UseType.
 * For a save, CheckBeforeSave keeps the mask of modified rows, PrepareWrite compares the stored
 * and the new record under that mask, PlanSave decides from the resulting ChangeMask whether there
 * is anything to write, and WriteRecord passes the record to the server. RecordSaved then brings
 * the other tree items in line with what the save did to their controllers.
 */
#include "access/config/fingerprint/FingerprintReaderSite.h"

#include "access/config/controller/CtrlChangeMask.h"
#include "access/config/controller/CtrlRowStates.h"
#include "access/service/AcServer.h"
#include "access/service/ControllerRules.h"
#include "core/Language.h"

using namespace record_frame;

namespace {

// The code compares with this value only, so UseType 0 and 1 both count as the enrolment reader.
constexpr int kOrdinaryController = 2;
constexpr int kUseTypeRow = ctrl_rows::row::kUseType;

RecordPaneSpec ReaderPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = CAcDockFingerprintReaderPane::kSection;
    spec.menuSection = CAcDockFingerprintReaderPane::kMenuSection;
    spec.toolTipSection = int(CAcDockFingerprintReaderPane::kSection);
    spec.helpTopic = CAcDockFingerprintReaderPane::kHelpTopic;
    spec.rootText = {1, CAcDockFingerprintReaderPane::kSection, 1};
    spec.recordImage = CAcDockFingerprintReaderPane::kReaderImage;
    spec.newRecordText = {-1, 0, 0};
    spec.deleteQuestion = {-1, 0, 0};
    spec.menu = {{32785, "Select All"}, {32786, "Invert Select"}, {0, ""}, {32790, "Download Setup"}};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RemoveWithSeparator;
    return spec;
}

// The one field this page edits.
const FieldTable<CControllerData, uint64_t>& UseTypeField()
{
    // Built once, on the first call. The page's base class and the mixed-value test in ShowRecords
    // use this same table, so they agree on the bit of the row.
    static const FieldTable<CControllerData, uint64_t> fields({{kUseTypeRow, FieldCompare::Exact,
                                                                [](const CControllerData& c) { return QVariant(c.UseType); },
                                                                [](CControllerData& c, const QVariant& v) { c.UseType = v.toInt(); }}});
    return fields;
}

} // namespace

// ---- pane ----

CAcDockFingerprintReaderPane::CAcDockFingerprintReaderPane() : RecordPane(ReaderPaneSpec()) {}

int CAcDockFingerprintReaderPane::ItemImage(const CControllerData& c) const
{
    return c.UseType != kOrdinaryController ? kEnrolmentImage : kReaderImage;
}

int CAcDockFingerprintReaderPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    CAcServer server(stop);
    // The callback travels as the context pointer, which is not const, hence the cast. The page
    // number and page size are not used.
    return server.FingerprintReaderList(&ForwardRow<CControllerData>, const_cast<RowFn*>(&row));
}

int CAcDockFingerprintReaderPane::DeleteRecord(std::atomic<int>*, const CControllerData&)
{
    // Controllers are removed in the controller site.
    return 0;
}

QTreeWidgetItem* CAcDockFingerprintReaderPane::EnrolmentItem() const
{
    // Root() is tested in the loop condition, so a tree without a root gives null. With several
    // marked controllers the first in tree order is returned.
    for (int i = 0; Root() && i < Root()->childCount(); ++i)
        if (const CControllerData* c = RecordOf(Root()->child(i)); c && c->UseType != kOrdinaryController)
            return Root()->child(i);
    return nullptr;
}

// ---- page ----

CAcDockFingerprintReaderProp::CAcDockFingerprintReaderProp()
    : PropertyPage({SaveTextIds(kSaveSection, 0, kLogChanged, kNotSavedText), kHelpTopic, [](uint32_t) { return kRowHelpTopic; }},
                   UseTypeField()) {}

void CAcDockFingerprintReaderProp::ShowRecords(const CControllerData& shown, uint64_t mixed, int count)
{
    // The rows are created on the first call and reused afterwards; later calls only load new
    // values into them.
    if (!m_group) {
        m_group = new CProperty(LangText(1, kPageSection, 1), 0, false);
        m_useType = new CProperty(LangText(1, kPageSection, 2), PropVariant::Bstr(QString()), QString(), kUseTypeRow);
        // Each pair is a text number and the UseType it stands for. Text 7 carries 2 and text 8
        // carries 1, so the order of the list is not the order of the values.
        for (const auto& [text, data] : {std::pair{6u, 0u}, std::pair{7u, 2u}, std::pair{8u, 1u}})
            m_useType->AddOption(LangText(1, kPageSection, text), data);
        m_useType->AllowEdit(false);
        m_useType->SetSortList(false);
        m_group->AddSubItem(m_useType);
        PropList().AddProperty(m_group, false, false);
    }
    const bool any = count > 0;
    const PropVariant value = PropVariant::Bstr(m_useType->GetOptionByData(uint32_t(shown.UseType)));
    // The row is marked mixed when the selected records differ in UseType, and can be edited only
    // while fewer than two are selected.
    LoadRow(m_useType, &value, (mixed & UseTypeField().bitOf(kUseTypeRow)) != 0, any, count < 2);
    m_useType->SetCurOptionItemData(uint32_t(shown.UseType));
    // A single record that has no id yet starts out as modified; in every other case the mark is
    // cleared.
    m_useType->ToggleModify(count == 1 && shown.CtrlID == -1);
    m_group->Show(any, false);
    PropList().AdjustLayout();
    PropList().viewport()->update();
}

CControllerData CAcDockFingerprintReaderProp::PageValues() const
{
    CControllerData c = Shown();
    // Only a modified row overrides the shown record. The null test covers a call before
    // ShowRecords has made the rows.
    if (m_useType && (m_modifiedMask >> kUseTypeRow & 1U))
        c.UseType = int(m_useType->GetCurOptionItemData());
    return c;
}

bool CAcDockFingerprintReaderProp::CheckBeforeSave(const CControllerData&)
{
    // PrepareWrite uses this copy, so the save keeps to the rows that were modified when it began.
    m_saveMask = m_modifiedMask;
    return true;
}

void CAcDockFingerprintReaderProp::PrepareWrite(const CControllerData& stored, CControllerData& written, int) const
{
    CompareControllerData(stored, written, m_saveMask);
}

SaveKind CAcDockFingerprintReaderProp::PlanSave(const CControllerData&, const CControllerData& written, int) const
{
    return written.ChangeMask != 0 ? SaveKind::Update : SaveKind::Unchanged;
}

int CAcDockFingerprintReaderProp::WriteRecord(std::atomic<int>* stop, CControllerData& written, SaveKind,
                                              uint32_t& errorFlags)
{
    CAcServer server(stop);
    const int r = server.FingerprintReaderUpdate(written);
    // The flags are copied whatever the result, so the caller has them for a failed write too.
    errorFlags = written.ErrorFlags;
    return r;
}

void CAcDockFingerprintReaderProp::RecordSaved(QTreeWidgetItem* item, const CControllerData& written, int)
{
    // The data service made every other controller an ordinary one: so do their items.
    if (written.UseType == kOrdinaryController)
        return;
    RecordPane<CControllerData>* pane = TypedPane();
    // If A has 1 and B is saved with 0, A's item is rewritten with 2. B is skipped as the saved
    // item, and controllers that already have 2 are left alone.
    for (int i = 0; pane->Root() && i < pane->Root()->childCount(); ++i) {
        QTreeWidgetItem* other = pane->Root()->child(i);
        const CControllerData* c = pane->RecordOf(other);
        if (other == item || !c || c->UseType == kOrdinaryController)
            continue;
        CControllerData ordinary = *c;
        ordinary.UseType = kOrdinaryController;
        pane->StoreRecord(other, ordinary);
    }
}
