// Settings files in the Windows profile format ("[section]", "key=value").
// Nothing is cached: every read loads the file, every write rewrites it at once.
#pragma once

#include <string>

class TIniFile {
public:
    explicit TIniFile(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }

    // Section and key names match without regard to ASCII case. The value comes back
    // trimmed of blanks and of one pair of matching quotes. def when the file, section
    // or key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // "0x" starts a hexadecimal value; otherwise StrToIntDef's rules.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;

    // Replaces the key's line, or adds the key to its section, or adds the section at
    // the end. All other bytes of the file stay as they were. EIniFileException when
    // the file cannot be written.
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);

private:
    std::string fileName_;
};
