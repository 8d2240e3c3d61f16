// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/cipher/blockcipher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "crypto/cipher/base64.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

// ---- dispatch and string operations ----

void TDCP_blockcipher::Encrypt(const void* Indata, void* Outdata, uint32_t Size) {
    // There is no default case: with any other mode value nothing is written to Outdata.
    switch (fCipherMode) {
    case cmCBC: EncryptCBC(Indata, Outdata, Size); break;
    case cmCFB8bit: EncryptCFB8bit(Indata, Outdata, Size); break;
    case cmCFBblock: EncryptCFBblock(Indata, Outdata, Size); break;
    case cmOFB: EncryptOFB(Indata, Outdata, Size); break;
    case cmCTR: EncryptCTR(Indata, Outdata, Size); break;
    }
}

void TDCP_blockcipher::Decrypt(const void* Indata, void* Outdata, uint32_t Size) {
    switch (fCipherMode) {
    case cmCBC: DecryptCBC(Indata, Outdata, Size); break;
    case cmCFB8bit: DecryptCFB8bit(Indata, Outdata, Size); break;
    case cmCFBblock: DecryptCFBblock(Indata, Outdata, Size); break;
    case cmOFB: DecryptOFB(Indata, Outdata, Size); break;
    case cmCTR: DecryptCTR(Indata, Outdata, Size); break;
    }
}

// Fallback for a cipher without its own batch code: one EncryptECB call per block. BlockSize
// counts bits, hence the division by 8.
void TDCP_blockcipher::EncryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    const auto* in = static_cast<const uint8_t*>(Indata);
    auto* out = static_cast<uint8_t*>(Outdata);
    const uint32_t n = static_cast<uint32_t>(BlockSize() / 8);
    for (uint32_t b = 0; b < Count; ++b, in += n, out += n)
        EncryptECB(in, out);
}

void TDCP_blockcipher::DecryptBlocks(const void* Indata, void* Outdata, uint32_t Count) {
    const auto* in = static_cast<const uint8_t*>(Indata);
    auto* out = static_cast<uint8_t*>(Outdata);
    const uint32_t n = static_cast<uint32_t>(BlockSize() / 8);
    for (uint32_t b = 0; b < Count; ++b, in += n, out += n)
        DecryptECB(in, out);
}

// CFB in one-byte steps keeps the length, so the text needs no padding before Base64. The call
// moves CV on, so DecryptString gives the text back only when it starts from the CV this call
// started from, for instance after a Reset before each.
std::string TDCP_blockcipher::EncryptString(const std::string& Str) {
    std::string out(Str.size(), '\0');
    EncryptCFB8bit(Str.data(), out.data(), static_cast<uint32_t>(Str.size()));
    return EncodeBase64Text(out);
}

