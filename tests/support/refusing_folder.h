// A folder whose files the system will not let this process replace, in one
// of the ways an operator meets: a full disk, a read-only file or folder, a
// file of another user. The folder is made for an ordinary user; a test that
// runs as root takes that user's file rights (not its other rights) on this
// thread while the trap is armed, since root would pass every protection.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class FileSizeLimit;

enum class Refusal {
    None,              // a control: the folder takes writes
    FullDisk,          // no room left (a small tmpfs as root, else a file-size limit)
    ReadOnlyFile,      // the file's own write rights are off
    ReadOnlyFolder,    // the folder takes no new names
    OthersFile,        // another user's file, readable only for this one
    OthersOpenFile,    // another user's file that this one may write
};

const char* RefusalName(Refusal how);
// The name as a test's name may hold it.
std::string RefusalTestName(Refusal how);

class RefusingFolder {
public:
    explicit RefusingFolder(Refusal how);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    // Why this machine cannot set the trap up; empty when it can.
    const std::string& SkipReason() const { return skip_; }
    const std::string& path() const { return path_; }
    // The full disk is a file system of its own, full for every process (not
    // only a limit of this one).
    bool Mounted() const { return mounted_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // An old file, in place before the trap is armed.
    void Put(const std::string& name, const std::string& bytes);
    // Sets the trap (on the given files, or on every file put there) and
    // takes the ordinary user's rights where the trap needs them. Returns why
    // the trap does not hold on this machine, or empty.
    std::string Arm(const std::vector<std::string>& names = {});
    // Back to the test's own rights and room; the files stay as they are.
    void Disarm();

    // Names in the folder, hidden ones included.
    std::vector<std::string> Names() const;
    uid_t OwnerOf(const std::string& name) const;

private:
    bool NeedsOrdinaryUser() const;
    void BecomeUser();
    void BecomeSelf();

    Refusal how_;
    std::string path_;
    std::string skip_;
    std::vector<std::string> files_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool mounted_ = false;
    bool switched_ = false;
    std::unique_ptr<FileSizeLimit> limit_;
};
