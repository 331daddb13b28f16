/*
 * Makes a temporary folder, applies one chosen obstacle to writing there, and takes it away again.
 * The constructor picks the ids the folder belongs to and leaves a reason in skip_ when the case
 * cannot be set up. Put comes next, while writing still works; Arm then sets the obstacle and
 * Disarm lifts it, which the destructor also does before deleting. File-system ids belong to a
 * single thread, so Arm and Disarm must run on the same one.
 */
#include "refusing_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "file_limit.h"

const char* RefusalName(Refusal how) {
    switch (how) {
        case Refusal::None: return "a writable folder";
        case Refusal::FullDisk: return "a full disk";
        case Refusal::ReadOnlyFile: return "a read-only file";
        case Refusal::ReadOnlyFolder: return "a read-only folder";
        case Refusal::OthersFile: return "another user's file";
        case Refusal::OthersOpenFile: return "another user's file open to all";
    }
    return "?";
}

std::string RefusalTestName(Refusal how) {
    std::string n = RefusalName(how);
    // "another user's file" becomes "another_user_s_file". The cast matters because isalnum is
    // undefined for negative char values.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

RefusingFolder::RefusingFolder(Refusal how) : how_(how) {
    const bool root = ::geteuid() == 0;
    if (root) {
        const passwd* pw = ::getpwnam("nobody");
        if (pw && pw->pw_uid != 0) {
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
        } else if (NeedsOrdinaryUser()) {
            skip_ = "running as root with no unprivileged user 'nobody' to take";
        }
    } else {
        uid_ = ::geteuid();
        gid_ = ::getegid();
        if (how == Refusal::OthersFile || how == Refusal::OthersOpenFile)
            skip_ = "only root can give a file to another user";
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvx5-refusing-XXXXXX").string();
    // mkdtemp rewrites the X characters in place, hence the writable buffer. On failure path_
    // stays empty, which tells the destructor and Disarm that there is no folder to restore.
    if (!::mkdtemp(tmpl.data())) {
        skip_ = "no temporary folder";
        return;
    }
    path_ = tmpl;
    if (how == Refusal::FullDisk && root) {
        const std::string opts = "size=256k,mode=0755,uid=" + std::to_string(uid_) + ",gid=" + std::to_string(gid_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) == 0;
    }
    // Comes after the mount, so that it reaches the root of the new file system. An earlier skip
    // reason is kept.
    if (root && ::chown(path_.c_str(), uid_, gid_) != 0 && skip_.empty())
        skip_ = "cannot give the folder to the unprivileged user";
    ::chmod(path_.c_str(), 0755);
}

RefusingFolder::~RefusingFolder() {
    Disarm();
    if (path_.empty()) return;
    // The mount has to go before remove_all, since a mount point cannot be deleted. MNT_DETACH
    // works even while a file in it is still open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool RefusingFolder::NeedsOrdinaryUser() const { return how_ != Refusal::FullDisk; }

void RefusingFolder::Put(const std::string& name, const std::string& bytes) {
    const std::string file = *this / name;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A file written as root belongs to root. Handing it over lets the ordinary user write it
    // until Arm changes its mode or owner.
    if (::geteuid() == 0) ::chown(file.c_str(), uid_, gid_);
    ::chmod(file.c_str(), 0644);
    if (std::find(files_.begin(), files_.end(), name) == files_.end()) files_.push_back(name);
}

std::string RefusingFolder::Arm(const std::vector<std::string>& names) {
    const std::vector<std::string>& targets = names.empty() ? files_ : names;
    switch (how_) {
        case Refusal::None:
            break;
        case Refusal::FullDisk:
            if (mounted_) {
                int fd = ::open((*this / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0) return "cannot fill the small file system";
                const std::string block(4096, 'f');
                // Writes until no room is left: 256k is 64 blocks of 4096 bytes, so at most 64
                // full writes succeed.
                while (::write(fd, block.data(), block.size()) > 0) {
                }
                ::close(fd);
            } else {
                limit_ = std::make_unique<FileSizeLimit>(8);
            }
            break;
        case Refusal::ReadOnlyFile:
            for (const std::string& n : targets) ::chmod((*this / n).c_str(), 0444);
            break;
        case Refusal::ReadOnlyFolder:
            ::chmod(path_.c_str(), 0555);
            break;
        case Refusal::OthersFile:
        case Refusal::OthersOpenFile:
            for (const std::string& n : targets) {
                if (::chown((*this / n).c_str(), 0, 0) != 0) return "cannot give a file to root";
                ::chmod((*this / n).c_str(), how_ == Refusal::OthersFile ? 0644 : 0666);
            }
            break;
    }
    // The switch follows the chown and chmod calls above, because changing root's files needs
    // rights that BecomeUser gives up.
    if (NeedsOrdinaryUser()) BecomeUser();
    // setfsuid reports no error. Calling it with the invalid id -1 changes nothing and returns the
    // id in force, which must be uid_.
    if (::geteuid() == 0 && NeedsOrdinaryUser() && static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != uid_)
        return "cannot take the unprivileged user's file rights";
    // The trap must hold for this user, or the test proves nothing.
    if (how_ == Refusal::ReadOnlyFolder && ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) == 0)
        return "this user may still write a read-only folder";
    if (how_ == Refusal::ReadOnlyFile || how_ == Refusal::OthersFile)
        for (const std::string& n : targets)
            if (::faccessat(AT_FDCWD, (*this / n).c_str(), W_OK, AT_EACCESS) == 0)
                return "this user may still write a read-only file";
    return "";
}

void RefusingFolder::BecomeUser() {
    if (::geteuid() != 0 || switched_) return;
    ::setfsgid(gid_);
    ::setfsuid(uid_);
    switched_ = true;
}

void RefusingFolder::BecomeSelf() {
    // BecomeUser leaves the effective ids alone, so they still name the rights to go back to.
    if (!switched_) return;
    ::setfsuid(::geteuid());
    ::setfsgid(::getegid());
    switched_ = false;
}

void RefusingFolder::Disarm() {
    BecomeSelf();
    limit_.reset();
    if (path_.empty()) return;
    ::chmod(path_.c_str(), 0755);
    if (mounted_) ::unlink((*this / "filler").c_str());
}

std::vector<std::string> RefusingFolder::Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

uid_t RefusingFolder::OwnerOf(const std::string& name) const {
    struct stat st {};
    // A failed stat, as for a missing name, gives -1, which is no valid user id.
    return ::stat((*this / name).c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}
