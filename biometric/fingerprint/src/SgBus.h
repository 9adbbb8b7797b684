#pragma once

#include "ReaderTransport.h"

#include <string>

namespace kr9100 {

// USB ids of the reader; only SCSI generic devices behind this USB device are probed, so the
// vendor command never reaches any other disk.
constexpr unsigned kUsbVendorId = 0x2E3B;
constexpr unsigned kUsbProductId = 0x9100;

// The SCSI generic devices (/dev/sg*) found through sysfs. The roots are parameters so
// tests can walk a fake sysfs tree.
class SgBus : public ReaderBus {
public:
    explicit SgBus(std::string sysfsRoot = "/sys", std::string devRoot = "/dev");

    std::vector<std::string> Candidates() override;
    std::unique_ptr<ReaderChannel> Open(const std::string& path) override;

private:
    std::string sysfsRoot_;
    std::string devRoot_;
};

} // namespace kr9100
