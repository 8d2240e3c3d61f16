// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/cipher/rc4.h"

#include <cstring>
#include <memory>

#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

TDCP_rc4::TDCP_rc4(TComponent* AOwner) : TDCP_cipher(AOwner) { Burn(); }

TDCP_rc4::~TDCP_rc4() { Burn(); }

void TDCP_rc4::Init(const void* Key, uint32_t Size, const void* /*InitVector*/) {
    TDCP_cipher::Init(Key, Size, nullptr);
    // Spare bits are dropped: 12 bits use one key byte, and 4 bits leave none.
    const uint32_t k = Size / 8;
    if (k == 0) {
        // The base Init has already set fInitialized, so it must be cleared again before throwing.
        Burn();
        throw EDCP_cipher("Invalid key size");
    }
    const uint8_t* key = static_cast<const uint8_t*>(Key);
    for (uint32_t x = 0; x < 256; ++x)
        KeyData[x] = x;
    uint32_t j = 0;
    for (uint32_t x = 0; x < 256; ++x) {
        // Short keys repeat: with 5 key bytes, x = 7 uses key[2].
        j = (j + KeyData[x] + key[x % k]) & 0xFF;
        std::swap(KeyData[x], KeyData[j]);
    }
    std::memcpy(KeyOrg, KeyData, sizeof(KeyOrg));
}

void TDCP_rc4::Burn() {
    SecureFill(KeyOrg, sizeof(KeyOrg), 0xFF);
    SecureFill(KeyData, sizeof(KeyData), 0xFF);
    TDCP_cipher::Burn();
}

void TDCP_rc4::Reset() { std::memcpy(KeyData, KeyOrg, sizeof(KeyData)); }

namespace {

// The keystream XORed over Size bytes, the indices starting at zero. Each step reads the state
// byte the next step needs before it stores its own swap, and takes the value it stored instead
// in the one case the swap overwrote it (j landing on the next i), so the next step does not
// wait for the stores. That case is rare, and a branch for it is faster than a select: gcc would
// turn it into a conditional move that puts the load back on the chain, hence its attribute.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-if-conversion", "no-if-conversion2")))
#endif
void KeystreamXor(uint32_t* __restrict S, const uint8_t* in, uint8_t* out, uint32_t Size) {
    uint8_t i = 1, j = 0;
    uint32_t t = S[1];
    // One step: the keystream byte.
    auto step = [&]() -> uint64_t {
        j = static_cast<uint8_t>(j + t);
        const uint32_t u = S[j];
        const uint8_t next = static_cast<uint8_t>(i + 1);
        uint32_t ahead = S[next];
        S[i] = u;
        S[j] = t;
        const uint64_t k = S[(t + u) & 0xFF];
        if (__builtin_expect(j == next, 0))
            ahead = t;
        t = ahead;
        i = next;
        return k;
    };
    uint32_t n = 0;
    // Eight keystream bytes gathered in a word, then one load, XOR and store for eight data bytes.
    for (; n + 8 <= Size; n += 8) {
        uint64_t k = 0;
#pragma GCC unroll 8
        for (int b = 0; b < 8; ++b)
            k |= step() << (8 * b);
        bo::store_le64(out + n, bo::load_le64(in + n) ^ k);
    }
    for (; n < Size; ++n)
        out[n] = static_cast<uint8_t>(in[n] ^ step());
}

}  // namespace

void TDCP_rc4::Encrypt(const void* Indata, void* Outdata, uint32_t Size) {
    if (!fInitialized)
        throw EDCP_cipher("Cipher not initialized");
    // The permutation is not reachable through the data pointers (it is this object's own), and
    // the indices restart at every call.
    KeystreamXor(KeyData, static_cast<const uint8_t*>(Indata), static_cast<uint8_t*>(Outdata), Size);
}

// XOR with the same keystream undoes itself. Since the indices restart per call, data must be
// decrypted in the same call lengths it was encrypted in.
void TDCP_rc4::Decrypt(const void* Indata, void* Outdata, uint32_t Size) { Encrypt(Indata, Outdata, Size); }

bool TDCP_rc4::SelfTest() {
    // 40-bit key 0x0102030405 from RFC 6229: the first keystream bytes are b2 39 63 05 f0.
    static const uint8_t kKey[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    static const uint8_t kPlain[5] = {0x00, 0x00, 0x00, 0x00, 0x00};
    static const uint8_t kCipher[5] = {0xb2, 0x39, 0x63, 0x05, 0xf0};
    auto cipher = std::make_unique<TDCP_rc4>(nullptr);
    uint8_t block[5];
    cipher->Init(kKey, 40, nullptr);
    cipher->Encrypt(kPlain, block, 5);
    bool ok = std::memcmp(block, kCipher, 5) == 0;
    cipher->Reset();
    cipher->Decrypt(block, block, 5);
    ok = ok && std::memcmp(block, kPlain, 5) == 0;
    cipher->Burn();
    return ok;
}
