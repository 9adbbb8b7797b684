/*
 * Runs a small HTTP server on loopback that acts as a face terminal, with switches to make it
 * fail, stall or fall silent. Start opens the socket and a wake pipe, then hands both to one
 * thread, which takes connections one at a time, reads a request, applies it to the stored persons
 * and answers. The test's thread and the server thread meet in the state under mutex_; the sockets
 * belong to the server thread while it runs. Stop wakes and joins that thread before it closes
 * anything, so Start and Stop should come from one owner.
 */
#include "FaceTerminalSim.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace facesim {
namespace {

// Waiting happens in slices of this length, and only slices in which nothing arrived count towards
// kReadLimitMs: 100 of them end the read.
constexpr int kReadSliceMs = 100;
constexpr int kReadLimitMs = 10000;
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;
constexpr int kMaxPhotos = 3;
// The highest id a person may have; 0 is allowed too.
constexpr int kMaxPersonId = 10000;

constexpr const char* kBadParameters = "参数异常";
constexpr const char* kNoPassword = "接口服务未设置密码，请先设置密码";
constexpr const char* kWrongPassword = "密码错误";
constexpr const char* kPersonExists = "人员ID已存在，请调用删除或者更新接口";
constexpr const char* kNoSuchPerson = "personId不存在";
constexpr const char* kTooManyPhotos = "该人照片数量超过3张，请先进行照片删除。";
constexpr const char* kBadFeature = "feature不合法";
constexpr const char* kBadFeatureKey = "featureKey不合法";

// The fields each path expects, in order.
const std::map<std::string, std::vector<std::string>> kExpectedFields = {
    {"/setPassWord", {"oldPass", "newPass"}},
    {"/person/create", {"pass", "person"}},
    {"/person/update", {"pass", "person"}},
    {"/person/delete", {"pass", "id"}},
    {"/face/create", {"pass", "personId", "faceId", "imgBase64"}},
    {"/face/takeImg", {"pass", "personId"}},
    {"/face/find", {"pass", "personId"}},
    {"/face/featureReg", {"pass", "personId", "faceId", "feature", "featureKey"}},
    {"/setConfig", {"pass", "config"}},
    {"/restartDevice", {"pass"}},
    {"/setScreenOrt", {"pass", "orientation"}},
    {"/setNetInfo", {"pass", "isDHCPMod", "ip", "gateway", "subnetMask", "DNS"}},
    {"/setTime", {"pass", "timestamp"}},
};

// Gives -1 for anything but a hex digit, which UrlDecode tests before it uses the value.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes one key or value: "a%2Bb+c" becomes "a+b c". On false, `out` holds what was decoded up
// to the bad escape.
bool UrlDecode(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: at the end, "%4" is refused while "%41" gives
            // 4 * 16 + 1 = 65, an "A".
            if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)
                return false;
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return true;
}

// Takes the whole text as a decimal number, so "12x" is refused, while a sign in front is
// accepted.
bool ParseInteger(const std::string& text, long long& value)
{
    // Needed because strtoll reads nothing from an empty text and stops at its terminator, which
    // would pass the check below as a valid 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// Checks the form only, nothing is decoded: a length in fours, at most two "=" at the end, and
// letters, digits, "+" or "/" before them.
bool IsBase64(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    // For "QQ==" the last other character is at 1, so 4 - 1 - 1 = 2. A text of nothing but "="
    // finds none; the unsigned sum then wraps to the full length, and "====" is refused with a
    // padding of 4.
    const size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (padding > 2)
        return false;
    return std::all_of(text.begin(), text.end() - long(padding),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; });
}

// True only for an object. The callers index the value by name, which JsonCpp does not allow on an
// array.
bool ParseJsonObject(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // Has to follow strictMode, which fills in the settings and would overwrite this one.
    builder.settings_["allowTrailingCommas"] = true; // the terminal takes "...,}" from its clients
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors) && value.isObject();
}

std::string ToJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["emitUTF8"] = true; // multi-line, as the terminal writes it
    return Json::writeString(writer, value);
}

// The "data" member is left out for a null value, which is the default; /face/find passes one.
std::string Success(const Json::Value& data = Json::Value())
{
    Json::Value reply(Json::objectValue);
    reply["success"] = true;
    reply["msg"] = "";
    if (!data.isNull())
        reply["data"] = data;
    return ToJson(reply);
}

