#pragma once

// The controller site's property page. Until its rows are built it shows nothing of its own: it
// answers the selection hand-shake without a veto, holds no edits, saves a new controller as it
// was added, and gives the pane the stored record as the values Detect probes with.

#include "access/personnel/frame/PropertyPage.h"
#include "access/service/DataService.h"
#include "controller/ControllerData.h"

class CAcDockCtrlProp : public PropertyPage<CControllerData> {
public:
    static constexpr unsigned kPageSection = 0xD0000003;
    static constexpr unsigned kHelpTopic = 1082;
    static constexpr unsigned kLogAdded = 21;
    static constexpr unsigned kLogChanged = 22;

    explicit CAcDockCtrlProp(ServiceFlavour flavour = ServiceFlavour::Access);

    void ShowRecords(const CControllerData&, uint32_t, int) override {}
    CControllerData PageValues() const override { return Shown(); }
    int WriteRecord(std::atomic<int>* stop, CControllerData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;

    // The link and address the page shows now (typed values included), for Detect of one
    // controller.
    virtual CControllerData DetectValues() const { return PageValues(); }

private:
    ServiceFlavour m_flavour;
};
