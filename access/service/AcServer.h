#pragma once

// CAcServer: the data and device service of the access plug-in. Every pane, page and dialog of
// the access subsystems keeps the access tables and commands controllers and face terminals
// through it. The members it shares with the attendance service are those of CDataService.

#include "access/service/DataService.h"

class CAcServer : public CDataService {
public:
    explicit CAcServer(std::atomic<int>* stopFlag = nullptr) : CDataService(stopFlag, ServiceFlavour::Access) {}
};
