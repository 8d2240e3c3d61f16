#include "crypto/blockciphers/tea.h"

#include <cstring>
#include <memory>

#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;

}  // namespace

void TDCP_tea::Burn() {
    SecureZero(KeyData, sizeof(KeyData));
    TDCP_blockcipher64::Burn();
}

void TDCP_tea::ScheduleKey(const void* Key, uint32_t Size) {
    uint8_t key[16] = {};
    std::memcpy(key, Key, Size / 8);
    for (int i = 0; i < 4; ++i)
        KeyData[i] = bo::load_be32(key + 4 * i);
    SecureZero(key, sizeof(key));
}

void TDCP_tea::EncryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint32_t y = bo::load_be32(in);
    uint32_t z = bo::load_be32(in + 4);
    const uint32_t k0 = KeyData[0], k1 = KeyData[1], k2 = KeyData[2], k3 = KeyData[3];
    uint32_t sum = 0;
    for (int n = 0; n < kCycles; ++n) {
        sum += kDelta;
        y += (z << 4) + (k0 ^ z) + (sum ^ (z >> 5)) + k1;
        z += (y << 4) + (k2 ^ y) + (sum ^ (y >> 5)) + k3;
    }
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    bo::store_be32(out, y);
    bo::store_be32(out + 4, z);
}

void TDCP_tea::DecryptECB(const void* Indata, void* Outdata) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint32_t y = bo::load_be32(in);
    uint32_t z = bo::load_be32(in + 4);
    const uint32_t k0 = KeyData[0], k1 = KeyData[1], k2 = KeyData[2], k3 = KeyData[3];
    uint32_t sum = kDelta * kCycles;  // C6EF3720, wrapped
    for (int n = 0; n < kCycles; ++n) {
        z -= (y << 4) + (k2 ^ y) + (sum ^ (y >> 5)) + k3;
        y -= (z << 4) + (k0 ^ z) + (sum ^ (z >> 5)) + k1;
        sum -= kDelta;
    }
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    bo::store_be32(out, y);
    bo::store_be32(out + 4, z);
}

bool TDCP_tea::SelfTest() {
    // No known answer: the block must change under encryption and come back under decryption.
    static const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                     0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    static const uint8_t kPlain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    auto cipher = std::make_unique<TDCP_tea>(nullptr);
    uint8_t block[8];
    cipher->Init(kKey, 128, nullptr);
    cipher->EncryptECB(kPlain, block);
    bool ok = std::memcmp(block, kPlain, 8) != 0;
    cipher->DecryptECB(block, block);
    ok = ok && std::memcmp(block, kPlain, 8) == 0;
    cipher->Burn();
    return ok;
}
