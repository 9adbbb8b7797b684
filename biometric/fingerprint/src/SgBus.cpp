/*
 * Finds the reader among the Linux SCSI generic devices and sends it pass-through requests with
 * the SG_IO ioctl. Candidates lists the sg entries in sysfs whose USB parent carries the reader's
 * ids, and Open turns a path into an SgChannel, which owns the file descriptor until it is
 * destroyed. Open does not look at the ids, so the filter covers only paths that came from
 * Candidates.
 */
#include "SgBus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kr9100 {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kRequestTimeoutMs = 20000;
constexpr unsigned char kSenseSize = 32;

bool ReadHexFile(const fs::path& file, unsigned& value)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text))
        return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    // The whole word must be hexadecimal: "2e3b" gives 0x2E3B, while "2e3bz" is refused.
    if (end == text.c_str() || *end != '\0')
        return false;
    value = unsigned(parsed);
    return true;
}

// Walks from a SCSI device up its sysfs parents to the USB device that carries it.
bool BehindReaderUsbDevice(const fs::path& scsiDevice, const fs::path& stopAt)
{
    std::error_code ec;
    // Sysfs links devices by symlink, so the path is resolved first; otherwise parent_path would
    // climb the link's directory instead of the device tree.
    fs::path dir = fs::canonical(scsiDevice, ec);
    if (ec)
        return false;
    const fs::path stop = fs::weakly_canonical(stopAt, ec);
    for (; !dir.empty() && dir != dir.root_path() && dir != stop; dir = dir.parent_path()) {
        unsigned vendor = 0, product = 0;
        if (ReadHexFile(dir / "idVendor", vendor) && ReadHexFile(dir / "idProduct", product))
            return vendor == kUsbVendorId && product == kUsbProductId;
    }
    return false;
}

int SgNumber(const std::string& name)
{
    return std::atoi(name.c_str() + 2);
}

class SgChannel : public ReaderChannel {
public:
    explicit SgChannel(int fd) : fd_(fd) {}
    ~SgChannel() override { ::close(fd_); }

    bool Request(const Cdb& cdb, DataDirection direction, uint8_t* data, uint32_t length) override
    {
        // The sg header wants a non-const command pointer, hence the copy.
        Cdb command = cdb;
        unsigned char sense[kSenseSize] = {};
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.cmd_len = static_cast<unsigned char>(command.size());
        io.cmdp = command.data();
        io.mx_sb_len = kSenseSize;
        io.sbp = sense;
        io.timeout = kRequestTimeoutMs;
        io.dxfer_len = length;
        io.dxferp = data;
        io.dxfer_direction = length == 0 || direction == DataDirection::None ? SG_DXFER_NONE
                             : direction == DataDirection::ToReader        ? SG_DXFER_TO_DEV
                                                                           : SG_DXFER_FROM_DEV;
        if (::ioctl(fd_, SG_IO, &io) < 0)
            return false;
        // The ioctl can succeed although the device or the transport reported an error; these bits
        // tell the two apart.
        return (io.info & SG_INFO_OK_MASK) == SG_INFO_OK;
    }

private:
    int fd_;
};

} // namespace

SgBus::SgBus(std::string sysfsRoot, std::string devRoot)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot))
{
}

std::vector<std::string> SgBus::Candidates()
{
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path classDir = fs::path(sysfsRoot_) / "class" / "scsi_generic";
    // With an error code instead of an exception, a missing class directory simply gives an empty
    // list.
    for (const auto& entry : fs::directory_iterator(classDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("sg", 0) == 0 && BehindReaderUsbDevice(entry.path() / "device", fs::path(sysfsRoot_) / "devices"))
            names.push_back(name);
    }
    // Sorts by number, so sg2 comes before sg10, which string order would reverse.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return SgNumber(a) < SgNumber(b); });
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(devRoot_ + "/" + name);
    return paths;
}

std::unique_ptr<ReaderChannel> SgBus::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<SgChannel>(fd);
}

} // namespace kr9100
