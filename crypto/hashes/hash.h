// SPDX-License-Identifier: GPL-3.0-or-later
// The hash component: identity, Init / Update / Final (which burns) / Burn, and the text and
// stream helpers built on Update.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

class EDCP_hash : public Exception {
public:
    using Exception::Exception;
};

class TDCP_hash : public TComponent {
public:
    explicit TDCP_hash(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    static int32_t GetId() { return -1; }
    static std::string GetAlgorithm() { return {}; }
    static int32_t GetHashSize() { return -1; }
    static bool SelfTest() { return false; }
    virtual int32_t Id() const { return GetId(); }
    virtual std::string Algorithm() const { return GetAlgorithm(); }
    virtual int32_t HashSize() const { return GetHashSize(); }
    // The entry of the hash's table of compression routines (crypto/implementation.h) that the
    // last Init picked: "portable" for the hashes that have no other code.
    virtual const char* ImplementationName() const { return "portable"; }
    // Stored values are accepted and ignored.
    void SetId(int32_t) {}
    void SetAlgorithm(const std::string&) {}
    void SetHashSize(int32_t) {}

    bool Initialized() const { return fInitialized; }

    // Starts a new message (discarding any in progress).
    virtual void Init() {}
    // Writes HashSize / 8 bytes of digest, then burns.
    virtual void Final(void* /*Digest*/) {}
    // Wipes all message state; the object is no longer initialised.
    virtual void Burn() {}
    virtual void Update(const void* /*Buffer*/, uint32_t /*Size*/) {}

    // Hashes up to Size bytes read from Stream's current position through an 8 KiB buffer.
    void UpdateStream(TStream& Stream, uint32_t Size);
    // The string's bytes, no terminator.
    void UpdateStr(const std::string& Str);
    // The UTF-16 code units, two bytes each, low byte first.
    void UpdateUnicodeStr(const std::u16string& Str);

protected:
    bool fInitialized = false;
};

#define DCP_HASH_IDENTITY(Class)                                             \
    int32_t Id() const override { return Class::GetId(); }                   \
    std::string Algorithm() const override { return Class::GetAlgorithm(); } \
    int32_t HashSize() const override { return Class::GetHashSize(); }

// A class reference: names one hash class, reads its identity and makes instances of it.
class TDCP_hashclass {
public:
    template <typename T>
    static TDCP_hashclass Of() {
        return TDCP_hashclass(&T::GetId, &T::GetAlgorithm, &T::GetHashSize, &T::SelfTest,
                              [](TComponent* owner) -> TDCP_hash* { return new T(owner); });
    }

    int32_t GetId() const { return fId(); }
    std::string GetAlgorithm() const { return fAlgorithm(); }
    int32_t GetHashSize() const { return fHashSize(); }
    bool SelfTest() const { return fSelfTest(); }
    TDCP_hash* Create(TComponent* AOwner = nullptr) const { return fCreate(AOwner); }

private:
    TDCP_hashclass(int32_t (*id)(), std::string (*alg)(), int32_t (*size)(), bool (*test)(),
                   TDCP_hash* (*create)(TComponent*))
        : fId(id), fAlgorithm(alg), fHashSize(size), fSelfTest(test), fCreate(create) {}

    int32_t (*fId)();
    std::string (*fAlgorithm)();
    int32_t (*fHashSize)();
    bool (*fSelfTest)();
    TDCP_hash* (*fCreate)(TComponent*);
};
