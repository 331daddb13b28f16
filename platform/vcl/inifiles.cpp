#include "vcl/inifiles.h"

#include "os/filebytes.h"
#include "os/wholefile.h"
#include "vcl/sysutils.h"

#include <cerrno>
#include <vector>

namespace {

// The component library reads through a 2048-byte buffer, so longer values come back
// cut to 2047 bytes.
constexpr size_t kMaxValue = 2047;

enum class Kind { Blank, Comment, Section, Key, Other };

struct Line {
    size_t begin = 0;  // first byte of the line
    size_t end = 0;    // end of the text, before CR LF or LF
    size_t next = 0;   // first byte of the following line
    Kind kind = Kind::Other;
    std::string name;  // section or key name, trimmed
    std::string value; // raw text after "=", trimmed
};

std::vector<Line> SplitLines(const std::string& data) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        Line line;
        line.begin = pos;
        size_t lf = data.find('\n', pos);
        if (lf == std::string::npos) {
            line.end = line.next = data.size();
        } else {
            line.next = lf + 1;
            line.end = (lf > pos && data[lf - 1] == '\r') ? lf - 1 : lf;
        }
        pos = line.next;

        std::string text = Trim(data.substr(line.begin, line.end - line.begin));
        size_t close = text.rfind(']');
        size_t eq = text.find('=');
        if (text.empty()) {
            line.kind = Kind::Blank;
        } else if (text[0] == ';') {
            line.kind = Kind::Comment;
        } else if (text[0] == '[' && close != std::string::npos && close > 0) {
            line.kind = Kind::Section;
            line.name = Trim(text.substr(1, close - 1));
        } else if (eq != std::string::npos) {
            line.kind = Kind::Key;
            line.name = TrimRight(text.substr(0, eq));
            line.value = TrimLeft(text.substr(eq + 1));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// ASCII case is ignored; double-byte characters must match exactly, since their trail
// bytes may look like letters.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (IsSjisLeadByte(x)) {
            if (x != y || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
            ++i;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

// Index of the first section header named section, or lines.size().
size_t FindSection(const std::vector<Line>& lines, const std::string& section) {
    std::string want = Trim(section);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Kind::Section && SameName(lines[i].name, want)) return i;
    return lines.size();
}

// Cuts to at most max bytes without leaving half a double-byte character.
std::string Limit(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    size_t i = 0;
    while (i < max) {
        size_t len = IsSjisLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
        if (i + len > max) break;
        i += len;
    }
    return s.substr(0, i);
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    // As the Windows function, trailing spaces of the default are dropped.
    size_t defEnd = def.find_last_not_of(' ');
    std::string result = defEnd == std::string::npos ? std::string() : def.substr(0, defEnd + 1);

    std::string data;
    if (os::ReadFileBytes(fileName_, data)) {
        std::vector<Line> lines = SplitLines(data);
        std::string want = Trim(key);
        for (size_t i = FindSection(lines, section) + 1; i < lines.size(); ++i) {
            if (lines[i].kind == Kind::Section) break;
            if (lines[i].kind != Kind::Key || !SameName(lines[i].name, want)) continue;
            std::string value = lines[i].value;
            // Values are C strings to the Windows function: a NUL ends them.
            size_t nul = value.find('\0');
            if (nul != std::string::npos) value = TrimRight(value.substr(0, nul));
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                value.back() == value[0])
                value = value.substr(1, value.size() - 2);
            result = value;
            break;
        }
    }
    return Limit(result, kMaxValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    return StrToIntDef(ReadString(section, key, ""), def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    const std::string failure = fileName_ + " に書き込めません";
    // A line break would end the value early and start a line of its own.
    if ((section + key + value).find_first_of("\r\n") != std::string::npos) throw EIniFileException(failure);
    std::string data;
    bool exists = os::ReadFileBytes(fileName_, data);
    if (!exists && errno != ENOENT) throw EIniFileException(failure);

    const std::string entry = key + "=" + value + "\r\n";
    std::vector<Line> lines = SplitLines(data);
    size_t sec = FindSection(lines, section);
    if (sec == lines.size()) {
        if (!data.empty() && data.back() != '\n') data += "\r\n";
        data += "[" + section + "]\r\n" + entry;
    } else {
        std::string want = Trim(key);
        size_t after = sec;  // the line the new key follows
        size_t found = lines.size();
        for (size_t i = sec + 1; i < lines.size() && lines[i].kind != Kind::Section; ++i) {
            if (lines[i].kind != Kind::Key) continue;
            if (SameName(lines[i].name, want)) {
                found = i;
                break;
            }
            after = i;
        }
        if (found < lines.size()) {
            const Line& l = lines[found];
            data.replace(l.begin, l.next - l.begin, entry);
        } else {
            const Line& l = lines[after];
            data.insert(l.next, l.next == l.end ? "\r\n" + entry : entry);
        }
    }

    // The whole file or nothing: a refused or failed write leaves it as it was.
    if (!os::WriteWholeFile(fileName_, data)) throw EIniFileException(failure);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}
