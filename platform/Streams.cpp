// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives text such as "Cannot open file 'a.bin': " followed by the system's reason; an empty name
// or a zero error number leaves its part out.
std::string Describe(const std::string& what, const std::string& file, int err) {
    std::string m = what;
    if (!file.empty())
        m += " '" + file + "'";
    if (err != 0)
        m += std::string(": ") + std::strerror(err);
    return m;
}

}  // namespace

// Measures by seeking to the end and back, so the stream must be seekable. If the seek back fails,
// the position stays at the end.
int64_t TStream::GetSize() {
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

// When this raises, the bytes that did arrive are already in Buffer and the stream has moved past
// them. A short but non-zero read is simply continued.
void TStream::ReadBuffer(void* Buffer, uint32_t Count) {
    uint8_t* p = static_cast<uint8_t*>(Buffer);
    uint32_t done = 0;
    while (done < Count) {
        uint32_t n = Read(p + done, Count - done);
        if (n == 0)
            throw EReadError("Stream read error: end of data after " + std::to_string(done) + " of " +
                             std::to_string(Count) + " bytes");
        done += n;
    }
}

void TStream::WriteBuffer(const void* Buffer, uint32_t Count) {
    const uint8_t* p = static_cast<const uint8_t*>(Buffer);
    uint32_t done = 0;
    while (done < Count) {
        uint32_t n = Write(p + done, Count - done);
        if (n == 0)
            throw EWriteError("Stream write error: " + std::to_string(done) + " of " + std::to_string(Count) +
                              " bytes written");
        done += n;
    }
}

bool TStream::WaitReadable(int /*TimeoutMs*/) { return true; }

uint32_t TStream::ReadSome(void* Buffer, uint32_t Count) { return Read(Buffer, Count); }

uint32_t ReadFully(TStream& In, void* Buffer, uint32_t Count, const std::function<bool()>& Stop) {
    // How long a read waits for data before it asks Stop again.
    constexpr int kPollMs = 50;
    uint8_t* p = static_cast<uint8_t*>(Buffer);
    uint32_t done = 0;
    while (done < Count) {
        if (Stop) {
            if (Stop())
                break;
            if (!In.WaitReadable(kPollMs))
                continue;
        }
        const uint32_t n = Stop ? In.ReadSome(p + done, Count - done) : In.Read(p + done, Count - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// ---- files ----

TFileStream::TFileStream(const std::string& FileName, unsigned Mode) : fFileName(FileName) {
    // Compared as a whole before any masking: 0xFF00 & 3 is 0, which would otherwise count as open
    // for reading.
    if (Mode == fmCreate) {
        fFd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fFd < 0)
            throw EFCreateError(Describe("Cannot create file", FileName, errno), errno);
    } else {
        int flags = (Mode & 3) == fmOpenWrite ? O_WRONLY : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
        fFd = ::open(FileName.c_str(), flags | O_CLOEXEC);
        if (fFd < 0)
            throw EFOpenError(Describe("Cannot open file", FileName, errno), errno);
        // Opening a directory for reading succeeds, so it is refused here instead of at the first
        // read.
        struct stat st{};
        if (::fstat(fFd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fFd);
            // The destructor does not run when a constructor throws, so the descriptor has to be
            // closed before the throw.
            fFd = -1;
            throw EFOpenError(Describe("Cannot open file", FileName, EISDIR), EISDIR);
        }
    }
}

// The descriptor is taken unchecked; the destructor closes it unless it is negative.
TFileStream::TFileStream(int Fd, std::string FileName) : fFd(Fd), fFileName(std::move(FileName)) {}

TFileStream::~TFileStream() {
    if (fFd >= 0)
        ::close(fFd);
}

void TFileStream::Close() {
    if (fFd < 0)
        return;
    const int fd = fFd;
    fFd = -1;
    // Linux releases the descriptor even when close is interrupted, so it is never called twice;
    // an interruption loses nothing that an fsync before it had stored.
    if (::close(fd) != 0 && errno != EINTR)
        throw EStreamError(Describe("Cannot close file", fFileName, errno), errno);
}

bool TFileStream::WaitReadable(int TimeoutMs) {
    struct pollfd p {};
    p.fd = fFd;
    p.events = POLLIN;
    const int r = ::poll(&p, 1, TimeoutMs);
    // An error or a hang-up is for the read to report; an interruption lets the caller look at
    // its stop request.
    return r > 0 || (r < 0 && errno != EINTR);
}

uint32_t TFileStream::ReadSome(void* Buffer, uint32_t Count) {
    for (;;) {
        const ssize_t n = ::read(fFd, Buffer, Count);
        if (n >= 0)
            return static_cast<uint32_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a descriptor someone made non-blocking
            WaitReadable(-1);
            continue;
        }
        throw EReadError(Describe("Cannot read file", fFileName, errno), errno);
    }
}

uint32_t TFileStream::Read(void* Buffer, uint32_t Count) {
    uint8_t* p = static_cast<uint8_t*>(Buffer);
    uint32_t done = 0;
    // Keep reading until the request is met or the file ends, so a short count means end of file.
    while (done < Count) {
        ssize_t n = ::read(fFd, p + done, Count - done);
        if (n < 0) {
            // A signal arrived before any data moved, so the same request is repeated.
            if (errno == EINTR)
                continue;
            // Bytes read earlier in this call are in Buffer, but the exception does not say how
            // many.
            throw EReadError(Describe("Cannot read file", fFileName, errno), errno);
        }
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

uint32_t TFileStream::Write(const void* Buffer, uint32_t Count) {
    const uint8_t* p = static_cast<const uint8_t*>(Buffer);
    uint32_t done = 0;
    while (done < Count) {
        ssize_t n = ::write(fFd, p + done, Count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EWriteError(Describe("Cannot write file", fFileName, errno), errno);
        }
        done += static_cast<uint32_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fFd, static_cast<off_t>(Offset), whence);
    if (r < 0)
        throw EStreamError(Describe("Cannot seek in file", fFileName, errno), errno);
    return static_cast<int64_t>(r);
}

int64_t TFileStream::GetSize() {
    struct stat st{};
    if (::fstat(fFd, &st) != 0)
        throw EStreamError(Describe("Cannot read the size of file", fFileName, errno), errno);
    // For block devices st_size does not give the capacity, so anything but a regular file is
    // measured by seeking. On a pipe that seek raises.
    if (S_ISREG(st.st_mode))
        return static_cast<int64_t>(st.st_size);
    return TStream::GetSize();
}

// The file position does not move, so after a cut it may lie past the new end. Bytes gained by
// growing read as zero.
void TFileStream::SetSize(int64_t NewSize) {
    if (::ftruncate(fFd, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError(Describe("Cannot change the size of file", fFileName, errno), errno);
}

// ---- memory ----

uint32_t TMemoryStream::Read(void* Buffer, uint32_t Count) {
    // Negative when an earlier Seek went past the end; signed arithmetic makes that read as end of
    // data.
    int64_t avail = static_cast<int64_t>(fData.size()) - fPosition;
    if (avail <= 0)
        return 0;
    // With 10 bytes held, position 7 and Count 8, avail is 3 and 3 bytes are copied.
    uint32_t n = avail < Count ? static_cast<uint32_t>(avail) : Count;
    std::memcpy(Buffer, fData.data() + fPosition, n);
    fPosition += n;
    return n;
}

uint32_t TMemoryStream::Write(const void* Buffer, uint32_t Count) {
    // Returns early so that an empty write past the end does not lengthen the data.
    if (Count == 0)
        return 0;
    size_t end = static_cast<size_t>(fPosition) + Count;
    // A gap is filled with zeros: with 4 bytes held, position 10 and Count 2, the size becomes 12
    // and bytes 4 to 9 are zero. A write inside the data keeps what follows it.
    if (end > fData.size())
        fData.resize(end);
    std::memcpy(fData.data() + fPosition, Buffer, Count);
    fPosition = static_cast<int64_t>(end);
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t base = Origin == TSeekOrigin::soBeginning ? 0
                   : Origin == TSeekOrigin::soCurrent ? fPosition
                                                      : static_cast<int64_t>(fData.size());
    int64_t p = base + Offset;
    // A position past the end is allowed; a negative one raises and leaves fPosition as it was.
    if (p < 0)
        throw EStreamError("Cannot seek before the start of a memory stream");
    fPosition = p;
    return fPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    fData.resize(static_cast<size_t>(NewSize));
    // Unlike the file version, shrinking pulls the position back to the new end.
    if (fPosition > NewSize)
        fPosition = NewSize;
}
