#include "access/config/controller/CtrlPage.h"

#include "access/config/controller/CtrlLines.h"

using namespace record_frame;

namespace {

const FieldTable<CControllerData>& NoFields()
{
    static const FieldTable<CControllerData> fields(std::vector<FieldRow<CControllerData>>{});
    return fields;
}

PropertyPageSpec CtrlPageSpec()
{
    return {SaveTextIds(ctrl_lines::kSection, CAcDockCtrlProp::kLogAdded, CAcDockCtrlProp::kLogChanged),
            CAcDockCtrlProp::kHelpTopic, [](uint32_t) { return 0u; }};
}

} // namespace

CAcDockCtrlProp::CAcDockCtrlProp(ServiceFlavour flavour)
    : PropertyPage(CtrlPageSpec(), NoFields()), m_flavour(flavour) {}

int CAcDockCtrlProp::WriteRecord(std::atomic<int>* stop, CControllerData& written, SaveKind kind, uint32_t& errorFlags)
{
    CDataService service(stop, m_flavour);
    if (kind == SaveKind::Add)
        written.ChangeMask = 0xFFFFFFFFu;
    const int r = kind == SaveKind::Add ? service.CtrlAdd(written) : service.CtrlUpdate(written);
    errorFlags = written.ErrorFlags;
    return r;
}
