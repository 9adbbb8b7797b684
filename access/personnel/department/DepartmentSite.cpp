/*
 * Connects the department pane and page to the data service. Two spec functions give the generic
 * bases their texts, menu and help topics; the overrides supply only what is particular to
 * departments. Each service call builds its own CDataService from the caller's stop flag and the
 * site's flavour, so no connection object is kept between calls. On the page, ShowRecords fills
 * the name row, PageValues reads it back, CheckBeforeSave judges the result and WriteRecord sends
 * it.
 */
#include "access/personnel/department/DepartmentSite.h"

#include "access/personnel/frame/NameProperty.h"
#include "access/service/ServiceTypes.h"
#include "core/Language.h"

using namespace record_frame;

namespace {

record_frame::RecordPaneSpec DepartmentPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = department::kPaneSection;
    spec.menuSection = CAcDockDepartmentPane::kMenuSection;
    spec.helpTopic = CAcDockDepartmentPane::kHelpTopic;
    spec.rootText = {1, department::kPaneSection, 1};
    spec.recordImage = CAcDockDepartmentPane::kDepartmentImage;
    spec.newRecordText = {1, department::kPaneSection, 2};
    spec.logRemoved = CAcDockDepartmentPane::kLogRemoved;
    spec.menu = {{32785, "Select All"}, {32786, "Invert Select"}, {0, ""}, {32787, "Add Department"},
                 {32788, "Delete Department"}};
    return spec;
}

record_frame::PropertyPageSpec DepartmentPageSpec()
{
    // Only the name row has a help topic of its own; other ids give 0.
    return {SaveTextIds(department::kPaneSection, CAcDockDepartmentProp::kLogAdded, CAcDockDepartmentProp::kLogChanged),
            CAcDockDepartmentProp::kHelpTopic,
            [](uint32_t id) { return id == department::kNameProperty ? CAcDockDepartmentProp::kNameHelpTopic : 0u; }};
}

constexpr unsigned kEmptyNameBoxStyle = MB_ICONERROR;

} // namespace

// ---- pane ----

CAcDockDepartmentPane::CAcDockDepartmentPane(DepartmentSiteFlags flags) : RecordPane(DepartmentPaneSpec()), m_flags(flags) {}

CDepartmentData CAcDockDepartmentPane::NewRecord(const QString& name) const
{
    CDepartmentData d;
    d.DepartmentName = name;
    return d;
}

// The page and page size are ignored, as the list is asked for in one go. The row callback passes
// through the service as a plain context pointer, hence the const_cast, and ForwardRow is given it
// with the rows.
int CAcDockDepartmentPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    CDataService service(stop, m_flags.flavour);
    return service.DepartmentList(&ForwardRow<CDepartmentData>, const_cast<RowFn*>(&row));
}

int CAcDockDepartmentPane::DeleteRecord(std::atomic<int>* stop, const CDepartmentData& d)
{
    CDataService service(stop, m_flags.flavour);
    return service.DepartmentDel(d.DepartmentID);
}

// ---- page ----

CAcDockDepartmentProp::CAcDockDepartmentProp(DepartmentSiteFlags flags)
    : PropertyPage(DepartmentPageSpec(), department::Fields()), m_flags(flags) {}

// The group and name rows are made on the first call and reused after that. With no record both
// are hidden, and with several the name row gets no value.
void CAcDockDepartmentProp::ShowRecords(const CDepartmentData& shown, uint32_t, int count)
{
    CPropList& grid = PropList();
    // Holds back painting until the rows are settled; it has to be switched on again below before
    // the layout and repaint.
    grid.setUpdatesEnabled(false);
    if (!m_group) {
        m_group = new CProperty(LangText(1, department::kPageSection, 1), 0, false);
        m_group->Show(false, false);
        grid.AddProperty(m_group, false, false);
    }
    if (!m_name) {
        m_name = new CNameProperty(LangText(1, department::kPageSection, 2), department::kNameProperty,
                                   department::kNameMaxLength);
        m_group->AddSubItem(m_name);
        m_name->Show(false, false);
    }
    const bool newOne = count == 1 && shown.DepartmentID == -1;
    const PropVariant value = PropVariant::Bstr(shown.DepartmentName);
    LoadRow(m_name, count == 1 ? &value : nullptr, count > 1, count > 0, count == 1);
    // A new department arrives with a proposed name. Flagging it as modified lets that name be
    // saved without the user typing anything.
    if (newOne)
        m_name->SetModifiedFlag();
    m_group->Show(count > 0, false);
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

CDepartmentData CAcDockDepartmentProp::PageValues() const
{
    // Starts from the shown record so that the id and the other fields survive, and replaces the
    // name only if it was edited. The row is null before the first ShowRecords.
    CDepartmentData values = Shown();
    if (m_name && (Modified() & department::Fields().bitOf(department::kNameProperty)))
        values.DepartmentName = m_name->GetValue().ToString();
    return values;
}

bool CAcDockDepartmentProp::CheckBeforeSave(const CDepartmentData& values)
{
    // An empty name is refused only if it was edited, so a name left alone does not hold up the
    // save.
    const bool nameEdited = Modified() & department::Fields().bitOf(department::kNameProperty);
    if (nameEdited && values.DepartmentName.isEmpty()) {
        ExMessageBox(HarbixGetErrorMessage(ServiceError::InvalidFields, InvalidField::EmptyName), kEmptyNameBoxStyle);
        return false;
    }
    return true;
}

int CAcDockDepartmentProp::WriteRecord(std::atomic<int>* stop, CDepartmentData& written, SaveKind kind,
                                       uint32_t& errorFlags)
{
    CDataService service(stop, m_flags.flavour);
    // Any kind other than Add is sent as an update.
    const int r = kind == SaveKind::Add ? service.DepartmentAdd(written) : service.DepartmentUpdate(written);
    // The service leaves its error flags in the record; they are copied out whatever the result
    // is.
    errorFlags = written.ErrorFlags;
    return r;
}