std::string Failure(const std::string& message)
{
    Json::Value reply(Json::objectValue);
    reply["success"] = false;
    reply["msg"] = message;
    return ToJson(reply);
}

// A status without a text of its own gets the one for 500, so SetBehaviour can use any number.
const char* StatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    default: return "Internal Server Error";
    }
}

} // namespace

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error here instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Keeps the order and any duplicates of the fields, because Handle compares the keys as a
// sequence. An empty body is valid and has no fields. On false, the fields before the bad one stay
// in the list.
bool ParseForm(const std::string& body, std::vector<std::pair<std::string, std::string>>& fields)
{
    fields.clear();
    if (body.empty())
        return true;
    size_t start = 0;
    // The "<=" lets a "&" at the end count as one more, empty pair: "a=1&" comes round again with
    // start = 4 = size, finds no "=" and is refused.
    while (start <= body.size()) {
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        std::string key, value;
        // Only the first "=" separates, so a value may contain more of them. The key must not be
        // empty, the value may.
        if (equals == std::string::npos || !UrlDecode(pair.substr(0, equals), key) ||
            !UrlDecode(pair.substr(equals + 1), value) || key.empty())
            return false;
        fields.emplace_back(key, value);
        start = end + 1;
    }
    return true;
}

FaceTerminalSim::FaceTerminalSim(std::string password) : password_(std::move(password)) {}

FaceTerminalSim::~FaceTerminalSim()
{
    Stop();
}

bool FaceTerminalSim::Start(uint16_t port)
{
    return Start("127.0.0.1", port);
}

bool FaceTerminalSim::Start(const std::string& address, uint16_t port)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 127)
        return false;
    // Listen may have succeeded before the pipe failed; Stop then closes its socket, and without a
    // thread it has nothing to join.
    if (!Listen(parsed.s_addr, port) || ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        Stop();
        return false;
    }
    // Comes last, since Serve uses the socket and the pipe from its first step without a lock.
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// Used both for the first start and for a move. The new socket is fully set up before the old one
// is closed, so a failure leaves the terminal reachable where it was.
bool FaceTerminalSim::Listen(uint32_t address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = address;
    at.sin_port = htons(port);
    socklen_t length = sizeof at;
    // getsockname reads back the port the system chose when `port` was 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        ::close(fd);
        return false;
    }
    // An open socket means this is a move made by the server thread. After Stop the descriptor is
    // -1, so a new Start takes its port afresh.
    const bool moving = listenFd_ >= 0;
    if (moving)
        ::close(listenFd_);
    listenFd_ = fd;
    if (!moving)
        port_ = ntohs(at.sin_port);   // a move keeps the port
    // Only address_ needs the lock: Address() reads it from other threads, also while the terminal
    // moves.
    std::lock_guard lock(mutex_);
    address_ = address;
    return true;
}

std::string FaceTerminalSim::Address() const
{
    std::lock_guard lock(mutex_);
    char text[INET_ADDRSTRLEN] = {};
    in_addr at{};
    at.s_addr = address_;
    ::inet_ntop(AF_INET, &at, text, sizeof text);
    return text;
}

// Runs on the server thread between handling a request and answering it. If the new address cannot
// be bound, the wish is dropped and the old socket stays in use.
void FaceTerminalSim::MoveWhenAsked()
{
    uint32_t to = 0;
    {
        // Takes the address and clears it in one step. The lock must end before Listen, which
        // locks the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        std::swap(to, moveTo_);
    }
    if (to != 0)
        Listen(to, port_);
}

