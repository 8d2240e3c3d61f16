// SPDX-License-Identifier: GPL-3.0-or-later
// The cipher component: identity, key setup and wiping, in-memory transforms, the buffered
// stream engine with progress and cancellation, and string operations with Base64 text.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

class TDCP_hashclass;

class EDCP_cipher : public Exception {
public:
    using Exception::Exception;
};

// Progress callback: (Sender, percentage).
using TProgressEvent = std::function<void(const void* Sender, int32_t Progress)>;

// Largest buffer the stream engine holds, and hence the chunk length of every stream call.
constexpr uint32_t kStreamChunkSize = 0x800000;
// Bytes the partial-stream operations transform at most.
constexpr uint32_t kPartialStreamSize = 0x4000;

// The percentage reported after full chunk Chunk of Chunks: Chunk * 100 / Chunks rounded to the
// nearest integer, halves to the even neighbour.
int32_t StreamProgress(int64_t Chunk, int64_t Chunks);

class TDCP_cipherclass;

class TDCP_cipher : public TComponent {
public:
    explicit TDCP_cipher(TComponent* AOwner = nullptr);
    ~TDCP_cipher() override;

    // Identity of the class, usable without an instance ...
    static int32_t GetId() { return -1; }
    static std::string GetAlgorithm() { return {}; }
    static int32_t GetMaxKeySize() { return -1; }
    static bool SelfTest() { return false; }
    // ... and through an instance, which reports its own class's values.
    virtual int32_t Id() const { return GetId(); }
    virtual std::string Algorithm() const { return GetAlgorithm(); }
    virtual int32_t MaxKeySize() const { return GetMaxKeySize(); }
    // The instance's class: its identity, whether it is a block cipher, and a factory of more.
    virtual TDCP_cipherclass ClassType() const;
    // Stored values are accepted and ignored: the class decides what it reports.
    void SetId(int32_t) {}
    void SetAlgorithm(const std::string&) {}
    void SetMaxKeySize(int32_t) {}

    // Key setup. Size is in bits: accepted when above 0, a multiple of 4 and at most MaxKeySize;
    // otherwise EDCP_cipher "Invalid key size". An initialised component is burned first.
    virtual void Init(const void* Key, uint32_t Size, const void* InitVector);
    // Wipes key material; the component is no longer initialised.
    virtual void Burn();
    // Returns the chaining or stream state to what it was right after Init.
    virtual void Reset();
    virtual void Encrypt(const void* Indata, void* Outdata, uint32_t Size);
    virtual void Decrypt(const void* Indata, void* Outdata, uint32_t Size);

    virtual std::string EncryptString(const std::string& Str);
    virtual std::string DecryptString(const std::string& Str);
    virtual std::u16string EncryptUnicodeString(const std::u16string& Str);
    virtual std::u16string DecryptUnicodeString(const std::u16string& Str);

    // Key from the digest of a text under a hash class; any failure becomes EDCP_cipher
    // "Unable to allocate sufficient memory for hash digest".
    void InitStr(const std::string& Key, const TDCP_hashclass& HashType);
    void InitUnicodeStr(const std::u16string& Key, const TDCP_hashclass& HashType);

    // The stream engine: transforms Size bytes from the current position of InStream to the
    // current position of OutStream in chunks of kStreamChunkSize, reporting progress after
    // each full chunk and stopping after a chunk when CancelByCallingThread is set. Returns the
    // number of bytes read. A Size of 0 (or less) returns 0 and writes nothing.
    uint32_t EncryptStream(TStream& InStream, TStream& OutStream, int64_t Size);
    uint32_t DecryptStream(TStream& InStream, TStream& OutStream, int64_t Size);

    // Transforms the first min(Size, kPartialStreamSize) bytes of the stream's memory in place.
    uint32_t PartialEncryptStream(TMemoryStream& AStream, uint32_t Size);
    uint32_t PartialDecryptStream(TMemoryStream& AStream, uint32_t Size);

    bool Initialized() const { return fInitialized; }
    bool CancelByCallingThread() const { return fCancel.load(std::memory_order_relaxed); }
    void SetCancelByCallingThread(bool Value) { fCancel.store(Value, std::memory_order_relaxed); }
    const TProgressEvent& OnProgressEvent() const { return FOnProgressEvent; }
    void SetOnProgressEvent(TProgressEvent Event) { FOnProgressEvent = std::move(Event); }

protected:
    bool fInitialized = false;

private:
    uint32_t RunStream(TStream& InStream, TStream& OutStream, int64_t Size, bool Encrypting);

    std::atomic<bool> fCancel{false};
    TProgressEvent FOnProgressEvent;
};

// Each concrete class declares its static identity (GetId, GetAlgorithm, GetMaxKeySize and, for
// block ciphers, inherits GetBlockSize) and uses this to report it through an instance.
#define DCP_CIPHER_IDENTITY(Class)                                              \
    int32_t Id() const override { return Class::GetId(); }                      \
    std::string Algorithm() const override { return Class::GetAlgorithm(); }    \
    int32_t MaxKeySize() const override { return Class::GetMaxKeySize(); }      \
    TDCP_cipherclass ClassType() const override { return TDCP_cipherclass::Of<Class>(); }

// Complete here, so that DCP_CIPHER_IDENTITY can return it.
#include "crypto/cipher/cipherclass.h"
