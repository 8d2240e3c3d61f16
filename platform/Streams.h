// SPDX-License-Identifier: GPL-3.0-or-later
// Byte streams: the abstract stream, files (64-bit sizes, any length) and memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Exception.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to Count bytes; returns how many were read (short at the end of the data).
    virtual uint32_t Read(void* Buffer, uint32_t Count) = 0;
    // Writes up to Count bytes; returns how many were written.
    virtual uint32_t Write(const void* Buffer, uint32_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    virtual int64_t GetSize();
    virtual void SetSize(int64_t NewSize) = 0;
    int64_t Size() { return GetSize(); }
    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }

    // Exact transfers: raise EReadError / EWriteError unless every byte moved.
    void ReadBuffer(void* Buffer, uint32_t Count);
    void WriteBuffer(const void* Buffer, uint32_t Count);

    // For readers that must stay responsive while data is slow to come (a stalled pipe): waits at
    // most TimeoutMs for data to read and tells whether a ReadSome call would return at once. A
    // stream whose reads never wait answers true.
    virtual bool WaitReadable(int TimeoutMs);
    // Reads what is there, at least one byte unless the data has ended (0). Defaults to Read.
    virtual uint32_t ReadSome(void* Buffer, uint32_t Count);
};

// Reads until Count bytes have arrived or the data ends (a read returned 0), and returns how many
// arrived. With Stop given, a read never waits for data for more than a short moment without
// asking Stop, and returns what it has as soon as Stop answers true: a caller that gets a short
// count tells the end of the data from a stop by asking Stop itself.
uint32_t ReadFully(TStream& In, void* Buffer, uint32_t Count, const std::function<bool()>& Stop = {});

enum TFileMode : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    // Creates the file, or truncates an existing one.
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    TFileStream(const std::string& FileName, unsigned Mode);
    // Takes ownership of an open descriptor.
    TFileStream(int Fd, std::string FileName);
    ~TFileStream() override;

    uint32_t Read(void* Buffer, uint32_t Count) override;
    uint32_t Write(const void* Buffer, uint32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t NewSize) override;
    bool WaitReadable(int TimeoutMs) override;
    uint32_t ReadSome(void* Buffer, uint32_t Count) override;

    // Closes the descriptor now and raises EStreamError when the system reports a failure (a
    // network file system reports some write errors only here). The destructor closes silently.
    void Close();

    int Handle() const { return fFd; }
    const std::string& FileName() const { return fFileName; }

private:
    int fFd = -1;
    std::string fFileName;
};

class TMemoryStream : public TStream {
public:
    uint32_t Read(void* Buffer, uint32_t Count) override;
    uint32_t Write(const void* Buffer, uint32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(fData.size()); }
    void SetSize(int64_t NewSize) override;

    uint8_t* Memory() { return fData.data(); }
    const std::vector<uint8_t>& Data() const { return fData; }

private:
    std::vector<uint8_t> fData;
    int64_t fPosition = 0;
};
