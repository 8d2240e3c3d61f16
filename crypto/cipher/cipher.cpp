// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/cipher/cipher.h"

#include <cmath>
#include <memory>
#include <vector>

#include "crypto/cipher/base64.h"
#include "crypto/hashes/hash.h"
#include "platform/ByteOrder.h"
#include "platform/SecureWipe.h"

TDCP_cipherclass TDCP_cipher::ClassType() const {
    return TDCP_cipherclass::Of<TDCP_cipher>();
}

TDCP_cipher::TDCP_cipher(TComponent* AOwner) : TComponent(AOwner) {
    // A new component starts wiped and not initialised. (Derived classes burn their own key
    // material in their constructors, since this runs before they exist.)
    TDCP_cipher::Burn();
}

TDCP_cipher::~TDCP_cipher() {
    // The derived part is already destroyed here, so a derived class has to wipe its key in its
    // own destructor, as TDCP_rc4 does.
    if (fInitialized)
        TDCP_cipher::Burn();
}

void TDCP_cipher::Init(const void* /*Key*/, uint32_t Size, const void* /*InitVector*/) {
    // This call is virtual, so the derived class's old key is wiped even when the new size is then
    // rejected.
    if (fInitialized)
        Burn();
    if (Size == 0 || Size % 4 != 0 || Size > static_cast<uint32_t>(MaxKeySize()))
        throw EDCP_cipher("Invalid key size");
    fInitialized = true;
}

void TDCP_cipher::Burn() { fInitialized = false; }

void TDCP_cipher::Reset() {}

void TDCP_cipher::Encrypt(const void*, void*, uint32_t) {}

void TDCP_cipher::Decrypt(const void*, void*, uint32_t) {}

namespace {

template <typename Hasher>
void InitFromHashedText(TDCP_cipher& cipher, const TDCP_hashclass& HashType, Hasher feed) {
    std::vector<uint8_t> digest;
    try {
        digest.assign(static_cast<size_t>(HashType.GetHashSize() / 8), 0);
        {
            std::unique_ptr<TDCP_hash> hash(HashType.Create(&cipher));
            hash->Init();
            feed(*hash);
            hash->Final(digest.data());
        }
        // A 160-bit digest keys RC4 (maximum 2048) with 160 bits; a cipher limited to 128 bits
        // would get the first 16 bytes of a 256-bit digest.
        int32_t bits = std::min(cipher.MaxKeySize(), HashType.GetHashSize());
        cipher.Init(digest.data(), static_cast<uint32_t>(bits), nullptr);
        SecureFill(digest.data(), digest.size(), 0xFF);
    } catch (...) {
        // The digest is key material, so it is overwritten on failure too. Whatever was thrown,
        // even Init's "Invalid key size", leaves as this one message.
        SecureFill(digest.data(), digest.size(), 0xFF);
        throw EDCP_cipher("Unable to allocate sufficient memory for hash digest");
    }
}

}  // namespace

void TDCP_cipher::InitStr(const std::string& Key, const TDCP_hashclass& HashType) {
    if (fInitialized)
        Burn();
    InitFromHashedText(*this, HashType, [&](TDCP_hash& h) { h.UpdateStr(Key); });
}

void TDCP_cipher::InitUnicodeStr(const std::u16string& Key, const TDCP_hashclass& HashType) {
    if (fInitialized)
        Burn();
    InitFromHashedText(*this, HashType, [&](TDCP_hash& h) { h.UpdateUnicodeStr(Key); });
}

// Chunk 1 of 8 is 12.5 and gives 12, while chunk 3 of 8 is 37.5 and gives 38.
int32_t StreamProgress(int64_t Chunk, int64_t Chunks) {
    // The default rounding mode rounds halves to the even neighbour.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(Chunk) * 100.0 / static_cast<double>(Chunks)));
}

uint32_t TDCP_cipher::RunStream(TStream& InStream, TStream& OutStream, int64_t Size, bool Encrypting) {
    if (Size <= 0)
        return 0;
    // A Size below 8 MiB becomes a single full chunk with no remainder, so it still reports 100.
    // 20 MiB gives two chunks, reported as 50 and 100, and then a 4 MiB remainder without a
    // report.
    const uint32_t L = Size < kStreamChunkSize ? static_cast<uint32_t>(Size) : kStreamChunkSize;
    const int64_t chunks = Size / L;
    const uint32_t remainder = static_cast<uint32_t>(Size % L);
    uint32_t total = 0;

    // One buffer for the whole call; it holds plaintext, so it is wiped on every way out.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[L]);
    // Declared after buffer, so it is destroyed first and wipes the memory before it is freed.
    struct Wipe {
        uint8_t* p;
        uint32_t n;
        ~Wipe() { SecureZero(p, n); }
    } wipe{buffer.get(), L};

    auto transform = [&](uint32_t n) {
        if (Encrypting)
            Encrypt(buffer.get(), buffer.get(), n);
        else
            Decrypt(buffer.get(), buffer.get(), n);
        OutStream.WriteBuffer(buffer.get(), n);
    };

    for (int64_t i = 1; i <= chunks; ++i) {
        uint32_t n = InStream.Read(buffer.get(), L);
        total += n;
        transform(n);
        // Tested after the write, so the chunk just finished is in both the output and the
        // returned total.
        if (CancelByCallingThread())
            return total;
        if (FOnProgressEvent)
            FOnProgressEvent(this, StreamProgress(i, chunks));
    }
    if (remainder > 0) {
        uint32_t n = InStream.Read(buffer.get(), remainder);
        total += n;
        transform(n);
    }
    return total;
}

uint32_t TDCP_cipher::EncryptStream(TStream& InStream, TStream& OutStream, int64_t Size) {
    return RunStream(InStream, OutStream, Size, true);
}

uint32_t TDCP_cipher::DecryptStream(TStream& InStream, TStream& OutStream, int64_t Size) {
    return RunStream(InStream, OutStream, Size, false);
}

uint32_t TDCP_cipher::PartialEncryptStream(TMemoryStream& AStream, uint32_t Size) {
    uint32_t n = std::min(Size, kPartialStreamSize);
    // Works in place, so the caller must make sure the stream's memory holds at least n bytes.
    Encrypt(AStream.Memory(), AStream.Memory(), n);
    return n;
}

uint32_t TDCP_cipher::PartialDecryptStream(TMemoryStream& AStream, uint32_t Size) {
    uint32_t n = std::min(Size, kPartialStreamSize);
    Decrypt(AStream.Memory(), AStream.Memory(), n);
    return n;
}

std::string TDCP_cipher::EncryptString(const std::string& Str) {
    std::string out(Str.size(), '\0');
    Encrypt(Str.data(), out.data(), static_cast<uint32_t>(Str.size()));
    return EncodeBase64Text(out);
}

std::string TDCP_cipher::DecryptString(const std::string& Str) {
    std::string out = DecodeBase64Text(Str);
    Decrypt(out.data(), out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

std::u16string TDCP_cipher::EncryptUnicodeString(const std::u16string& Str) {
    std::u16string out(Str.size(), u'\0');
    // Size counts bytes and each UTF-16 unit takes two, so 10 units are passed as 20.
    Encrypt(Str.data(), out.data(), static_cast<uint32_t>(Str.size() * 2));
    return EncodeBase64WideText(out);
}

std::u16string TDCP_cipher::DecryptUnicodeString(const std::u16string& Str) {
    std::u16string out = DecodeBase64WideText(Str);
    Decrypt(out.data(), out.data(), static_cast<uint32_t>(out.size() * 2));
    return out;
}