// May be called again, or without a Start: a thread that is not joinable is skipped and each
// closed descriptor is set to -1.
void FaceTerminalSim::Stop()
{
    if (thread_.joinable()) {
        const char wake = 1;
        // This byte is never read, so the pipe stays readable and ends every later poll too,
        // whether the thread is idle, reading a request or waiting out an answer delay.
        [[maybe_unused]] const ssize_t written = ::write(wakePipe_[1], &wake, 1);
        thread_.join();
    }
    // The thread has ended, so the list can be used without the lock. Clients still waiting on
    // these connections see them close only now.
    for (int fd : silentConnections_)
        ::close(fd);
    silentConnections_.clear();
    for (int* fd : {&listenFd_, &wakePipe_[0], &wakePipe_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// Holds until the next call. httpStatus matters for Behaviour::HttpError alone.
void FaceTerminalSim::SetBehaviour(Behaviour behaviour, int httpStatus)
{
    std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
    httpStatus_ = httpStatus;
}

void FaceTerminalSim::SetFollowAddress(bool follow)
{
    std::lock_guard lock(mutex_);
    follow_ = follow;
}

void FaceTerminalSim::StopAnsweringAfter(size_t answers, Silence how)
{
    std::lock_guard lock(mutex_);
    // Counts down with each request read in full: 2 answers two and leaves 0, at which the third
    // meets silence. 0 silences the terminal at once.
    answersLeft_ = long(answers);
    silence_ = how;
}

void FaceTerminalSim::FailNext(const std::string& path, const char* message)
{
    std::lock_guard lock(mutex_);
    // The flag keeps "no message" apart from an empty one, as a std::string cannot hold nullptr. A
    // second call for the same path replaces the first.
    failNext_[path] = {message != nullptr, message ? message : ""};
}

void FaceTerminalSim::TakeSilentlyNext(const std::string& path, int skip)
{
    std::lock_guard lock(mutex_);
    takeSilentlyNext_[path] = skip;
}

void FaceTerminalSim::LoseAnswerNext(const std::string& path, int skip)
{
    std::lock_guard lock(mutex_);
    loseAnswerNext_[path] = skip;
}

// Connections already held stay unanswered until Stop; only new requests profit.
void FaceTerminalSim::AnswerAgain()
{
    std::lock_guard lock(mutex_);
    answersLeft_ = -1;
}

// Returns a copy, since the server thread may add to the list as soon as the lock is gone.
std::vector<HttpRequest> FaceTerminalSim::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

HttpRequest FaceTerminalSim::LastRequest() const
{
    std::lock_guard lock(mutex_);
    // Before the first request this is an empty HttpRequest, as back() on an empty list is
    // undefined.
    return requests_.empty() ? HttpRequest{} : requests_.back();
}

std::string FaceTerminalSim::Password() const
{
    std::lock_guard lock(mutex_);
    return password_;
}

bool FaceTerminalSim::HasPerson(int id) const
{
    std::lock_guard lock(mutex_);
    return persons_.count(id) != 0;
}

void FaceTerminalSim::SetAnswerDelay(int ms)
{
    std::lock_guard lock(mutex_);
    answerDelayMs_ = ms;
}

// Lines come in ascending id order, such as "person 7 name=Ann card=none face=no". The face
// depends on a feature set through /face/featureReg, not on the photo count.
std::string FaceTerminalSim::Describe() const
{
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [id, person] : persons_)
        out += "person " + std::to_string(id) + " name=" + person.name + " card=" +
               (person.card.empty() ? std::string("none") : person.card) + " face=" +
               (person.feature.empty() ? "no" : "yes") + "\n";
    return out;
}

std::string FaceTerminalSim::PersonName(int id) const
{
    std::lock_guard lock(mutex_);
    const auto found = persons_.find(id);
    return found == persons_.end() ? std::string() : found->second.name;
}

// 0 stands for a person without photos as well as for an unknown one; HasPerson tells them apart.
int FaceTerminalSim::Photos(int id) const
{
    std::lock_guard lock(mutex_);
    const auto found = persons_.find(id);
    return found == persons_.end() ? 0 : found->second.photos;
}

int64_t FaceTerminalSim::LastTimestamp() const
{
    std::lock_guard lock(mutex_);
    return lastTimestamp_;
}

// The server thread's loop. It serves each connection to its end before it accepts the next, so a
// slow request or an answer delay holds up the others, which wait in the listen backlog.
void FaceTerminalSim::Serve()
{
    for (;;) {
        // Built anew each round because a move replaces listenFd_.
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Checked before the listening socket, so that a stop wins over clients still waiting.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            bool down = false;
            {
                std::lock_guard lock(mutex_);
                // Once the count has run out, Silence::Down closes the connection here with
                // nothing read or recorded; Silence::Hang lets it through to ServeConnection.
                down = answersLeft_ == 0 && silence_ == Silence::Down;
            }
            if (fd >= 0 && down)
                ::close(fd);
            else if (fd >= 0)
                ServeConnection(fd);
        }
    }
}

bool ParseRequestHead(std::string_view head, HttpRequest& request, size_t& contentLength)
{
    const size_t lineEnd = std::min(head.find("\r\n"), head.size());
    const std::string_view requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    if (space1 == std::string_view::npos || space1 == 0)
        return false;
    const size_t space2 = requestLine.find(' ', space1 + 1);
    if (space2 == std::string_view::npos || space2 == space1 + 1)
        return false;
    request.method = std::string(requestLine.substr(0, space1));
    // For "POST /setTime HTTP/1.1" the spaces are at 4 and 13, so the path is the 8 characters
    // from 5. The second space is required, though the version behind it is not checked.
    request.path = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
    request.headers.clear();
    // `at` stands on a CR LF at the start of each round and at the end of the head when done. A
    // head of just the request line skips the loop.
    for (size_t at = lineEnd; at < head.size();) {
        at += 2;   // behind the CR LF
        const size_t next = std::min(head.find("\r\n", at), head.size());
        const std::string_view line = head.substr(at, next - at);
        at = next;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        std::string name(line.substr(0, colon));
        // Lower case makes the lookups here and in Handle independent of how the client spells a
        // name. If a name occurs twice, the last value stays.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const size_t valueStart = line.find_first_not_of(' ', colon + 1);
        request.headers[name] = valueStart == std::string_view::npos ? std::string() : std::string(line.substr(valueStart));
    }
    contentLength = 0;
    const auto length = request.headers.find("content-length");
    if (length != request.headers.end()) {
        const std::string& digits = length->second;
        // Nine digits at most keep stoul from overflowing and throwing; a sign or a space is
        // refused as well.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        contentLength = size_t(std::stoul(digits));
    }
    return true;
}

// Reads one request, applies it, and then answers, holds or closes the connection. On each way out
// `fd` is either closed here or handed to silentConnections_ for Stop to close.
void FaceTerminalSim::ServeConnection(int fd)
{
    std::string received;
    HttpRequest request;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    bool complete = false;
    bool malformed = false;
    for (int waited = 0; waited < kReadLimitMs && !complete;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, kReadSliceMs);
        if (ready == 0) {
            waited += kReadSliceMs;
            continue;
        }
        // A byte in the wake pipe means Stop is waiting to join this thread, so the half-read
        // request is given up.
        if (ready < 0 || fds[1].revents)
            break;
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        received.append(chunk, size_t(n));
        if (headerEnd == std::string::npos) {
            // The end of the head may be split between two reads, so the search covers all that
            // was received so far.
            headerEnd = received.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                if (received.size() > kMaxHeaderBytes)
                    break;
                continue;
            }
            if (!ParseRequestHead(std::string_view(received).substr(0, headerEnd), request, contentLength)) {
                malformed = true;
                break;
            }
            // Refused from the announced length alone, before the body is collected; the
            // connection closes without an answer.
            if (contentLength > kMaxBodyBytes)
                break;
        }
        // The 4 is the blank line's CR LF CR LF. A length of 0 completes the request with its
        // head.
        complete = received.size() >= headerEnd + 4 + contentLength;
    }
    if (malformed) {
        SendReply(fd, {400, Failure(kBadParameters)});
        ::close(fd);
        return;
    }
    // Covers a timeout, a peer that left, a stop and the size limits. Such a request is not
    // recorded.
    if (!complete) {
        ::close(fd);
        return;
    }
    request.body = received.substr(headerEnd + 4, contentLength);
    if (echo_) {
        std::printf("%s %s\n", request.method.c_str(), request.path.c_str());
        std::fflush(stdout);
    }

    Behaviour behaviour;
    int status;
    {
        std::lock_guard lock(mutex_);
        // Read once before handling, so a change made meanwhile applies from the next request on.
        behaviour = behaviour_;
        status = httpStatus_;
    }
    bool silent = behaviour == Behaviour::NeverAnswer;
    {
        std::lock_guard lock(mutex_);
        silent = silent || answersLeft_ == 0;
        // -1 means no end and must stay as it is, hence the test for a positive count.
        if (answersLeft_ > 0)
            --answersLeft_;
    }
    if (silent) {
        std::lock_guard lock(mutex_);
        // Recorded here because Handle, which does it for the other requests, is not called. So
        // the request has no effect on the terminal and its form fields stay empty.
        requests_.push_back(request);
        silentConnections_.push_back(fd);
        return;
    }
    // Takes effect before any delay or lost answer below, so a client can miss the reply to a
    // change that was made.
    Reply reply = Handle(request);
    int delayMs = 0;
    {
        std::lock_guard lock(mutex_);
        delayMs = answerDelayMs_;
    }
    if (delayMs > 0) {
        pollfd wake{wakePipe_[0], POLLIN, 0};   // a stop ends the wait
        ::poll(&wake, 1, delayMs);
    }
    MoveWhenAsked();   // before the answer: a client that hears of the move finds it there
    {
        std::lock_guard lock(mutex_);
        const auto taken = takeSilentlyNext_.find(request.path);
        // The count drops with each request on the path: with skip = 1 the first finds 1 and is
        // answered, the second finds 0 and is held. The entry is then erased, so it works once.
        if (taken != takeSilentlyNext_.end() && taken->second-- == 0) {
            takeSilentlyNext_.erase(taken);
            silentConnections_.push_back(fd);
            return;
        }
        // Not reached by a request held above, so that one does not use up a count here.
        const auto lost = loseAnswerNext_.find(request.path);
        if (lost != loseAnswerNext_.end() && lost->second-- == 0) {
            loseAnswerNext_.erase(lost);
            ::close(fd);
            return;
        }
    }
    // Only the reply is altered; what Handle did to the persons or the password stays done.
    if (behaviour == Behaviour::HttpError)
        reply.status = status;
    else if (behaviour == Behaviour::MalformedJson)
        reply.body = "{\"success\":true,\"msg\":";
    SendReply(fd, reply);
    ::close(fd);
}

