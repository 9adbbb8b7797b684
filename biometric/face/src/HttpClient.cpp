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
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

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

bool CHttpClient::Post(const std::string& url, const std::string& body, Json::Value& reply)
{
    reply = Json::Value();
    InitialiseCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return false;
    curl_slist* headers = nullptr;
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
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    if (curl_easy_perform(c) != CURLE_OK)
        return false;
    long status = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != kStatusOk)
        return false;

    return ParseReply(received, reply);
}

bool ParseReply(const std::string& received, Json::Value& reply)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(received.data(), received.data() + received.size(), &reply, &errors);
    } catch (const std::exception&) {
        // jsoncpp throws on documents nested too deeply; the terminal's reply is unusable.
        reply = Json::Value();
        return false;
    }
}

} // namespace faxtrel
