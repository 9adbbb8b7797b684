#pragma once

// The recorder link dialog: whether a recorder exists, its address, port, user name and password.
// OK proves the new link by a test login before anything is saved.

#include "access/monitor/video/DvrParamPresenter.h"
#include "access/personnel/frame/PropertyDialogBase.h"

#include <memory>

class CPropIpAddress;

class CAcDlgSetDvrParam : public PropertyDialogBase {
    Q_OBJECT
public:
    // link: the link to edit (the global one). adapter: the adapter that tests and logs in
    // (nullptr: the one VideoSystem selects).
    explicit CAcDlgSetDvrParam(DvrLinkParam* link, QWidget* parent = nullptr, CVideoManage* adapter = nullptr);
    ~CAcDlgSetDvrParam() override;

    // The values of the rows now.
    DvrParamForm Form() const;
    CProperty* Row(DvrParamRow id) const;

    void accept() override;

protected:
    void OnRowChanged(CProperty* row) override;

private:
    void EnableLinkRows(bool enable);

    std::unique_ptr<DvrParamPresenter> m_presenter;
};
