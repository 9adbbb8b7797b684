#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace faxtrel {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD. Null gives "".
std::string ToUtf8(const char16_t* text);
std::string ToUtf8(const std::u16string& text);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string FromUtf8(const std::string& bytes);

// Letters, digits and "-._~" stay, a space becomes "+", every other byte "%XX" (upper case).
std::string UrlEncode(const void* bytes, size_t length);
inline std::string UrlEncode(const std::string& bytes) { return UrlEncode(bytes.data(), bytes.size()); }

// Standard Base64 with "=" padding and no line breaks.
std::string Base64(const void* bytes, size_t length);

// The text as a quoted JSON string.
std::string JsonString(const std::string& utf8);

// A form-encoded body: key=value pairs joined by "&" in the order added.
class FormBody {
public:
    // value is UTF-8 and gets URL-encoded.
    void Add(const char* key, const std::string& value);
    // value was URL-encoded where it came from and goes in as it is.
    void AddEncoded(const char* key, const std::string& value);
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

} // namespace faxtrel
