#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace facesim {

// One request as the stub received it.
struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;                           // bytes as sent
    std::vector<std::pair<std::string, std::string>> fields; // form fields, decoded
};

// Reads the request line and the header lines (without the blank line that ends them) into
// `request`, and the body length from Content-Length (0 without one). False for a malformed head:
// no method or path, a header line without a name and a colon, a length that is not a number.
bool ParseRequestHead(std::string_view head, HttpRequest& request, size_t& contentLength);

// Splits a form body into its decoded fields; false when a field does not decode.
bool ParseForm(const std::string& body, std::vector<std::pair<std::string, std::string>>& fields);

// Sends every byte on a socket; false when the peer is gone.
bool SendAll(int fd, const std::string& bytes);

// What a terminal answers while it is busy, on the person and face paths.
inline constexpr const char* kBusyMessage = "设备正忙，请稍后再试";

enum class Behaviour {
    Normal,        // answer as a terminal does
    NeverAnswer,   // accept and read the request, then stay silent
    HttpError,     // answer with a non-200 status (and a JSON body that must not be read)
    MalformedJson, // answer 200 with a body that is not JSON
};

// How a terminal stops answering.
enum class Silence {
    Hang,   // it froze: connections are still taken and requests read, but never answered
    Down,   // its service is down: each connection is closed at once, the request unread
};

// A face terminal on loopback: it checks each form body, keeps persons, photos and features,
// and answers with the terminal's JSON and its own failure messages.
class FaceTerminalSim {
public:
    // password: the terminal's interface password; empty when none was set yet. Such a terminal
    // takes its first password from a /setPassWord that gives it as both the old and the new one.
    explicit FaceTerminalSim(std::string password = "");
    ~FaceTerminalSim();
    FaceTerminalSim(const FaceTerminalSim&) = delete;
    FaceTerminalSim& operator=(const FaceTerminalSim&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port). False when the socket cannot be set up.
    bool Start(uint16_t port = 0);
    // Listens on another loopback address (127.x.x.x, dotted), as a terminal that has one.
    bool Start(const std::string& address, uint16_t port);
    void Stop();
    uint16_t Port() const { return port_; }
    // The address it listens on now (dotted).
    std::string Address() const;
    // A /setNetInfo it takes moves it to the new address (same port) once the request is done, as
    // a terminal that takes its new settings at once. Only loopback addresses can be taken; any
    // other is acted on as before (it stays where it is).
    void SetFollowAddress(bool follow);

    void SetBehaviour(Behaviour behaviour, int httpStatus = 500);
    // The next request on path fails with this message; nullptr: without a "msg" member.
    void FailNext(const std::string& path, const char* message);
    // The next request on path (after `skip` more of them) takes effect, but the connection closes
    // without an answer, as with a terminal that moves to its new address before answering.
    void LoseAnswerNext(const std::string& path, int skip = 0);
    // The next request on path (after `skip` more of them) takes effect, but the connection is
    // held and never answered, as with a terminal that acts on a request and then goes silent on
    // it. Later requests are answered.
    void TakeSilentlyNext(const std::string& path, int skip = 0);
    // The terminal takes `answers` more requests, then stops answering as `how` says.
    void StopAnsweringAfter(size_t answers, Silence how);
    // It answers again (restarted), with what it held before.
    void AnswerAgain();
    // Prints the path of each request to standard output (never the body: it holds the password).
    void SetEcho(bool echo) { echo_ = echo; }
    // Each answer goes this many milliseconds after its request was read (a slow terminal).
    void SetAnswerDelay(int ms);
    // What the terminal holds, a line per person: id, name, card and whether a face is registered.
    std::string Describe() const;

    std::vector<HttpRequest> Requests() const;
    HttpRequest LastRequest() const;
    std::string Password() const;
    bool HasPerson(int id) const;
    std::string PersonName(int id) const;
    int Photos(int id) const;
    int64_t LastTimestamp() const;

private:
    struct Reply {
        int status = 200;
        std::string body;
    };
    void SendReply(int fd, const Reply& reply);
    struct Person {
        std::string name;
        std::string card;
        int photos = 0;
        std::string feature;
        std::string featureKey;
    };

    void Serve();
    void ServeConnection(int fd);
    // Listens on `address` (network order); false and the old socket kept when it cannot.
    bool Listen(uint32_t address, uint16_t port);
    void MoveWhenAsked();
    // Records the request and builds the terminal's reply to it.
    Reply Handle(const HttpRequest& request);
    std::string Answer(const HttpRequest& request);

    std::string password_;
    std::map<int, Person> persons_;
    std::map<std::string, std::pair<bool, std::string>> failNext_; // path -> (has msg, msg)
    std::map<std::string, int> loseAnswerNext_;   // path -> requests on it still answered
    std::map<std::string, int> takeSilentlyNext_;   // path -> requests on it still answered
    std::vector<HttpRequest> requests_;
    int64_t lastTimestamp_ = 0;
    Behaviour behaviour_ = Behaviour::Normal;
    long answersLeft_ = -1;   // -1: no end
    Silence silence_ = Silence::Hang;
    int httpStatus_ = 500;
    bool echo_ = false;
    bool follow_ = false;
    uint32_t address_ = 0;     // network order
    uint32_t moveTo_ = 0;      // a /setNetInfo taken: the address to move to (network order); 0 none
    int answerDelayMs_ = 0;
    mutable std::mutex mutex_;

    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
    std::vector<int> silentConnections_;
};

// Parses "key=value&..." with "+" and "%XX" decoding; false on a malformed body.
bool ParseForm(const std::string& body, std::vector<std::pair<std::string, std::string>>& fields);

} // namespace facesim