void FaceTerminalSim::SendReply(int fd, const Reply& reply)
{
    // Content-Length counts bytes, which is what size() gives for UTF-8 text. "Connection: close"
    // matches the caller, which serves one request per connection.
    const std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + StatusText(reply.status) +
                                 "\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: " +
                                 std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    SendAll(fd, response);
}

// Checks in a fixed order: path and method, content type, a failure set by FailNext, the form's
// fields, then the content. Refusals from FailNext onwards go out with status 200 and "success"
// false.
FaceTerminalSim::Reply FaceTerminalSim::Handle(const HttpRequest& received)
{
    HttpRequest request = received;
    const bool formOk = ParseForm(request.body, request.fields);
    std::lock_guard lock(mutex_);
    // Recorded before any check, so a test also sees the requests that are refused.
    requests_.push_back(request);
    const auto expected = kExpectedFields.find(request.path);
    if (request.method != "POST" || expected == kExpectedFields.end())
        return {404, "{\"status\":404,\"error\":\"Not Found\"}"};
    // Compared as a whole, so a charset suffix is refused. A missing header reads as empty and is
    // refused too; the entry this adds lands in the local copy, after the recording.
    if (request.headers["content-type"] != "application/x-www-form-urlencoded")
        return {400, Failure(kBadParameters)};
    // Comes before the field and password checks, so the forced failure hides any other. A request
    // refused above does not use it up.
    const auto forced = failNext_.find(request.path);
    if (forced != failNext_.end()) {
        Json::Value reply(Json::objectValue);
        reply["success"] = false;
        if (forced->second.first)
            reply["msg"] = forced->second.second;
        failNext_.erase(forced);
        return {200, ToJson(reply)};
    }
    std::vector<std::string> keys;
    for (const auto& field : request.fields)
        keys.push_back(field.first);
    // The names must match in number and order: a missing, extra, repeated or swapped field is
    // refused.
    if (!formOk || keys != expected->second)
        return {200, Failure(kBadParameters)};
    return {200, Answer(request)};
}

