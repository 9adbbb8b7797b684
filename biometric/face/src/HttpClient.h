#pragma once

#include <json/value.h>

#include <string>

namespace faxtrel {

// The photo file sizes a terminal takes, in bytes.
constexpr long kMinPhotoBytes = 30720;
constexpr long kMaxPhotoBytes = 524288;

// The largest request: the largest photo as Base64, every character of it URL-escaped to three
// bytes (a photo can give nothing but "+" and "/"), and room for the other fields of /face/create.
constexpr long kLargestRequestBytes = 4 * ((kMaxPhotoBytes + 2) / 3) * 3 + 1024;   // 2,098,180
// A slow link to a terminal: 512 kbit/s, the upstream of a small branch line.
constexpr long kSlowLinkBytesPerSecond = 512000 / 8;
// What a terminal takes to check a photo for a face and answer.
constexpr long kTerminalAnswerMs = 10000;

// How long a terminal may take: to accept the connection, and for the whole exchange. The total
// lets the largest request through the slow link and the terminal answer, in whole seconds
// (43 s).
struct HttpTimeouts {
    long connectMs = 5000;
    long totalMs = (kLargestRequestBytes * 1000 / kSlowLinkBytesPerSecond + kTerminalAnswerMs + 999) / 1000 * 1000;
};
constexpr HttpTimeouts kDefaultHttpTimeouts{};

// Process-wide time-outs of every request (tests shorten them).
void SetHttpTimeouts(HttpTimeouts timeouts);
// A terminal's reply body as JSON: false (and a null value) for anything else.
bool ParseReply(const std::string& received, Json::Value& reply);
HttpTimeouts CurrentHttpTimeouts();

// How a POST ended.
enum class PostResult {
    Answered,    // status 200 and the whole body parsed as JSON
    Failed,      // no connection, no answer in time, another status, or a body that is not JSON
    Cancelled,   // the cancel flag was raised while it ran
};

// Whether the last POST of the calling thread failed because the terminal took the connection and
// the request but gave no answer in time.
bool LastPostUnanswered();

// One form-encoded POST answered by one JSON document.
class CHttpClient {
public:
    // cancelFlag: read atomically while the request runs (null: none); non-zero ends it.
    explicit CHttpClient(const int* cancelFlag = nullptr) : m_cancel(cancelFlag) {}
    virtual ~CHttpClient() = default;
    // reply is cleared first.
    PostResult Post(const std::string& url, const std::string& body, Json::Value& reply);

private:
    const int* m_cancel;
};

} // namespace faxtrel
