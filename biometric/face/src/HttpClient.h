#pragma once

#include <json/value.h>

#include <string>

namespace faxtrel {

// How long a terminal may take: to accept the connection, and for the whole exchange.
struct HttpTimeouts {
    long connectMs = 5000;
    long totalMs = 30000;
};
constexpr HttpTimeouts kDefaultHttpTimeouts{};

// Process-wide time-outs of every request (tests shorten them).
void SetHttpTimeouts(HttpTimeouts timeouts);
// A terminal's reply body as JSON: false (and a null value) for anything else.
bool ParseReply(const std::string& received, Json::Value& reply);
HttpTimeouts CurrentHttpTimeouts();

// One form-encoded POST answered by one JSON document.
class CHttpClient {
public:
    virtual ~CHttpClient() = default;
    // True when the request went through, the status was 200 and the whole body parsed as JSON.
    // reply is cleared first.
    bool Post(const std::string& url, const std::string& body, Json::Value& reply);
};

} // namespace faxtrel