std::string TDCP_blockcipher::DecryptString(const std::string& Str) {
    std::string out = DecodeBase64Text(Str);
    DecryptCFB8bit(out.data(), out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

std::u16string TDCP_blockcipher::EncryptUnicodeString(const std::u16string& Str) {
    std::u16string out(Str.size(), u'\0');
    EncryptCFB8bit(Str.data(), out.data(), static_cast<uint32_t>(Str.size() * 2));
    return EncodeBase64WideText(out);
}

std::u16string TDCP_blockcipher::DecryptUnicodeString(const std::u16string& Str) {
    std::u16string out = DecodeBase64WideText(Str);
    DecryptCFB8bit(out.data(), out.data(), static_cast<uint32_t>(out.size() * 2));
    return out;
}

// ---- the sized bases ----

namespace {

// dst = a XOR b over one block of N bytes (dst may equal a or b).
template <uint32_t N>
inline void XorBlock(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
    // N must be a multiple of 8. The memcpy calls allow unaligned buffers, and both words are
    // loaded before the store, which is what lets dst be a or b.
    for (uint32_t i = 0; i < N; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(dst + i, &x, 8);
    }
}

// The partial tail of every mode: dst = src XOR the first r bytes of key.
inline void XorBytes(uint8_t* dst, const uint8_t* src, const uint8_t* key, uint32_t r) {
    for (uint32_t i = 0; i < r; ++i)
        dst[i] = static_cast<uint8_t>(src[i] ^ key[i]);
}

// Whole blocks of N bytes that fit the stack buffer of one group.
template <uint32_t N>
constexpr uint32_t kGroupBlocks = TDCP_blockcipher::kBatchBytes / N;
static_assert(TDCP_blockcipher::kBatchBytes % 16 == 0 && kGroupBlocks<16> >= 2);

// out = in XOR stream over g blocks of N bytes.
template <uint32_t N>
inline void XorBlocks(uint8_t* out, const uint8_t* in, const uint8_t* stream, uint32_t g) {
    for (uint32_t i = 0; i < g; ++i)
        XorBlock<N>(out + i * N, in + i * N, stream + i * N);
}

// The group buffer holds keystream or plaintext; only the part a call used needs wiping.
template <uint32_t N>
inline void WipeGroup(uint8_t* buffer, uint32_t blocks) {
    // A call shorter than one group touched only its own blocks; a longer one filled the buffer
    // with its first group. The minimum covers both, and zero blocks wipe nothing.
    SecureZero(buffer, std::min(blocks, kGroupBlocks<N>) * N);
}

}  // namespace

template <uint32_t N>
void TDCP_sizedblockcipher<N>::ThrowNotInitialized() {
    throw EDCP_blockcipher("Cipher not initialized");
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::Init(const void* Key, uint32_t Size, const void* InitVector) {
    TDCP_cipher::Init(Key, Size, InitVector);
    ScheduleKey(Key, Size);
    // Whatever the schedule left in its stack frames (a working copy of the key, spilled
    // registers) is gone before Init returns.
    SecureZeroStackBelow(4096);
    // Without a vector, IV becomes the encryption of a zero block and so depends on the key alone:
    // the same key starts from the same IV each time. This needs the key schedule, so it has to
    // come after ScheduleKey.
    if (InitVector) {
        std::memcpy(IV, InitVector, N);
    } else {
        std::memset(IV, 0, N);
        EncryptECB(IV, IV);
    }
    Reset();
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::Burn() {
    // CV can hold keystream, after OFB or a partial block, so it is overwritten along with IV.
    SecureFill(IV, N, 0xFF);
    SecureFill(CV, N, 0xFF);
    TDCP_cipher::Burn();
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::Reset() {
    RequireInitialized();
    std::memcpy(CV, IV, N);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::SetIV(const void* Value) {
    // Replaces the stored IV as well as the running CV, so a later Reset returns to this vector
    // and not to the one given to Init.
    RequireInitialized();
    std::memcpy(IV, Value, N);
    Reset();
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::GetIV(void* Value) {
    // Returns the running CV, not the stored IV. After whole CBC blocks that is the last
    // ciphertext block, and handing it to SetIV resumes the chain there.
    RequireInitialized();
    std::memcpy(Value, CV, N);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::AdvanceCounter() {
    // The last eight bytes as one big-endian word; a carry out of them (once in 2^64 steps)
    // moves on byte by byte.
    const uint64_t low = bo::load_be64(CV + N - 8) + 1;
    bo::store_be64(CV + N - 8, low);
    if (low == 0) {
        // N - 9 is the byte just above the low word, index 7 for 16-byte blocks. For 8-byte blocks
        // it is -1, so the loop does not run and the counter wraps to zero.
        for (int i = static_cast<int>(N) - 9; i >= 0; --i) {
            if (++CV[i] != 0)
                break;
        }
    }
}

// Finishes CBC, block CFB and OFB in both directions: XOR with the encrypted CV undoes itself, so
// decryption needs the forward cipher here too. CV is left as the full keystream block and its
// unused N - r bytes are not carried over. Data fed in several calls therefore matches a single
// call only if it is split at multiples of N.
template <uint32_t N>
void TDCP_sizedblockcipher<N>::EncryptTail(const uint8_t* In, uint8_t* Out, uint32_t r) {
    EncryptECB(CV, CV);
    XorBytes(Out, In, CV, r);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::EncryptCBC(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    const uint32_t blocks = Size / N;
    for (uint32_t b = 0; b < blocks; ++b) {
        // CV is also the working block: plaintext is mixed in, and the result of the encryption is
        // both the output and the next chaining value. Each block waits for the one before, so
        // this direction cannot use EncryptBlocks.
        XorBlock<N>(CV, CV, in);
        EncryptECB(CV, CV);
        std::memcpy(out, CV, N);
        in += N;
        out += N;
    }
    if (uint32_t r = Size % N)
        EncryptTail(in, out, r);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::DecryptCBC(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    const uint32_t blocks = Size / N;
    // Each group is decrypted in one batch into the stack buffer, then chained back to front:
    // block i needs ciphertext block i - 1, which an in-place call overwrites only afterwards.
    alignas(64) uint8_t plain[kBatchBytes];
    for (uint32_t left = blocks; left != 0;) {
        const uint32_t g = std::min(left, kGroupBlocks<N>);
        DecryptBlocks(in, plain, g);
        alignas(16) uint8_t last[N];
        // The next group chains from this ciphertext block, which an in-place call is about to
        // overwrite.
        std::memcpy(last, in + (g - 1) * N, N);
        for (uint32_t i = g - 1; i != 0; --i)
            XorBlock<N>(out + i * N, plain + i * N, in + (i - 1) * N);
        // Block 0 has no predecessor within the group and takes CV, which must still be the value
        // from before this group; that is why CV is updated only afterwards.
        XorBlock<N>(out, plain, CV);
        std::memcpy(CV, last, N);
        in += g * N;
        out += g * N;
        left -= g;
    }
    WipeGroup<N>(plain, blocks);
    if (uint32_t r = Size % N)
        EncryptTail(in, out, r);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::EncryptCFB8bit(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    alignas(16) uint8_t temp[N];
    for (uint32_t i = 0; i < Size; ++i) {
        // A full block encryption yields one keystream byte, so 100 bytes cost 100 encryptions.
        EncryptECB(CV, temp);
        uint8_t c = static_cast<uint8_t>(in[i] ^ temp[0]);
        out[i] = c;
        // CV acts as a shift register: the oldest byte leaves at the front and the ciphertext byte
        // enters at the end. After N bytes it holds nothing but ciphertext, so decryption falls
        // back into step N bytes after a damaged one.
        std::memmove(CV, CV + 1, N - 1);
        CV[N - 1] = c;
    }
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::DecryptCFB8bit(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    alignas(16) uint8_t temp[N];
    for (uint32_t i = 0; i < Size; ++i) {
        // Decryption runs the cipher forward as well; the register takes the input byte here,
        // because that is the ciphertext.
        EncryptECB(CV, temp);
        uint8_t c = in[i];  // saved before the output is written, for in-place calls
        out[i] = static_cast<uint8_t>(c ^ temp[0]);
        std::memmove(CV, CV + 1, N - 1);
        CV[N - 1] = c;
    }
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::EncryptCFBblock(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    const uint32_t blocks = Size / N;
    for (uint32_t b = 0; b < blocks; ++b) {
        // CV turns from chaining value into keystream, and the XOR below turns it into the
        // ciphertext block that is both output and next chaining value.
        EncryptECB(CV, CV);
        XorBlock<N>(CV, CV, in);
        std::memcpy(out, CV, N);
        in += N;
        out += N;
    }
    if (uint32_t r = Size % N)
        EncryptTail(in, out, r);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::DecryptCFBblock(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    const uint32_t blocks = Size / N;
    // The cipher inputs of a group are the chaining value and the group's ciphertext blocks but
    // the last; they are copied out before any output is written, so in-place calls work.
    alignas(64) uint8_t stream[kBatchBytes];
    for (uint32_t left = blocks; left != 0;) {
        const uint32_t g = std::min(left, kGroupBlocks<N>);
        std::memcpy(stream, CV, N);
        std::memcpy(stream + N, in, (g - 1) * N);
        // Must follow the copy of the old CV into stream and precede XorBlocks, which overwrites
        // this block in an in-place call. For g = 3 the cipher inputs are CV and ciphertext blocks
        // 0 and 1, while block 2 becomes CV.
        std::memcpy(CV, in + (g - 1) * N, N);
        EncryptBlocks(stream, stream, g);
        XorBlocks<N>(out, in, stream, g);
        in += g * N;
        out += g * N;
        left -= g;
    }
    WipeGroup<N>(stream, blocks);
    if (uint32_t r = Size % N)
        EncryptTail(in, out, r);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::EncryptOFB(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    const uint32_t blocks = Size / N;
    for (uint32_t b = 0; b < blocks; ++b) {
        // The keystream feeds back into itself and does not depend on the data, so DecryptOFB can
        // be the same operation.
        EncryptECB(CV, CV);
        XorBlock<N>(out, in, CV);
        in += N;
        out += N;
    }
    if (uint32_t r = Size % N)
        EncryptTail(in, out, r);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::DecryptOFB(const void* Indata, void* Outdata, uint32_t Size) {
    EncryptOFB(Indata, Outdata, Size);
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::EncryptCTR(const void* Indata, void* Outdata, uint32_t Size) {
    RequireInitialized();
    const uint8_t* in = static_cast<const uint8_t*>(Indata);
    uint8_t* out = static_cast<uint8_t*>(Outdata);
    const uint32_t blocks = Size / N;
    // A group of consecutive counter values, encrypted in one batch.
    alignas(64) uint8_t stream[kBatchBytes];
    for (uint32_t left = blocks; left != 0;) {
        const uint32_t g = std::min(left, kGroupBlocks<N>);
        // If CV ends in 05 and g is 3, the stream gets the counters ending in 05, 06 and 07, and
        // CV is left at 08 for the next group.
        for (uint32_t i = 0; i < g; ++i) {
            std::memcpy(stream + i * N, CV, N);
            AdvanceCounter();
        }
        EncryptBlocks(stream, stream, g);
        XorBlocks<N>(out, in, stream, g);
        in += g * N;
        out += g * N;
        left -= g;
    }
    WipeGroup<N>(stream, blocks);
    // The keystream goes to temp because CV has to remain a counter, which rules out EncryptTail.
    // A partial block uses up a whole counter value: 20 bytes with N = 16 advance CV by two, and
    // the next call does not use the 12 bytes left over.
    if (uint32_t r = Size % N) {
        alignas(16) uint8_t temp[N];
        EncryptECB(CV, temp);
        AdvanceCounter();
        XorBytes(out, in, temp, r);
        SecureZero(temp, N);
    }
}

template <uint32_t N>
void TDCP_sizedblockcipher<N>::DecryptCTR(const void* Indata, void* Outdata, uint32_t Size) {
    EncryptCTR(Indata, Outdata, Size);
}

// The member templates are defined in this source file, so a further block size needs its own
// instantiation here.
template class TDCP_sizedblockcipher<8>;
template class TDCP_sizedblockcipher<16>;
