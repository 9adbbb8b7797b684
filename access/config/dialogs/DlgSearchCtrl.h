#pragma once

// The controller search dialog: the link (a serial port, or the host and TCP port of a converter
// or network controller) and the range of bus addresses to probe. The last choice is kept in the
// profile container "FindCtrl".

#include "access/personnel/frame/PropertyDialogBase.h"
#include "controller/ControllerData.h"

#include <optional>

// What the search probes: the link fields of a controller record (CommMode, CommString,
// CommData1, CommData2) and the address range, first and last as entered.
struct CtrlSearchTarget {
    CControllerData link;
    int firstAddress = 0;
    int lastAddress = 31;
};

// The "FindCtrl" values as stored (absent keys empty).
struct FindCtrlStored {
    std::optional<QString> mode, serial, domain, port, address;
};

namespace find_ctrl {

constexpr int kComPorts = 20;
constexpr int kMaxAddress = 127;
constexpr int kDefaultPort = 50000;

// The dialog's starting values: the defaults, each stored key read by its rule.
CtrlSearchTarget Read(const FindCtrlStored& stored, const QString& defaultHost);
FindCtrlStored Load();
void Save(const CtrlSearchTarget& target);

} // namespace find_ctrl

class CAcDlgSearchCtrl : public PropertyDialogBase {
    Q_OBJECT
public:
    enum Row : uint32_t { kModeRow = 5, kComRow, kHostRow, kPortRow, kFirstRow, kLastRow };

    // target: filled on OK (the link fields and the range only).
    CAcDlgSearchCtrl(QWidget* parent, CtrlSearchTarget* target);

    CProperty* RowOf(Row row) const;
    void accept() override;

protected:
    void OnRowChanged(CProperty* row) override;

private:
    void ShowLinkRows(int mode);

    CtrlSearchTarget* m_target;
};
