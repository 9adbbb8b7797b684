/*
 * Decides what the recorder link dialog starts with and what OK does, without touching widgets.
 * Start turns the edited link into a form. Accept turns the form into a candidate link and takes
 * it through a login test, the save, the copy into the edited link and a new login, in that order.
 * A failed test or save returns before the edited link is changed.
 */
#include "access/monitor/video/DvrParamPresenter.h"

#include "access/monitor/video/VideoManage.h"
#include "ui/FrameworkMessages.h"
#include "core/TextConvert.h"

namespace {

constexpr unsigned kDvrPresenterSection = 0xD000002Au;
constexpr uint32_t kUnresolved = 0xFFFFFFFFu;

} // namespace

DvrParamPresenter::DvrParamPresenter(DvrLinkParam& edited, CVideoManage& adapter, CUiProfile* profile,
                                     std::function<uint32_t(const QString&)> resolve)
    : m_edited(edited), m_adapter(adapter), m_profile(profile), m_resolve(std::move(resolve))
{
}

QString DvrParamPresenter::AddressText(uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

DvrParamForm DvrParamPresenter::Start() const
{
    DvrParamForm form;
    const uint32_t address = m_resolve(m_edited.DVRAddress);
    // An address that does not resolve is shown as 0 with "no recorder" set, so the marker value
    // 0xFFFFFFFF does not reach the address row.
    form.noDevice = m_edited.NoDevice != 0 || address == kUnresolved;
    form.address = address == kUnresolved ? 0 : address;
    form.port = m_edited.Port;
    form.userName = m_edited.UserName;
    form.password = m_edited.Password;
    return form;
}

DvrLinkParam DvrParamPresenter::CandidateOf(const DvrParamForm& form, const QString& addressText)
{
    DvrLinkParam candidate;
    SetDefaultDvrLinkParam(candidate);
    candidate.NoDevice = form.noDevice ? 1 : 0;
    candidate.Port = uint16_t(form.port);
    // Trimming comes before the cut, so spaces at the start do not use up the limit.
    candidate.UserName = LeftWhole(form.userName.trimmed(), kDvrTextLimit);
    candidate.Password = LeftWhole(form.password.trimmed(), kDvrTextLimit);
    QString address = addressText.trimmed();
    address.remove(QLatin1Char(' '));
    candidate.DVRAddress = LeftWhole(address, kDvrAddressLimit);
    candidate.AnalogChannels = 0;
    candidate.IpChannels = 0;
    return candidate;
}

DlgMessage DvrParamPresenter::FailureMessage(int result, const DvrLinkParam& link)
{
    constexpr unsigned kExclamation = 0x30;
    // Result 1 has a text of its own; other codes share one that names the address and port tried.
    if (result == 1)
        return DlgMessage::Text(1, kDvrPresenterSection, 12, kExclamation);
    return DlgMessage::Text(1, kDvrPresenterSection, 11, kExclamation, {link.DVRAddress, QString::number(link.Port)});
}

DvrParamPresenter::Result DvrParamPresenter::Accept(const DvrParamForm& form, uint32_t modifiedMask)
{
    // With no row changed there is no test, save or login.
    if (modifiedMask == 0)
        return {Outcome::Cancel, {}};
    const DvrLinkParam candidate = CandidateOf(form, AddressText(form.address));
    // A link without a recorder has nothing to log in to and goes straight to the save. Otherwise
    // a non-zero result stops here, with nothing saved.
    if (!candidate.NoDevice)
        if (const int tested = m_adapter.TestConnection(&candidate))
            return {Outcome::Stay, FailureMessage(tested, candidate)};
    if (SaveVideoParam(m_profile, candidate) < 0)
        return {Outcome::SaveFailed, DlgMessage::Text(1, 2, 21, MB_OKCANCEL | MB_ICONERROR)};
    // Writes through the reference into the caller's link, after the save and before the new
    // login.
    m_edited = candidate;
    // A failure here keeps the dialog open, but the new link is already saved and copied.
    if (const int relogin = m_adapter.Relogin())
        return {Outcome::Stay, FailureMessage(relogin, candidate)};
    return {Outcome::Saved, {}};
}
