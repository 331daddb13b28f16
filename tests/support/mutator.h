// Random edits of a file's bytes for tests of the readers: single bytes,
// ranges, whole lines, long lines, odd 16- and 32-bit numbers, and words of
// the format put in at random places. The same seed gives the same edits.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

class Mutator {
public:
    // words: bits of the format to put in; alphabet: the characters of the
    // format, for long lines.
    Mutator(std::uint32_t seed, std::vector<std::string> words,
            std::string alphabet = "0123456789ABCDEFabcdefxX$-+ ,[]:\r\n\t")
        : rng_(seed), words_(std::move(words)), alphabet_(std::move(alphabet)) {
        if (words_.empty()) words_.push_back(",");
    }

    std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(rng_() % n); }
    char Byte() { return static_cast<char>(Below(256)); }
    std::string Bytes(size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = Byte();
        return s;
    }
    // Bytes drawn mostly from the format's own characters.
    std::string FormatBytes(size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = Below(8) == 0 ? Byte() : alphabet_[Below(static_cast<std::uint32_t>(alphabet_.size()))];
        return s;
    }

    std::string Mutate(std::string s) {
        const int edits = 1 + static_cast<int>(Below(4));
        for (int e = 0; e < edits; ++e) Edit(s, Below(13));
        return s;
    }

    // Edits that keep every byte where it was (values only), for formats whose
    // records carry their own sizes and offsets.
    std::string MutateInPlace(std::string s) {
        const int edits = 1 + static_cast<int>(Below(3));
        for (int e = 0; e < edits; ++e) {
            const std::uint32_t kinds[] = {0, 1, 12};
            Edit(s, kinds[Below(3)]);
        }
        return s;
    }

private:
    size_t At(const std::string& s) { return Below(static_cast<std::uint32_t>(s.size() + 1)); }
    // Start of the line holding position p.
    static size_t LineStart(const std::string& s, size_t p) {
        size_t lf = p == 0 ? std::string::npos : s.rfind('\n', p - 1);
        return lf == std::string::npos ? 0 : lf + 1;
    }
    static size_t LineEnd(const std::string& s, size_t p) {
        size_t lf = s.find('\n', p);
        return lf == std::string::npos ? s.size() : lf + 1;
    }

    void Edit(std::string& s, std::uint32_t kind) {
        const size_t p = At(s);
        switch (kind) {
            case 0:
                if (!s.empty()) s[p % s.size()] = Byte();
                break;
            case 1:
                if (!s.empty()) s[p % s.size()] ^= static_cast<char>(1u << Below(8));
                break;
            case 2: s.erase(p, Below(64)); break;
            case 3: s.insert(p, Bytes(1 + Below(16))); break;
            case 4: s.resize(p); break;  // cut off
            case 5: {                    // a line removed
                size_t b = LineStart(s, p);
                s.erase(b, LineEnd(s, p) - b);
                break;
            }
            case 6: {  // a line twice
                size_t b = LineStart(s, p);
                s.insert(b, s.substr(b, LineEnd(s, p) - b));
                break;
            }
            case 7:  // a huge line
                s.insert(LineStart(s, p), FormatBytes(900 + Below(6000)) + (Below(2) ? "\r\n" : "\n"));
                break;
            case 8:
            case 9: s.insert(p, words_[Below(static_cast<std::uint32_t>(words_.size()))]); break;
            case 10: s.insert(p, std::string(1, "\r\n\0,[]"[Below(6)])); break;
            default: {  // a size, count or coordinate at its edge, over what was there
                static const std::uint32_t odd[] = {0,          1,          2,          0x7F,       0x80,
                                                    0xFF,       0x7FFF,     0x8000,     0xFFFF,     0x10000,
                                                    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x40000000};
                std::uint32_t v = odd[Below(sizeof odd / sizeof odd[0])];
                const size_t width = Below(2) ? 4 : 2;
                const size_t at = p & ~size_t{1};  // records keep their fields on even offsets
                for (size_t b = 0; b < width && at + b < s.size(); ++b) s[at + b] = static_cast<char>(v >> (8 * b));
                break;
            }
        }
    }

    std::mt19937 rng_;
    std::vector<std::string> words_;
    std::string alphabet_;
};

