// langpack: writes the language files of the program from UTF-8 sources.
//
//   langpack --out <Languages folder> --language <display name> --folder <folder name> source.txt...
//
// The sources are joined in the order given into <out>/<folder>/BaseString.txt, and
// <out>/languages.ini lists the language; both are UTF-16LE with a byte-order mark and CR LF.
// The sources are checked on the way, so that a mistake fails the build instead of a text going
// missing at run time: invalid UTF-8, a text line outside a section, a malformed section header,
// a line without "=", and a text id defined twice (in one file or across files).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lines count from 1; 0 stands until the first line of a file has been read.
struct Location {
    std::string file;
    int line = 0;
};

std::string Where(const Location& at)
{
    return at.file + ":" + std::to_string(at.line);
}

bool Fail(const Location& at, const std::string& message)
{
    // Printed as file:line: error: text, the form that editors and build tools recognise. The
    // result is false in every case, so a caller can report and note the failure in one statement.
    std::cerr << Where(at) << ": error: " << message << "\n";
    return false;
}

// UTF-8 to UTF-16; false on an invalid sequence.
bool AppendUtf16(const std::string& utf8, std::u16string& out)
{
    // On failure out keeps what was converted before the bad byte, so callers must drop it:
    // AddSource converts into a string of its own for each line, and main gives up.
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t code = 0;
        // The high bits of the first byte tell how many bytes follow, and its low bits begin the
        // code. 0xC3, for example, gives one more byte and the value 3. A stray continuation byte
        // such as 0x80 fits no form and is refused.
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + extra; if the text ends before it, the sequence is cut
        // short.
        if (i + size_t(extra) >= utf8.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each further byte adds six bits: C3 AB gives 3 << 6 | 0x2B = 0xEB, the letter ë.
            code = code << 6 | (next & 0x3F);
        }
        // The smallest code that needs each length. C0 AF would decode to 0x2F, which fits in one
        // byte, so this overlong form is refused, as are surrogate values and codes above
        // 0x10FFFF.
        static constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinForLength[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // Codes above 0xFFFF take two units. U+1F6AA leaves 0xF6AA after the subtraction; its
        // upper ten bits give 0xD83D and its lower ten 0xDEAA.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += size_t(extra) + 1;
    }
    return true;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    // Without this test a text of blanks only would reach substr() with npos, which throws.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Upper(std::string text)
{
    // Changes only ASCII letters, whatever the locale, so the bytes of longer UTF-8 characters
    // stay as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// As the C library's strtoul reads an unsigned 32-bit number (no sign handling needed here).
uint32_t ParseUnsigned(const std::string& text, int base)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    uint64_t value = 0;
    // Stops at the first character that is no digit of the base, so a number may be followed by
    // other text: "1 TYPE=2" gives 1. Text that begins with no digit gives 0.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base)
            break;
        value = value * uint64_t(base) + uint64_t(digit);
        // Too large a number stays at the 32-bit maximum. Testing after each digit also keeps the
        // 64-bit value from overflowing.
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return uint32_t(value);
}

uint32_t ParseDecimalOrHex(const std::string& text)
{
    // "0x7" reads as 0 in decimal because it stops at the x, and the second pass gives 7. A text
    // that starts with a nonzero decimal digit is decimal: "10" is ten, and "1A" is 1, not 26.
    const uint32_t value = ParseUnsigned(text, 10);
    return value != 0 ? value : ParseUnsigned(text, 16);
}

// The key of a text. Two texts clash only when all three numbers are equal, so the same stringId
// may be used again under another mainId or type.
struct TextId {
    int type = 0;
    uint32_t mainId = 0;
    uint32_t stringId = 0;
    bool operator<(const TextId& other) const
    {
        return std::tie(type, mainId, stringId) < std::tie(other.type, other.mainId, other.stringId);
    }
};

// None applies before the first header of a file and after a malformed one.
enum class Section { None, Font, Skin, Strings };

// Gathers the joined text and the ids already seen. One Packer must take all the sources, in
// output order, since repeats across files are found through its shared table.
class Packer {
public:
    // Reads one source, checks it and appends its lines to the output.
    bool AddSource(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << path.string() << ": error: cannot be read\n";
            return false;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string content = buffer.str();
        // A mark left in place would end up inside the joined text and would hide a '[' or "//" at
        // the start of the first line.
        if (content.rfind("\xEF\xBB\xBF", 0) == 0)
            content.erase(0, 3);

        bool ok = true;
        Location at{path.filename().string(), 0};
        Section section = Section::None;  // every file starts its own sections
        TextId current;
        std::istringstream lines(content);
        std::string raw;
        while (std::getline(lines, raw)) {
            ++at.line;
            // The line end is added again below, so a source with CR LF would otherwise give CR CR
            // LF.
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            std::u16string utf16;
            // An error does not stop the reading, so one run reports every bad line of the source.
            if (!AppendUtf16(raw, utf16)) {
                ok = Fail(at, "not valid UTF-8");
                continue;
            }
            // Appended before the line is judged and without trimming, so comments, blank lines
            // and indentation reach the output too. The CR LF is added even to a last line without
            // one, which keeps the next source from running into it.
            m_output += utf16;
            m_output += u"\r\n";
            const std::string line = Trim(raw);
            if (line.size() < 2 || line.rfind("//", 0) == 0)
                continue;
            if (line[0] == '[') {
                // Reset first, so that after a malformed header the lines below are reported as
                // well and are not counted under the previous section.
                section = Section::None;
                if (!ReadHeader(line, section, current))
                    ok = Fail(at, "malformed section header: " + line);
                continue;
            }
            const size_t equals = line.find('=');
            if (section == Section::None) {
                ok = Fail(at, "text outside a section: " + line);
                continue;
            }
            if (equals == std::string::npos) {
                ok = Fail(at, "line without '=': " + line);
                continue;
            }
            // Font and skin lines need only the '='; their keys are not checked for repeats.
            if (section != Section::Strings)
                continue;
            TextId id = current;
            id.stringId = ParseDecimalOrHex(Trim(line.substr(0, equals)));
            // emplace() leaves an existing entry alone, so each later repeat is reported against
            // the first definition.
            const auto [found, added] = m_defined.emplace(id, at);
            if (!added)
                ok = Fail(at, "text id (" + std::to_string(id.type) + ", " + Hex(id.mainId) + ", "
                                  + std::to_string(id.stringId) + ") is already defined at "
                                  + Where(found->second));
        }
        return ok;
    }

    const std::u16string& Output() const { return m_output; }

private:
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", value);
        return text;
    }

    static bool ValueAfter(const std::string& name, const std::string& key, std::string& value)
    {
        // The value is all the rest of the header, further keys included. For "MAINID=0XD0000002
        // TYPE=1" it is "0XD0000002 TYPE=1", and the number parser stops at the blank. A key with
        // nothing behind it counts as absent.
        const size_t at = name.find(key);
        if (at == std::string::npos || at + key.size() >= name.size())
            return false;
        value = name.substr(at + key.size());
        return true;
    }

    // The header rules of the language reader, strict: what it would skip is an error here.
    static bool ReadHeader(const std::string& line, Section& section, TextId& id)
    {
        // AddSource passes only lines of two or more characters, so back() and the substr() below
        // stay within the line, even for "[]".
        if (line.back() != ']')
            return false;
        // Upper case makes the names match in any spelling. It also turns 0x into 0X, which
        // ParseUnsigned accepts as well.
        const std::string name = Upper(Trim(line.substr(1, line.size() - 2)));
        if (name == "DEFAULTFONT") {
            section = Section::Font;
            return true;
        }
        if (name == "SKINPARAMETER") {
            section = Section::Skin;
            return true;
        }
        std::string value;
        if (!ValueAfter(name, "MAINID=", value))
            return false;
        id.mainId = ParseDecimalOrHex(value);
        // id still holds the previous header's values, so a header without TYPE= has to set the
        // type back to 0.
        id.type = 0;
        if (ValueAfter(name, "TYPE=", value)) {
            const int type = int(ParseUnsigned(value, 10));
            // A huge number becomes 0xFFFFFFFF in the parser and -1 as an int, which the lower
            // limit catches.
            if (type < 0 || type > 3)
                return false;
            id.type = type;
        }
        section = Section::Strings;
        return true;
    }

    std::u16string m_output;
    std::map<TextId, Location> m_defined;
};

