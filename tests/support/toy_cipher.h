// SPDX-License-Identifier: GPL-3.0-or-later
// A keyed, invertible and deliberately simple block cipher, used only to test the chaining modes,
// the stream engine and the file job independently of any real algorithm. Each output byte
// depends on the whole block (so a mode that mixes blocks wrongly shows), and the reference
// single-block functions below compute it without going through the component.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "crypto/cipher/blockcipher.h"
#include "tests/support/reference.h"

namespace toy {

// E: four rounds of (add key byte, then add the previous output byte, then rotate left by 3).
template <uint32_t N>
inline void EncryptBlock(const uint8_t* key, const uint8_t* in, uint8_t* out) {
    uint8_t b[N];
    std::memcpy(b, in, N);
    for (int r = 0; r < 4; ++r) {
        uint8_t prev = b[N - 1];
        for (uint32_t i = 0; i < N; ++i) {
            uint8_t v = static_cast<uint8_t>(b[i] + key[(i + r) % 16] + prev);
            v = static_cast<uint8_t>((v << 3) | (v >> 5));
            b[i] = v;
            prev = v;
        }
    }
    std::memcpy(out, b, N);
}

template <uint32_t N>
inline void DecryptBlock(const uint8_t* key, const uint8_t* in, uint8_t* out) {
    uint8_t b[N];
    std::memcpy(b, in, N);
    for (int r = 3; r >= 0; --r) {
        for (uint32_t i = N; i-- > 0;) {
            uint8_t v = b[i];
            uint8_t prev = i == 0 ? b[N - 1] : b[i - 1];
            v = static_cast<uint8_t>((v >> 3) | (v << 5));
            b[i] = static_cast<uint8_t>(v - key[(i + r) % 16] - prev);
        }
    }
    std::memcpy(out, b, N);
}

template <typename Base, uint32_t N>
class ToyCipher : public Base {
public:
    explicit ToyCipher(TComponent* AOwner = nullptr) : Base(AOwner) { Burn(); }
    ~ToyCipher() override { Burn(); }
    static int32_t GetId() { return 900 + static_cast<int32_t>(N); }
    static std::string GetAlgorithm() { return "Toy" + std::to_string(N * 8); }
    static int32_t GetMaxKeySize() { return 128; }
    static bool SelfTest() { return true; }
    DCP_CIPHER_IDENTITY(ToyCipher)

    void Burn() override {
        std::memset(fKey, 0xAA, sizeof(fKey));
        Base::Burn();
    }
    void EncryptECB(const void* in, void* out) override {
        EncryptBlock<N>(fKey, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out));
    }
    void DecryptECB(const void* in, void* out) override {
        DecryptBlock<N>(fKey, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out));
    }
    const uint8_t* Key() const { return fKey; }
    // The base's IV and chaining value as they are, for tests that look at what Burn leaves.
    const uint8_t* StoredIV() const { return this->IV; }
    const uint8_t* StoredCV() const { return this->CV; }

protected:
    void ScheduleKey(const void* Key, uint32_t Size) override {
        std::memset(fKey, 0, sizeof(fKey));
        std::memcpy(fKey, Key, (Size + 7) / 8);
    }

private:
    uint8_t fKey[16];
};

using Toy64 = ToyCipher<TDCP_blockcipher64, 8>;
using Toy128 = ToyCipher<TDCP_blockcipher128, 16>;

// The same single-block functions as a reference for ExpectModesMatchReference.
template <uint32_t N>
inline std::unique_ptr<RefBlock> Reference(const uint8_t* key16) {
    std::shared_ptr<uint8_t[]> k(new uint8_t[16]);
    std::memcpy(k.get(), key16, 16);
    return MakeRefBlock(
        N, [k](const uint8_t* in, uint8_t* out) { EncryptBlock<N>(k.get(), in, out); },
        [k](const uint8_t* in, uint8_t* out) { DecryptBlock<N>(k.get(), in, out); });
}

}  // namespace toy
