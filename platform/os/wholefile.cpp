#include "os/wholefile.h"
#include "os/paths.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names, its symbolic links followed; a link whose
// target does not exist yet names that target. False with errno.
bool ResolveLinks(std::string path, std::string& target) {
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            break;
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (hops == 40) {
            errno = ELOOP;
            return false;
        }
        char link[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n < 0) return false;
        std::string to(link, static_cast<size_t>(n));
        path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
    target = path;
    return true;
}

// A new, hidden file beside target, created as a new file there would be
// (the folder's default rights, this process's umask).
int CreateSibling(const std::string& target, std::string& temp) {
    std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    const std::string prefix = FolderOf(target) + "/." + base.substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char r[4] = {};
        if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
            for (unsigned char& b : r) b = static_cast<unsigned char>(::getpid() + attempt * 7919);
        static const char hex[] = "0123456789abcdef";
        temp = prefix;
        for (unsigned char b : r) {
            temp += hex[b >> 4];
            temp += hex[b & 15];
        }
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

WholeFiles::~WholeFiles() { RemoveTemps(); }

void WholeFiles::Fail(const std::string& path, int err) {
    if (error_ != 0) return;
    failedPath_ = path;
    error_ = err != 0 ? err : EIO;
}

void WholeFiles::RemoveTemps() {
    for (const Pending& p : pending_) ::unlink(p.temp.c_str());
    pending_.clear();
}

bool WholeFiles::Add(const std::string& path, const std::string& bytes) {
    if (Failed()) return false;
    if (path.empty()) {
        Fail(path, ENOENT);
        return false;
    }
    std::string target;
    if (!ResolveLinks(NativePath(path), target)) {
        Fail(path, errno);
        return false;
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        Fail(path, errno);
        return false;
    }
    if (exists) {
        // Only a regular file is replaced; the rename would put a file in a
        // folder's or a device's place.
        if (!S_ISREG(old.st_mode)) {
            Fail(path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
            return false;
        }
        // Renaming needs only the folder's right; the file's own protection
        // decides, as for a write in place.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            Fail(path, errno);
            return false;
        }
    }

    std::string temp;
    int fd = CreateSibling(target, temp);
    if (fd < 0) {
        Fail(path, errno);
        return false;
    }
    pending_.push_back({temp, target, path});
    bool ok = true;
    if (exists) {
        struct stat now {};
        ok = ::fstat(fd, &now) == 0;
        // The replacement keeps the owner; where this user may not give it
        // away, the file stays someone else's and is not replaced.
        if (ok && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
            ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        ok = ok && ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        Fail(path, err);
        RemoveTemps();
        return false;
    }
    return true;
}

bool WholeFiles::Commit() {
    if (Failed()) {
        RemoveTemps();
        return false;
    }
    std::vector<std::string> folders;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        if (::rename(p.temp.c_str(), p.target.c_str()) != 0) {
            Fail(p.path, errno);
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
            RemoveTemps();
            return false;
        }
        folders.push_back(FolderOf(p.target));
    }
    pending_.clear();
    // The new names on the disk too; a folder that cannot be synced has them
    // all the same.
    for (const std::string& folder : folders) {
        int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) continue;
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    WholeFiles file;
    if (file.Add(path, bytes) && file.Commit()) return true;
    errno = file.Error();
    return false;
}

std::string SystemReason(int err) {
    static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c == static_cast<locale_t>(0)) return "error " + std::to_string(err);
    return ::strerror_l(err, c);
}

}  // namespace os
