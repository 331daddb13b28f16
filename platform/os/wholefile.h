// Files written whole or not at all. The bytes go to a new file in the
// target's folder and reach the disk there; only then does the new file take
// the target's place, so a full disk or any other failure leaves the target
// exactly as it was.
#pragma once

#include <string>
#include <vector>

namespace os {

// One or more files replaced together: each Add writes its new file, Commit
// puts them all in place, or none when any Add failed. What is not committed
// is removed when the object goes.
class WholeFiles {
public:
    WholeFiles() = default;
    ~WholeFiles();
    WholeFiles(const WholeFiles&) = delete;
    WholeFiles& operator=(const WholeFiles&) = delete;

    // path is Shift-JIS text. A symbolic link is written through: its target
    // is replaced, the link stays. A file this user may not write, or whose
    // owner the new file cannot keep, is refused, and so is anything but a
    // regular file. After a failure further Adds write nothing.
    bool Add(const std::string& path, const std::string& bytes);
    // Renames every new file over its target. False when an Add failed or a
    // rename did; a rename that failed leaves its target as it was.
    bool Commit();

    bool Failed() const { return error_ != 0; }
    // The path that failed, as given to Add, and errno's value for it.
    const std::string& FailedPath() const { return failedPath_; }
    int Error() const { return error_; }

private:
    struct Pending {
        std::string temp;
        std::string target;
        std::string path;
    };
    void Fail(const std::string& path, int err);
    void RemoveTemps();

    std::vector<Pending> pending_;
    std::string failedPath_;
    int error_ = 0;
};

// One file whole or not at all. False with errno set when it was not written.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// The system's reason for errno's value err, as plain ASCII text.
std::string SystemReason(int err);

}  // namespace os
