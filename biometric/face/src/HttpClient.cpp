/*
 * Posts a form body with libcurl and parses the JSON reply. Every Post has its own curl handle, so
 * threads share only the timeouts, which are atomic, and the one-time start of the library. The
 * result tells a cancelled request from a failed and an answered one; what the answer says is left
 * to the caller. A per-thread flag also records whether a timeout came after the request had gone
 * out.
 */
#include "HttpClient.h"

#include <json/reader.h>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace faxtrel {
namespace {

constexpr long kStatusOk = 200;

std::atomic<long> connectTimeoutMs{kDefaultHttpTimeouts.connectMs};
std::atomic<long> totalTimeoutMs{kDefaultHttpTimeouts.totalMs};

void InitialiseCurlOnce()
{
    // libcurl's global start must come before its other calls; call_once makes threads that post
    // at the same moment wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl hands over the reply in pieces that are not zero-terminated, so each is appended by
// length. Returning a different count would abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

bool CancelRaised(const int* flag)
{
    // The flag is the caller's plain int, hence the builtin. Relaxed order is enough because only
    // the value counts and no other data depends on it.
    return flag && __atomic_load_n(flag, __ATOMIC_RELAXED) != 0;
}

// libcurl asks this while it connects and while it waits (about once a second when nothing
// moves): a raised flag aborts the transfer.
int AbortWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return CancelRaised(static_cast<const int*>(flag)) ? 1 : 0;
}

// These deleters let every early return in Post release the handle and the header list.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

void SetHttpTimeouts(HttpTimeouts timeouts)
{
    connectTimeoutMs = timeouts.connectMs;
    totalTimeoutMs = timeouts.totalMs;
}

HttpTimeouts CurrentHttpTimeouts()
{
    return {connectTimeoutMs.load(), totalTimeoutMs.load()};
}

namespace {
thread_local bool lastUnanswered = false;
} // namespace

bool LastPostUnanswered()
{
    return lastUnanswered;
}

PostResult CHttpClient::Post(const std::string& url, const std::string& body, Json::Value& reply)
{
    // The reply and the flag are cleared before anything can return, so no result of an earlier
    // request shows through.
    reply = Json::Value();
    lastUnanswered = false;
    // A flag raised beforehand ends the call without a connection.
    if (CancelRaised(m_cancel))
        return PostResult::Cancelled;
    InitialiseCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return PostResult::Failed;
    curl_slist* headers = nullptr;
    // "Expect:" without a value removes the header libcurl may add to large bodies, which would
    // make it wait for an interim reply before sending, a photo for instance.
    for (const char* header : {"Accept: */*", "Content-Type: application/x-www-form-urlencoded",
                               "cache-control: no-cache", "Expect:"})
        headers = curl_slist_append(headers, header);
    std::unique_ptr<curl_slist, HeaderListDeleter> headerList(headers);
    std::string received;

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    // No proxy option: the platform's proxy settings apply (libcurl reads http_proxy and no_proxy).
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs.load());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalTimeoutMs.load());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so body must stay unchanged until the transfer ends. The
    // size is set separately, so no terminator is searched for.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    if (m_cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AbortWhenCancelled);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<int*>(m_cancel));
        // Progress reports are off by default, and without this the cancel callback would never
        // run.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode performed = curl_easy_perform(c);
    // Tested before the general failure, which would otherwise hide the cancellation.
    if (performed == CURLE_ABORTED_BY_CALLBACK)
        return PostResult::Cancelled;
    if (performed == CURLE_OPERATION_TIMEDOUT) {
        long sent = 0;
        // Both timeouts end in the same code. A request size above 0 shows that the connection was
        // made and the request went out; it is 0 when connecting took too long.
        lastUnanswered = curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent > 0;
    }
    if (performed != CURLE_OK)
        return PostResult::Failed;
    long status = 0;
    // Redirects are not followed, so a 302 fails here like any other status but 200.
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != kStatusOk)
        return PostResult::Failed;

    return ParseReply(received, reply) ? PostResult::Answered : PostResult::Failed;
}

bool ParseReply(const std::string& received, Json::Value& reply)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        // The parser's messages are dropped; the caller learns only that the reply was unusable.
        return reader->parse(received.data(), received.data() + received.size(), &reply, &errors);
    } catch (const std::exception&) {
        // jsoncpp throws on documents nested too deeply; the terminal's reply is unusable.
        reply = Json::Value();
        return false;
    }
}

} // namespace faxtrel
