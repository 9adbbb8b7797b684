// The fingerprint reader's replies: status and data phases of any content and length.
#include "FuzzInput.h"

#include "ReaderExchange.h"
#include "Templates.h"

#include <cstring>
#include <vector>

namespace {

using namespace kr9100;

// A reader whose every answer comes from the input.
class InputReader : public ReaderChannel {
public:
    explicit InputReader(FuzzInput& in) : in_(in) {}
    bool Request(const Cdb&, DataDirection direction, uint8_t* data, uint32_t length) override
    {
        if (in_.Byte() == 0xFF)
            return false;   // the transfer failed
        if (direction == DataDirection::FromReader && data) {
            const auto run = in_.Take(length);
            std::memcpy(data, run.data(), run.size());
        }
        return true;
    }

private:
    FuzzInput& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    InputReader reader(in);
    ReaderInfo info;
    ReadReaderInfo(&reader, info);
    std::vector<uint8_t> buffer(1 + in.Byte() * 8);
    while (!in.Empty()) {
        uint32_t length = uint32_t(buffer.size());
        if (Exchange(&reader, in.Byte(), in.Byte(), buffer.data(), length) < 0)
            break;
    }
    std::vector<uint8_t> templ(570);
    std::memcpy(templ.data(), data, std::min<size_t>(size, templ.size()));
    IsValidTemplate(templ.data());
    IsValidCompactTemplate(templ.data());
    return 0;
}
