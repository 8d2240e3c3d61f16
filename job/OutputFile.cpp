// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "job/JobError.h"
#include "platform/Paths.h"
#include "platform/Random.h"

namespace {

std::string Reason(int err) { return std::strerror(err); }

[[noreturn]] void Unwritable(const std::string& what, const std::string& name, int err) {
    throw EFileJob(TJobFailure::OutputUnwritable, what + " " + Quoted(name) + ": " + Reason(err));
}

// A name for the temporary beside Target: the target's own name, the marker and six random
// letters, shortened at a character boundary when the whole would exceed the longest name a
// folder may hold.
std::string TemporaryNameFor(const std::string& target) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t random[6];
    SecureRandomBytes(random, sizeof(random));
    std::string suffix = kPartialMarker;
    for (uint8_t r : random)
        suffix += kLetters[r % (sizeof(kLetters) - 1)];
    std::string base = ExtractFileName(target);
    const size_t room = NAME_MAX - suffix.size();
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;  // never split a UTF-8 sequence
        base.resize(cut);
    }
    const std::string folder = FolderOf(target);
    return (folder == "/" ? "/" : folder + "/") + base + suffix;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// System calls that a signal may interrupt before they did anything are simply made again.
template <typename Call>
int Retried(Call call) {
    int r;
    do
        r = call();
    while (r < 0 && errno == EINTR);
    return r;
}

// The rule the kernel applies to links when fs.protected_symlinks is on (the default): a link
// in a sticky folder that everybody may write is followed only by its owner or when it belongs
// to the folder's owner. Another user's link there may point anywhere this user may write.
bool ProtectedLink(const std::string& link, const struct stat& linkStat) {
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && linkStat.st_uid != ::geteuid() && linkStat.st_uid != folder.st_uid;
}

}  // namespace

mode_t NewFileMode() {
    // The umask can only be read by setting it, which would race with other threads creating
    // files; Linux reports it in /proc/self/status, which is read instead where it is present.
    mode_t mask = 022;
    bool known = false;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof(line), f)) {
            unsigned value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                known = true;
                break;
            }
        }
        std::fclose(f);
    }
    if (!known) {
        static std::mutex lock;
        std::lock_guard<std::mutex> guard(lock);
        mask = ::umask(022);
        ::umask(mask);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

std::string ResolveOutputTarget(const std::string& Name) {
    // A symbolic link as output stands for the file it names, as a shell redirection treats it:
    // the link stays a link and its target gets the new content. A dangling link creates its
    // target.
    std::string path = Name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (ProtectedLink(path, st))
            throw EFileJob(TJobFailure::OutputUnwritable,
                           "output " + Quoted(Name) + " is a symbolic link" +
                               (path == Name ? "" : " (through " + Quoted(path) + ")") +
                               " owned by another user in a shared sticky folder; it is not followed");
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return path;
        link.resize(static_cast<size_t>(n));
        if (!link.empty() && link[0] != '/') {
            const std::string folder = FolderOf(path);
            link = (folder == "/" ? "/" : folder + "/") + link;
        }
        path = link;
    }
    Unwritable("cannot create output file", Name, ELOOP);
}

TJobOutput::TJobOutput(const std::string& Name, const struct stat& Input, bool ReplaceExisting,
                       TNewOutputMode NewMode)
    : fName(Name),
      fTarget(ResolveOutputTarget(Name)),
      fReplace(ReplaceExisting),
      fNewMode(NewMode == TNewOutputMode::LikeInput ? static_cast<mode_t>(Input.st_mode & 0777 & NewFileMode())
                                                    : NewFileMode()) {
    if (Name.empty())
        Unwritable("cannot create output file", Name, ENOENT);
    struct stat st{};
    if (::stat(fTarget.c_str(), &st) != 0) {
        const int err = errno;
        if (err != ENOENT)
            Unwritable("cannot create output file", Name, err);
        // A new file: its folder must exist (the temporary will tell about permissions).
        struct stat folder{};
        const std::string dir = FolderOf(fTarget);
        if (::stat(dir.c_str(), &folder) != 0)
            Unwritable("cannot create output file", Name, errno);
        if (!S_ISDIR(folder.st_mode))
            Unwritable("cannot create output file", Name, ENOTDIR);
        return;
    }
    if (SameInode(st, Input))
        throw EFileJob(TJobFailure::SameFile, "input and output are the same file: " + Quoted(Name));
    if (S_ISDIR(st.st_mode))
        Unwritable("cannot create output file", Name, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        fInPlace = true;  // a pipe, terminal or device: written as it is, never replaced
        return;
    }
    if (!ReplaceExisting)
        throw EFileJob(TJobFailure::OutputExists, "output file " + Quoted(Name) + " already exists");
}

