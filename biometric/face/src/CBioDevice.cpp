/*
 * Turns each operation on a terminal into one form POST, and the terminal's JSON reply into a
 * FAXTREL_ result. An operation checks its ranges first, so a refused argument causes no traffic,
 * then fills a body and hands it to Send, which builds the URL, posts and judges the reply. Bodies
 * start with the stored password, except that of SetPassword, which carries the old and the new
 * one instead. No method changes the stored address, port or password, so using a new password
 * takes a new object.
 */
#include "CBioDevice.h"

#include "HttpClient.h"
#include "TerminalRequests.h"

#include <cstring>
#include <fstream>
#include <utility>

#include <sys/stat.h>

namespace {

using faxtrel::FormBody;
using faxtrel::FromUtf8;
using faxtrel::kMaxPhotoBytes;
using faxtrel::kMinPhotoBytes;
using faxtrel::ToUtf8;

// The one negative id that DeletePerson lets through; it is sent to the terminal as "-1".
constexpr int32_t kDeleteEveryone = -1;

// Person ids are compared unsigned so that negative ids are refused too.
bool IsPersonId(int32_t id)
{
    // For example -1 becomes 4294967295, which is above 10000, so one comparison covers both ends
    // of the range.
    return uint32_t(id) <= FAXTREL_MAX_PERSON_ID;
}

// Loads the whole file into bytes. After false, bytes may hold a partial read and must not be
// used.
bool ReadPhoto(const std::string& path, std::string& bytes)
{
    struct stat info {};
    // Type and size are checked before the file is opened, so a directory, a pipe or an oversized
    // file is never read. Both size limits are themselves allowed.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kMinPhotoBytes ||
        info.st_size > kMaxPhotoBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(size_t(info.st_size), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // The read must give exactly the size stat reported and then meet the end, so a file that
    // shrank or grew in between is refused instead of being sent cut off.
    return in.gcount() == std::streamsize(bytes.size()) && in.peek() == std::char_traits<char>::eof();
}

// Copies text with its terminator into a caller's buffer; false when it does not fit.
bool CopyOut(const std::u16string& text, char16_t* buffer, uint32_t room)
{
    // The extra unit is the terminator: a text of 10 units needs room for 11.
    if (!buffer || room < text.size() + 1)
        return false;
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = u'\0';
    return true;
}

// A missing member, or one that is not a string, gives "", so callers cannot tell it from an empty
// text.
std::string StringMember(const Json::Value& object, const char* key)
{
    // jsoncpp does not allow a lookup by key on arrays, numbers or strings, so those are turned
    // away before the lookup.
    if (!object.isObject())
        return {};
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

} // namespace

CBioDevice::CBioDevice(std::string address, uint16_t port, std::string password, const int* cancelFlag)
    : address_(std::move(address)), port_(port), password_(std::move(password)), cancel_(cancelFlag)
{
}

// The cancel flag stays the caller's and is not freed here.
CBioDevice::~CBioDevice() = default;

FormBody CBioDevice::WithPassword() const
{
    FormBody body;
    body.Add("pass", password_);
    return body;
}

// Sends one request and leaves the parsed reply with the caller, who may read further members from
// it when the result is FAXTREL_OK.
int CBioDevice::Send(const char* path, const FormBody& body, Json::Value& reply) const
{
    // Without a usable URL nothing is posted, and the caller sees the same code as for a failed
    // connection.
    const auto url = faxtrel::TerminalUrl(address_, port_, path);
    if (!url)
        return FAXTREL_ERR_TRANSPORT;
    faxtrel::CHttpClient client(cancel_);
    switch (client.Post(*url, body.Bytes(), reply)) {
    case faxtrel::PostResult::Cancelled:
        return FAXTREL_ERR_CANCELLED;
    case faxtrel::PostResult::Failed:
        return FAXTREL_ERR_TRANSPORT;
    case faxtrel::PostResult::Answered:
        break;
    }
    // Answered only means HTTP 200 with readable JSON; whether the terminal accepted the request
    // is decided here from the reply's content.
    return faxtrel::Succeeded(reply) ? FAXTREL_OK : faxtrel::FailureCode(path, reply);
}

int CBioDevice::Send(const char* path, const FormBody& body) const
{
    Json::Value reply;
    return Send(path, body, reply);
}

// Neither reads nor updates password_: OpenTerminal calls this on a temporary object with an empty
// password and creates the lasting one, holding the new password, after success.
int CBioDevice::SetPassword(const std::string& oldPassword, const std::string& newPassword)
{
    FormBody body;
    body.Add("oldPass", oldPassword);
    body.Add("newPass", newPassword);
    return Send("/setPassWord", body);
}

int CBioDevice::CreatePerson(const PersonParam& person)
{
    if (person.id < 0 || person.id > FAXTREL_MAX_PERSON_ID)
        return FAXTREL_ERR_ARGUMENT;
    FormBody body = WithPassword();
    body.Add("person", faxtrel::PersonJson(person));
    return Send("/person/create", body);
}

int CBioDevice::UpdatePerson(const PersonParam& person)
{
    if (person.id < 0 || person.id > FAXTREL_MAX_PERSON_ID)
        return FAXTREL_ERR_ARGUMENT;
    FormBody body = WithPassword();
    body.Add("person", faxtrel::PersonJson(person));
    return Send("/person/update", body);
}

int CBioDevice::DeletePerson(int32_t id)
{
    // The range is one wider than for the other operations: -1 to 10000 pass, -2 and 10001 are
    // refused.
    if (id < kDeleteEveryone || id > FAXTREL_MAX_PERSON_ID)
        return FAXTREL_ERR_ARGUMENT;
    FormBody body = WithPassword();
    body.Add("id", std::to_string(id));
    return Send("/person/delete", body);
}

int CBioDevice::CreateFace(int32_t personId, int32_t faceId, const std::string& photoPath)
{
    if (!IsPersonId(personId))
        return FAXTREL_ERR_ARGUMENT;
    std::string photo;
    if (!ReadPhoto(photoPath, photo))
        return FAXTREL_ERR_PHOTO;
    FormBody body = WithPassword();
    body.Add("personId", std::to_string(personId));
    body.Add("faceId", std::to_string(faceId));
    // Base64 text can contain "+", "/" and "=", which a form body must escape: "+" becomes "%2B".
    // AddEncoded keeps it from being escaped twice, which would give "%252B". A photo of 524,288
    // bytes makes 699,052 Base64 characters before escaping.
    body.AddEncoded("imgBase64", faxtrel::UrlEncode(faxtrel::Base64(photo.data(), photo.size())));
    return Send("/face/create", body);
}

int CBioDevice::TakeImage(int32_t personId)
{
    if (!IsPersonId(personId))
        return FAXTREL_ERR_ARGUMENT;
    FormBody body = WithPassword();
    body.Add("personId", std::to_string(personId));
    return Send("/face/takeImg", body);
}

// Returns both texts URL-encoded, the form in which RegisterFeature passes them on unchanged.
int CBioDevice::FindFace(int32_t personId, FaceFeatureParam& feature)
{
    if (!IsPersonId(personId))
        return FAXTREL_ERR_ARGUMENT;
    FormBody body = WithPassword();
    body.Add("personId", std::to_string(personId));
    Json::Value reply;
    const int result = Send("/face/find", body, reply);
    if (result != FAXTREL_OK)
        return result;
    // The const lookup gives a null value for a missing "data" instead of inserting one, and
    // StringMember turns that into "".
    const Json::Value& data = std::as_const(reply)["data"];
    const std::u16string encodedFeature = FromUtf8(faxtrel::UrlEncode(StringMember(data, "feature")));
    const std::u16string encodedKey = FromUtf8(faxtrel::UrlEncode(StringMember(data, "featureKey")));
    // Both buffers are checked before either is written, so a failure leaves the two texts
    // untouched. URL-encoded text is plain ASCII, so each character takes one char16_t.
    const bool fits = feature.featureSize >= encodedFeature.size() + 1 &&
                      feature.featureKeySize >= encodedKey.size() + 1 && feature.feature && feature.featureKey;
    if (!fits) {
        // Both sizes are replaced even when only one buffer was too small. An encoded feature of
        // 2000 characters is reported as 2001. Calling again with larger buffers sends a new
        // request.
        feature.featureSize = uint32_t(encodedFeature.size() + 1);
        feature.featureKeySize = uint32_t(encodedKey.size() + 1);
        return FAXTREL_ERR_ARGUMENT;
    }
    CopyOut(encodedFeature, feature.feature, feature.featureSize);
    CopyOut(encodedKey, feature.featureKey, feature.featureKeySize);
    return FAXTREL_OK;
}

int CBioDevice::RegisterFeature(int32_t personId, const FaceFeatureParam& feature)
{
    if (!IsPersonId(personId))
        return FAXTREL_ERR_ARGUMENT;
    FormBody body = WithPassword();
    body.Add("personId", std::to_string(personId));
    body.Add("faceId", std::to_string(feature.faceId));
    // The caller's text is already URL-encoded; Add would turn each "%" into "%25". A null text is
    // sent as an empty value.
    body.AddEncoded("feature", ToUtf8(feature.feature));
    body.AddEncoded("featureKey", ToUtf8(feature.featureKey));
    return Send("/face/featureReg", body);
}

int CBioDevice::SetConfig(const DeviceConfigParam& config)
{
    FormBody body = WithPassword();
    body.Add("config", faxtrel::ConfigJson(config));
    return Send("/setConfig", body);
}

int CBioDevice::Restart()
{
    return Send("/restartDevice", WithPassword());
}

int CBioDevice::SetScreenOrientation(int32_t orientation)
{
    FormBody body = WithPassword();
    body.Add("orientation", std::to_string(orientation));
    return Send("/setScreenOrt", body);
}

// Null texts are sent as empty values, since ToUtf8 gives "" for null; no field is left out,
// unlike in the configuration.
int CBioDevice::SetNetInfo(const NetInfoParam& net)
{
    FormBody body = WithPassword();
    body.Add("isDHCPMod", std::to_string(net.dhcpMode));
    body.Add("ip", ToUtf8(net.address));
    body.Add("gateway", ToUtf8(net.gateway));
    body.Add("subnetMask", ToUtf8(net.subnetMask));
    body.Add("DNS", ToUtf8(net.dnsServer));
    return Send("/setNetInfo", body);
}

int CBioDevice::SetTime(const BioSystemTime& time, long utcOffsetSeconds)
{
    // A time that yields no timestamp is refused here, before a request is built.
    const auto timestamp = faxtrel::TimestampMs(time, utcOffsetSeconds);
    if (!timestamp)
        return FAXTREL_ERR_ARGUMENT;
    FormBody body = WithPassword();
    body.Add("timestamp", std::to_string(*timestamp));
    return Send("/setTime", body);
}
