// The face-terminal stub's request parsers: the request head and the form body.
#include "FaceTerminalSim.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Without a blank line the whole input serves as both head and body. With one, the four
    // separator bytes go to neither: "A\r\n\r\nb=1" gives the head "A" and the body "b=1".
    const size_t split = text.find("\r\n\r\n");
    facesim::HttpRequest request;
    size_t length = 0;
    facesim::ParseRequestHead(std::string_view(text).substr(0, split == std::string::npos ? text.size() : split), request,
                              length);
    std::vector<std::pair<std::string, std::string>> fields;
    facesim::ParseForm(split == std::string::npos ? text : text.substr(split + 4), fields);
    return 0;
}