TJobOutput::~TJobOutput() {
    if (!fCommitted)
        Discard();
}

TFileStream& TJobOutput::Open() { return *Open({}); }

TFileStream* TJobOutput::Open(const std::function<bool()>& Stop) {
    if (fInPlace) {
        int fd;
        // A named pipe without a reader blocks here; a stop signal interrupts the wait.
        while ((fd = ::open(fTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR)
            if (Stop && Stop())
                return nullptr;
        if (fd < 0)
            Unwritable("cannot open output file", fName, errno);
        fStream = std::make_unique<TFileStream>(fd, fName);
        return fStream.get();
    }
    for (int attempt = 0;; ++attempt) {
        std::string name = TemporaryNameFor(fTarget);
        const int fd =
            Retried([&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600); });
        if (fd >= 0) {
            fTemporary = std::move(name);
            fStream = std::make_unique<TFileStream>(fd, fName);
            return fStream.get();
        }
        if (errno != EEXIST || attempt >= 100)
            Unwritable("cannot create output file", fName, errno);
    }
}

void TJobOutput::Commit() {
    if (!fStream)
        return;
    const int fd = fStream->Handle();
    if (fInPlace) {
        fStream.reset();
        fCommitted = true;
        return;
    }
    // The data reaches the disk while the file is still private: a crash before the rename leaves
    // a temporary nobody else can read.
    if (Retried([&] { return ::fsync(fd); }) != 0)
        Unwritable("cannot write output file", fName, errno);
    // Then its final mode. A replaced target keeps its permission bits (without set-user and
    // set-group: new content earns no privileges) and its group where this user may give it,
    // and its owner too when the process may set it (root).
    mode_t mode = fNewMode;
    struct stat old {};
    if (::stat(fTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 01777;
        // Best effort: refused for a group this user is not in, and by file systems without
        // owners (FAT); the mode is kept either way.
        if (::geteuid() == 0) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            }
        } else if (old.st_gid != ::getegid()) {
            if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            }
        }
    }
    if (::fchmod(fd, mode) != 0)
        Unwritable("cannot write output file", fName, errno);
    try {
        fStream->Close();
    } catch (const EStreamError& e) {
        Unwritable("cannot write output file", fName, e.ErrorCode());
    }
    fStream.reset();

    int result;
    if (fReplace) {
        result = Retried([&] { return ::rename(fTemporary.c_str(), fTarget.c_str()); });
    } else {
        // Never replace a file that appeared while the job ran.
        result = Retried([&] {
            return ::renameat2(AT_FDCWD, fTemporary.c_str(), AT_FDCWD, fTarget.c_str(), RENAME_NOREPLACE);
        });
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without the no-replace rename: a hard link fails the same way on an
            // existing name.
            result = Retried([&] { return ::link(fTemporary.c_str(), fTarget.c_str()); });
            if (result == 0)
                ::unlink(fTemporary.c_str());
        }
    }
    if (result != 0) {
        const int err = errno;
        if (err == EEXIST)
            throw EFileJob(TJobFailure::OutputExists,
                           "output file " + Quoted(fName) + " appeared while the job ran; it was left as it is");
        Unwritable("cannot put the output in place as", fName, err);
    }
    fTemporary.clear();
    fCommitted = true;
    // Make the new name itself durable. A folder this user may not open for reading cannot be
    // flushed, and some file systems cannot flush folders at all (EINVAL); any other failure
    // means the rename may not survive a crash, and is reported.
    const int dir = Retried([&] { return ::open(FolderOf(fTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (dir < 0) {
        if (errno != EACCES && errno != EPERM)
            Unwritable("cannot flush the folder of output file", fName, errno);
        return;
    }
    const int synced = Retried([&] { return ::fsync(dir); });
    const int err = errno;
    ::close(dir);
    if (synced != 0 && err != EINVAL)
        throw EFileJob(TJobFailure::OutputUnwritable, "output file " + Quoted(fName) +
                                                          " is in place, but its folder could not be flushed to disk: " +
                                                          Reason(err));
}

void TJobOutput::Discard() {
    fStream.reset();
    if (!fTemporary.empty()) {
        ::unlink(fTemporary.c_str());
        fTemporary.clear();
    }
}
