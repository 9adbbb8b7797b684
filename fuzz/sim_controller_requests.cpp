// The controller simulator's request parser: a stream of bytes read frame by frame.
#include "tools/ctrlsim/controller/SimFrames.h"

using namespace ctrlsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CommandTable table = [] {
        CommandTable t;
        AddBasicCommands(t);
        AddMCommands(t);
        AddDCommands(t);
        return t;
    }();
    std::span<const uint8_t> stream(data, size);
    while (!stream.empty()) {
        SimRequest request;
        const ParseResult r = ParseRequest(stream, table, request);
        if (r.status == ParseStatus::Incomplete || r.consumed == 0)
            break;
        if (r.consumed > stream.size())
            __builtin_trap();   // the parser must never claim more than it was given
        stream = stream.subspan(r.consumed);
    }
    return 0;
}
