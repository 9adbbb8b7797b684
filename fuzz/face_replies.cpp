// The face terminal's JSON replies: parsed, then read as every operation reads them.
#include "HttpClient.h"
#include "TerminalRequests.h"

#include <json/value.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json::Value reply;
    if (!faxtrel::ParseReply(std::string(reinterpret_cast<const char*>(data), size), reply))
        return 0;
    for (const char* path : {"/setPassWord", "/person/create", "/face/create", "/face/find", "/setTime"})
        faxtrel::FailureCode(path, reply);
    faxtrel::Succeeded(reply);
    return 0;
}
