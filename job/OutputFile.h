// SPDX-License-Identifier: GPL-3.0-or-later
// Where a job's output goes, and what happens to it when the job ends.
//
// A regular-file output (new, or an existing file the caller may replace) is written to a
// temporary file in the target's folder, created exclusively and readable only by its owner
// while it is written. Commit flushes it to disk, only then gives it its final mode (see
// TNewOutputMode; a replaced target keeps its own mode and group, and its owner when the
// process may set it) and renames it over the target; until then an existing target is
// untouched. Replacing by rename means a target with other hard links is detached from them:
// the other names keep the old content. Without
// permission to replace, the rename refuses a target that appeared in the meantime. A job that
// fails or is cancelled discards the temporary and nothing else. After a crash or kill -9 the
// temporary is left under a name that says what it is ("NAME.lockvane-partial.XXXXXX").
//
// An output that is not a regular file (pipe, terminal, device) is written in place and is never
// truncated, renamed or removed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "platform/Streams.h"

enum class TJobFailure;

// The marker in the names of temporaries, so a user (or a test) can find a left-over one.
inline constexpr const char* kPartialMarker = ".lockvane-partial.";

// The permission bits of an output that replaces nothing.
enum class TNewOutputMode {
    Umask,      // 0666 without the umask, as any new file (encrypted files)
    LikeInput,  // the input's own permission bits without the umask: never wider than the input
};

class TJobOutput {
public:
    // Resolves Name (following symbolic links to the file they name, but not a link that the
    // system's protected-symlinks rule would refuse: one in a sticky world-writable folder owned
    // by neither the folder's owner nor this user), refuses it when it is the input under another
    // name or a folder, and when it exists and ReplaceExisting is false. Creates nothing: call
    // Open when everything else has been checked.
    TJobOutput(const std::string& Name, const struct stat& Input, bool ReplaceExisting,
               TNewOutputMode NewMode = TNewOutputMode::Umask);
    // Discards the temporary unless Commit succeeded.
    ~TJobOutput();

    TJobOutput(const TJobOutput&) = delete;
    TJobOutput& operator=(const TJobOutput&) = delete;

    // Creates the temporary (or opens the special file) and returns the stream to write to. The
    // stream stays owned by this object. Opening a named pipe waits for a reader; a signal that
    // interrupts the wait ends it with null when Stop answers true.
    TFileStream& Open();
    TFileStream* Open(const std::function<bool()>& Stop);
    // Stores everything on disk and puts the output in place under its name.
    void Commit();
    // Removes the temporary (if any); the target is left as it was.
    void Discard();

    // The name the user gave, for messages.
    const std::string& Name() const { return fName; }
    // The file a commit replaces: the target of a symbolic link, or the name itself.
    const std::string& Target() const { return fTarget; }
    // The temporary, while there is one.
    const std::string& TemporaryName() const { return fTemporary; }
    bool WrittenInPlace() const { return fInPlace; }

private:
    std::string fName;
    std::string fTarget;
    std::string fTemporary;
    bool fReplace = false;
    mode_t fNewMode = 0600;
    bool fInPlace = false;
    bool fCommitted = false;
    std::unique_ptr<TFileStream> fStream;
};

// The file a name finally refers to: symbolic links are followed (relative link targets taken
// from the link's folder) until a name that is not a link, existing or not.
std::string ResolveOutputTarget(const std::string& Name);

// The permission bits a new file gets: 0666 without the process's umask.
mode_t NewFileMode();