bool WriteUtf16File(const fs::path& path, const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (const char16_t unit : text) {
        // Low byte first, as the byte-order mark FF FE announces.
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    // Written beside the target and then renamed over it, so a failed write leaves the earlier
    // file as it was.
    const fs::path temporary = path.string() + ".tmp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << temporary.string() << ": error: cannot be written\n";
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::cerr << path.string() << ": error: " << error.message() << "\n";
        return false;
    }
    return true;
}

int Usage()
{
    std::cerr << "usage: langpack --out <Languages folder> --language <name> --folder <folder> source.txt...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string outFolder;
    std::string language;
    std::string folder;
    std::vector<fs::path> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A missing value makes the option fall into the next branch, which answers any other "--"
        // argument with the usage text.
        if ((arg == "--out" || arg == "--language" || arg == "--folder") && i + 1 < argc) {
            (arg == "--out" ? outFolder : arg == "--language" ? language : folder) = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            sources.emplace_back(arg);
        }
    }
    if (outFolder.empty() || language.empty() || folder.empty() || sources.empty())
        return Usage();

    Packer packer;
    bool ok = true;
    for (const auto& source : sources)
        ok = packer.AddSource(source) && ok;
    // Nothing has been created yet, so a mistake in the sources leaves the output folder
    // untouched.
    if (!ok)
        return 1;

    std::error_code error;
    const fs::path languageFolder = fs::path(outFolder) / folder;
    fs::create_directories(languageFolder, error);
    if (error) {
        std::cerr << languageFolder.string() << ": error: " << error.message() << "\n";
        return 1;
    }
    std::u16string index;
    if (!AppendUtf16("[Languages]\r\n" + language + "=" + folder + "\r\n", index)) {
        std::cerr << "error: the language name is not valid UTF-8\n";
        return 1;
    }
    // The index is written last, and only if the texts were written, so it does not come to list a
    // language whose file failed.
    if (!WriteUtf16File(languageFolder / "BaseString.txt", packer.Output())
        || !WriteUtf16File(fs::path(outFolder) / "languages.ini", index))
        return 1;
    return 0;
}
