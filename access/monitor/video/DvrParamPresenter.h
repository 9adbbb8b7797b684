#pragma once

// The rules of the recorder link dialog without its widgets: the values it starts with, and what
// OK does (prove the new link by a test login, save, log in again).

#include "access/monitor/video/VideoParam.h"
#include "ui/dialogs/DlgMessage.h"

#include <QString>
#include <cstdint>
#include <functional>

class CVideoManage;

// Property ids of the dialog's rows.
enum DvrParamRow : uint32_t { kDvrNoDevice = 1, kDvrAddress = 2, kDvrPort = 3, kDvrUser = 4, kDvrPassword = 5 };

struct DvrParamForm {
    bool noDevice = true;
    uint32_t address = 0;  // IPv4, first octet in the high byte
    int port = 8000;
    QString userName;
    QString password;
};

class DvrParamPresenter {
public:
    // edited: the link the dialog edits (the global one); adapter: the one VideoSystem selects;
    // resolve: an address text or host name to IPv4 (0xFFFFFFFF: unresolvable).
    DvrParamPresenter(DvrLinkParam& edited, CVideoManage& adapter, CUiProfile* profile,
                      std::function<uint32_t(const QString&)> resolve);

    // The starting values. An unresolvable address starts with "no recorder" checked; the edited
    // link itself is left as it is.
    DvrParamForm Start() const;

    // Stay: the message is shown and the dialog stays open. SaveFailed: the new link could not be
    // saved (nothing is in force); the message asks whether to drop the changes, OK drops them and
    // ends the dialog as cancelled, Cancel stays.
    enum class Outcome { Cancel, Saved, Stay, SaveFailed };
    struct Result {
        Outcome outcome = Outcome::Cancel;
        DlgMessage message;
    };
    // OK with the form's values and the mask of changed rows.
    Result Accept(const DvrParamForm& form, uint32_t modifiedMask);

    // The candidate link a form gives.
    static DvrLinkParam CandidateOf(const DvrParamForm& form, const QString& addressText);
    static QString AddressText(uint32_t address);

private:
    static DlgMessage FailureMessage(int result, const DvrLinkParam& link);

    DvrLinkParam& m_edited;
    CVideoManage& m_adapter;
    CUiProfile* m_profile;
    std::function<uint32_t(const QString&)> m_resolve;
};
