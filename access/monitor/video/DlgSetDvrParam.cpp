/*
 * Shows the recorder link as property rows and leaves the decisions to a DvrParamPresenter. The
 * constructor fills the rows from the presenter's starting form and tags each with a DvrParamRow
 * id; Form reads them back through the same ids. On OK, accept hands the form and the mask of
 * changed rows to the presenter and turns its outcome into closing, cancelling or staying open.
 * The "no recorder" row decides whether the other four can be edited, at the start and after each
 * change.
 */
#include "access/monitor/video/DlgSetDvrParam.h"

#include "access/monitor/video/VideoManage.h"
#include "access/service/HostAddress.h"
#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/propgrid/PropKinds.h"

namespace {

constexpr unsigned kDvrDialogSection = 0xD000002Au;

QString T(unsigned id)
{
    return LangText(1, kDvrDialogSection, id);
}

} // namespace

CAcDlgSetDvrParam::CAcDlgSetDvrParam(DvrLinkParam* link, QWidget* parent, CVideoManage* adapter)
    : PropertyDialogBase(parent, {1, kDvrDialogSection, 0}, QSize(220, 140))
{
    // The presenter keeps references to the link and the adapter, so both must outlive the dialog,
    // and link must not be null.
    m_presenter = std::make_unique<DvrParamPresenter>(*link, adapter ? *adapter : *GetVideoManage(), UiProfile(),
                                                      [](const QString& host) { return ResolveHostIP(host); });
    const DvrParamForm form = m_presenter->Start();
    auto* group = new CProperty(T(1), 0, false);
    group->AddSubItem(new CProperty(T(2), PropVariant::Bool(form.noDevice), QString(), kDvrNoDevice));
    auto* address = new CPropIpAddress(T(3), form.address, QString(), kDvrAddress);
    group->AddSubItem(address);
    auto* port = new CProperty(T(4), PropVariant::I4(form.port), QString(), kDvrPort);
    port->ForceNumber(true);
    // The range matches the 16-bit port of the link, to which the presenter narrows this value.
    port->EnableSpinControl(true, 1, 65535);
    group->AddSubItem(port);
    auto* user = new CProperty(T(5), PropVariant::Bstr(form.userName), QString(), kDvrUser);
    user->SetLimitText(kDvrTextLimit);
    group->AddSubItem(user);
    auto* password = new CProperty(T(6), PropVariant::Bstr(form.password), QString(), kDvrPassword);
    password->SetLimitText(kDvrTextLimit);
    password->EnablePassword(true);
    group->AddSubItem(password);
    AddRow(group);
    // Must follow AddRow, because the rows are looked up through the property list.
    EnableLinkRows(!form.noDevice);
}

CAcDlgSetDvrParam::~CAcDlgSetDvrParam() = default;

CProperty* CAcDlgSetDvrParam::Row(DvrParamRow id) const
{
    // The cast lets const callers such as Form reach the list. They use the result unchecked, so
    // an id needs its row added in the constructor.
    return const_cast<CAcDlgSetDvrParam*>(this)->PropList().FindItemByData(id);
}

DvrParamForm CAcDlgSetDvrParam::Form() const
{
    DvrParamForm form;
    form.noDevice = Row(kDvrNoDevice)->GetValue().ToBool();
    form.address = uint32_t(Row(kDvrAddress)->GetValue().ToUInt64());
    form.port = int(Row(kDvrPort)->GetValue().ToInt64());
    form.userName = Row(kDvrUser)->GetValue().ToString();
    form.password = Row(kDvrPassword)->GetValue().ToString();
    return form;
}

void CAcDlgSetDvrParam::EnableLinkRows(bool enable)
{
    for (DvrParamRow id : {kDvrAddress, kDvrPort, kDvrUser, kDvrPassword})
        Row(id)->Enable(enable);
}

void CAcDlgSetDvrParam::OnRowChanged(CProperty* row)
{
    // Only the "no recorder" row affects others; changes to the rest wait for OK.
    if (row->GetData() == kDvrNoDevice)
        EnableLinkRows(!row->GetValue().ToBool());
}

void CAcDlgSetDvrParam::accept()
{
    const DvrParamPresenter::Result result = m_presenter->Accept(Form(), ModifiedMask());
    switch (result.outcome) {
    case DvrParamPresenter::Outcome::Cancel:
        // The presenter answers Cancel when no row was changed, so OK on an untouched dialog ends
        // like Cancel.
        reject();
        return;
    case DvrParamPresenter::Outcome::Saved:
        // Calls the base class directly; calling this accept again would repeat the login test and
        // the save.
        PropertyDialogBase::accept();
        return;
    case DvrParamPresenter::Outcome::Stay:
        ShowMessage(result.message);
        return;
    case DvrParamPresenter::Outcome::SaveFailed:
        // OK in the message drops the changes and closes the dialog as cancelled. With another
        // answer the dialog stays open with its values.
        if (ShowMessage(result.message) == IDOK)
            reject();
        return;
    }
}

#include "moc_DlgSetDvrParam.cpp"
