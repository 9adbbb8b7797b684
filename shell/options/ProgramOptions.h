#pragma once

#include "controller/LocalInterfaces.h"
#include "shell/options/OptionsModel.h"

// The values the options dialog opens with: profile "Options", the extra-field names of the
// database over their defaults, the service parameters. The service address is the one of the
// `interfaces` that has the stored address, else 0 (no interface chosen). namesLoaded is false
// (and error holds the error's text) when the names could not be read.
OptionsValues ReadProgramOptions(const QList<tagNetInterface>& interfaces, bool& namesLoaded, QString& error);

// The program's effects of OK: profile "Options" and the settings record, table EmpExtInfo, the
// service parameters, and restarts of the anti-passback service and the upload scheduler.
class ProgramOptionsEffects : public OptionsEffects {
public:
    void StoreProfile(const UploadSchedule& schedule, int cardFormat) override;
    int StoreExtraFieldNames(const std::array<QString, 4>& names, uint32_t changedMask, QString& error) override;
    void ShowError(const QString& text) override;
    void StoreServiceParams(uint32_t address, uint16_t port) override;
    void RestartAntiPassback() override;
    void RestartUpload() override;
};