// Runs with mutex_ held by Handle, so it must not call Listen or the public getters, which lock it
// again. The keys were already checked, so each path's fields exist.
std::string FaceTerminalSim::Answer(const HttpRequest& request)
{
    std::map<std::string, std::string> field(request.fields.begin(), request.fields.end());
    const std::string& path = request.path;
    // Handled ahead of the password check below, because this form has no "pass" field.
    if (path == "/setPassWord") {
        const std::string& oldPass = field["oldPass"];
        const std::string& newPass = field["newPass"];
        if (password_.empty()) {
            // A terminal without a password takes its first one from a request that gives it as
            // both the old and the new one; a change from a password it never had is refused.
            if (newPass.empty())
                return Failure(kBadParameters);
            if (oldPass != newPass)
                return Failure(kNoPassword);
        } else {
            if (oldPass != password_)
                return Failure(kWrongPassword);
            if (newPass.empty())
                return Failure(kBadParameters);
        }
        password_ = newPass;
        return Success();
    }
    if (password_.empty())
        return Failure(kNoPassword);
    if (field["pass"] != password_)
        return Failure(kWrongPassword);

    long long id = 0;
    if (path == "/person/create" || path == "/person/update") {
        Json::Value person;
        long long card = 0;
        // The order matters: the members are read only once the text is known to be an object. The
        // id has to be a JSON string, so {"id":"7"} passes here and {"id":7} does not; a missing
        // one reads as null and fails. idcardNum may be absent, but an empty string is refused.
        if (!ParseJsonObject(field["person"], person) || !person["id"].isString() ||
            !ParseInteger(person["id"].asString(), id) || id < 0 || id > kMaxPersonId || !person["name"].isString() ||
            (person.isMember("idcardNum") &&
             (!person["idcardNum"].isString() || !ParseInteger(person["idcardNum"].asString(), card))))
            return Failure(kBadParameters);
        const bool exists = persons_.count(int(id)) != 0;
        if (path == "/person/create" && exists)
            return Failure(kPersonExists);
        if (path == "/person/update" && !exists)
            return Failure("人员不存在");
        // Creates the person or finds the existing one. An update replaces name and card and keeps
        // photos and feature; without idcardNum it clears the card.
        Person& stored = persons_[int(id)];
        stored.name = person["name"].asString();
        stored.card = person.get("idcardNum", "").asString();
        return Success();
    }
    if (path == "/person/delete") {
        // -1 deletes every person. Deleting an id that is not stored still succeeds.
        if (!ParseInteger(field["id"], id) || id < -1)
            return Failure(kBadParameters);
        if (id == -1)
            persons_.clear();
        else
            persons_.erase(int(id));
        return Success();
    }
    if (path == "/face/create" || path == "/face/takeImg" || path == "/face/find" || path == "/face/featureReg") {
        long long faceId = 0;
        // /face/takeImg and /face/find carry no faceId, so it is checked only where the form has
        // one.
        if (!ParseInteger(field["personId"], id) ||
            (field.count("faceId") && !ParseInteger(field["faceId"], faceId)))
            return Failure(kBadParameters);
        const auto person = persons_.find(int(id));
        if (person == persons_.end())
            return Failure(kNoSuchPerson);
        Person& p = person->second;
        if (path == "/face/create") {
            if (!IsBase64(field["imgBase64"]))
                return Failure(kBadParameters);
            ++p.photos;
            return Success();
        }
        if (path == "/face/takeImg") {
            // With 0, 1 or 2 photos another is taken; at 3 the request is refused and the count
            // stays.
            if (p.photos >= kMaxPhotos)
                return Failure(kTooManyPhotos);
            ++p.photos;
            return Success();
        }
        if (path == "/face/find") {
            Json::Value data(Json::objectValue);
            // Without a registered feature the values are made from the id, "key 7" for person 7,
            // so persons can be told apart. A client sending the feature back must escape its "+",
            // or UrlDecode turns it into a space.
            data["feature"] = p.feature.empty() ? "AQID+/==" + std::to_string(id) : p.feature;
            data["featureKey"] = p.featureKey.empty() ? "key " + std::to_string(id) : p.featureKey;
            return Success(data);
        }
        if (field["feature"].empty())
            return Failure(kBadFeature);
        if (field["featureKey"].empty())
            return Failure(kBadFeatureKey);
        // Both parts are known to be non-empty here, so a refused request leaves the earlier pair
        // untouched.
        p.feature = field["feature"];
        p.featureKey = field["featureKey"];
        return Success();
    }
    if (path == "/setConfig") {
        Json::Value config;
        // The configuration has to be a JSON object; its content is not kept.
        return ParseJsonObject(field["config"], config) ? Success() : Failure(kBadParameters);
    }
    if (path == "/setScreenOrt")
        return ParseInteger(field["orientation"], id) ? Success() : Failure(kBadParameters);
    if (path == "/setNetInfo") {
        if (!ParseInteger(field["isDHCPMod"], id))
            return Failure(kBadParameters);
        // Only notes the new address, and only with SetFollowAddress on, for a loopback address
        // other than the current one. The move needs the mutex held here, so ServeConnection makes
        // it through MoveWhenAsked once Handle has returned.
        in_addr to{};
        if (follow_ && ::inet_pton(AF_INET, field["ip"].c_str(), &to) == 1 && (ntohl(to.s_addr) >> 24) == 127 &&
            to.s_addr != address_)
            moveTo_ = to.s_addr;
        return Success();
    }
    if (path == "/setTime") {
        long long timestamp = 0;
        if (!ParseInteger(field["timestamp"], timestamp))
            return Failure(kBadParameters);
        lastTimestamp_ = timestamp;
        return Success();
    }
    return Success(); // /restartDevice
}

} // namespace facesim
