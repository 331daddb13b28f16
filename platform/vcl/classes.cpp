#include "vcl/classes.h"

#include <algorithm>

#include <cerrno>

#include "os/filebytes.h"
#include "os/wholefile.h"
#include "vcl/sysutils.h"

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    // Last-created first, as their widgets may be nested.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // Already taken off the list, the child must not call RemoveComponent on it from its
        // destructor.
        c->owner_ = nullptr;
        delete c;
    }
}

void TComponent::RemoveComponent(TComponent* c) {
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
}

int TStrings::Add(const std::string& s) {
    items_.push_back(s);
    Changed();
    return Count() - 1;
}

void TStrings::Clear() {
    items_.clear();
    Changed();
}

void TStrings::Delete(int i) {
    if (i < 0 || i >= Count()) return;
    items_.erase(items_.begin() + i);
    Changed();
}

void TStrings::Put(int i, const std::string& s) {
    if (i < 0 || i >= Count()) return;
    items_[static_cast<size_t>(i)] = s;
    Changed();
}

void TStrings::Assign(const std::vector<std::string>& lines) {
    items_ = lines;
    Changed();
}

int TStrings::IndexOf(const std::string& s) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == s) return static_cast<int>(i);
    return -1;
}

std::string TStrings::Text() const {
    std::string t;
    // The last line gets its CR LF too, and an empty list gives "".
    for (const auto& s : items_) t += s + "\r\n";
    return t;
}

std::string LoadFileBytes(const std::string& fileName) {
    std::string data;
    if (!os::ReadFileBytes(fileName, data))
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + os::ReadFailureReason(errno));
    return data;
}

void TStrings::LoadFromFile(const std::string& fileName) {
    std::string all = LoadFileBytes(fileName);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t lf = all.find('\n', start);
        std::string line = all.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    Assign(lines);
}
