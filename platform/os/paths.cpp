#include "os/paths.h"

#include <deque>
#include <mutex>
#include <vector>

#include "os/sjis.h"

namespace os {

namespace {

using Parts = std::vector<std::string>;

// "/" is the same byte in both texts and no character of either holds it, so
// both split into the same number of parts.
Parts Split(const std::string& path) {
    Parts parts;
    size_t from = 0;
    for (size_t at; (at = path.find('/', from)) != std::string::npos; from = at + 1) parts.push_back(path.substr(from, at - from));
    parts.push_back(path.substr(from));
    return parts;
}

// A name up to its extension ("." is the same byte in both texts too).
std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// The part after the shared ones names the same file under another extension.
bool SameStem(const Parts& parts, const Parts& kept, size_t i) {
    return i < parts.size() && i < kept.size() && !Stem(parts[i]).empty() && Stem(parts[i]) == Stem(kept[i]);
}

struct Kept {
    Parts sjis, native;
};

// Reached through a function, since the program's own path is kept while
// statics are still being made.
struct Register {
    std::mutex lock;
    std::deque<Kept> kept;  // the newest first
};
Register& Registered() {
    static Register r;
    return r;
}
}  // namespace

std::string NativePath(const std::string& sjis) {
    const Parts parts = Split(sjis);
    Kept best;
    size_t shared = 0;
    bool stem = false;
    {
        Register& r = Registered();
        std::lock_guard<std::mutex> lock(r.lock);
        // Two folders can be one Shift-JIS text ("〜" and "～", "ü" and "ö"):
        // the kept path the name was made from (the same file under another
        // extension) wins over a newer one that only shares the folders.
        for (const Kept& k : r.kept) {
            size_t n = 0;
            while (n < parts.size() && n < k.sjis.size() && parts[n] == k.sjis[n]) ++n;
            const bool s = SameStem(parts, k.sjis, n);
            if (n > shared || (n == shared && s && !stem)) {
                shared = n;
                stem = s;
                best = k;
            }
        }
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        if (i < shared) out += best.native[i];
        else if (i == shared && stem)
            out += Stem(best.native[i]) + Utf8FromSjis(parts[i].substr(Stem(parts[i]).size()));
        else out += Utf8FromSjis(parts[i]);
    }
    return out;
}

std::string SjisPath(const std::string& native) { return SjisFromUtf8(native); }

std::string KeepPath(const std::string& native) {
    // Kept also when it converts back, so that it wins over an older one of
    // the same text.
    std::string sjis = SjisPath(native);
    Register& r = Registered();
    std::lock_guard<std::mutex> lock(r.lock);
    Kept k{Split(sjis), Split(native)};
    for (auto it = r.kept.begin(); it != r.kept.end(); ++it)
        if (it->native == k.native) {
            r.kept.erase(it);
            break;
        }
    // None is dropped: the program's own path, kept at start, must outlast
    // every file chosen since (a few bytes for each).
    r.kept.push_front(std::move(k));
    return sjis;
}

}  // namespace os
