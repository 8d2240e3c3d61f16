// SPDX-License-Identifier: GPL-3.0-or-later
// The authenticated file format (version 2): the one place that knows its layout, its checks and
// its key derivation. A file is a 72-byte preamble (magic, version, the cipher, hash and Argon2id
// settings, the Argon2 salt and a key check), a 40-byte stream header (its length, a stream salt
// and a nonce prefix) and segments of 65,536 plaintext bytes, each encrypted in counter mode and
// followed by a 32-byte HMAC tag over its IV and ciphertext; the last segment is marked in its IV,
// so a cut, an extension or a reordering fails a tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/cipher/blockcipher.h"
#include "crypto/hashes/hash.h"
#include "crypto/registry.h"
#include "job/JobError.h"
#include "job/KeyBytes.h"
#include "job/KeyStretch.h"
#include "platform/Streams.h"

class THmac;

namespace auth {

inline constexpr uint8_t kMagic[8] = {0x89, 0x4C, 0x4B, 0x56, 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr uint8_t kVersion = 2;
inline constexpr size_t kPreambleSize = 72;
inline constexpr size_t kStreamHeaderSize = 40;
inline constexpr size_t kHeaderSize = kPreambleSize + kStreamHeaderSize;  // 112
inline constexpr size_t kSegmentExponent = 16;
inline constexpr size_t kSegmentPlain = size_t{1} << kSegmentExponent;  // 65,536
inline constexpr size_t kTagSize = 32;
inline constexpr size_t kSegmentStored = kSegmentPlain + kTagSize;  // 65,568
inline constexpr size_t kMinFileSize = kHeaderSize + kTagSize;     // 144
inline constexpr size_t kArgonSaltSize = 16;
inline constexpr size_t kStreamSaltSize = 32;
inline constexpr size_t kNoncePrefixSize = 7;
inline constexpr size_t kKeyCheckSize = 32;
inline constexpr uint64_t kMaxSegments = uint64_t{1} << 32;

// Whether Bytes starts with the format's magic.
bool HasMagic(const void* Bytes, size_t Size);

// The cipher and hash ids of the format, and the components they name.
const TDCP_cipherclass* CipherForId(uint8_t Id);
const TDCP_hashclass* HashForId(uint8_t Id);
// The format's id of a component (by its registry id), or 0 when the format does not allow it.
uint8_t IdOfCipher(int32_t ComponentId);
uint8_t IdOfHash(int32_t ComponentId);
// Whether the format allows a component: what a window lists while this format is chosen.
bool Allows(const TDCP_cipherclass& Cipher);
bool Allows(const TDCP_hashclass& Hash);
// "Rijndael, Serpent or Twofish with SHA256 or SHA512": for messages and lists.
std::string AllowedChoicesText();

// Why a file could not be read, in the order the reader checks.
enum class TProblem {
    CutShort,        // too short for its header, or for the last tag
    NewerVersion,    // a version above ours
    Unsupported,     // an unknown id, flag, segment size or stream header length
    DamagedHeader,   // Argon2 settings out of range
    TooMuchMemory,   // Argon2 memory above the reader's limit
    WrongPassphrase, // the key check fails
    Damaged          // a segment's tag does not verify
};

class EAuthFile : public EFileJob {
public:
    EAuthFile(TProblem Problem, const std::string& Message);
    TProblem Problem() const { return fProblem; }

private:
    TProblem fProblem;
};

// The header's fields as they stand in the file.
struct THeader {
    uint8_t Version = kVersion;
    uint8_t CipherId = 0;
    uint8_t HashId = 0;
    uint8_t PassphraseForm = 1;  // UTF-8 in NFC
    uint8_t KeyStretching = 1;   // Argon2id 0x13
    uint8_t SegmentExponent = kSegmentExponent;
    uint8_t Flags = 0;
    TArgon2Settings Argon2;
    uint8_t ArgonSalt[kArgonSaltSize] = {};
    uint8_t KeyCheck[kKeyCheckSize] = {};
    uint8_t StreamHeaderLength = kStreamHeaderSize;
    uint8_t StreamSalt[kStreamSaltSize] = {};
    uint8_t NoncePrefix[kNoncePrefixSize] = {};

    // The 112 header bytes.
    void Store(uint8_t* Out) const;
    static THeader Load(const uint8_t* In);
};

// Checks a header as the reader does before any derivation (magic and length, version, ids,
// Argon2 ranges, then the memory limit) and raises EAuthFile at the first failure. Bytes holds
// what the file has (at least the header when the length check passes); FileSize is the whole
// file's size. MemoryLimitKiB 0 means the default limit.
THeader CheckHeader(const uint8_t* Bytes, size_t Size, int64_t FileSize, uint64_t MemoryLimitKiB);

// Refuses (EAuthFile, TooMuchMemory) settings whose memory is above LimitKiB (0: the default).
void CheckMemoryLimit(const TArgon2Settings& Settings, uint64_t LimitKiB);

// What a file records, read without a passphrase.
struct TFileInfo {
    THeader Header;
    std::string Cipher;  // component names as the lists show them
    std::string Hash;
    int64_t FileSize = 0;
    uint64_t Segments = 0;
    int64_t PlaintextSize = 0;  // what decrypting gives, if every tag verifies
    uint64_t MemoryNeededKiB = 0;
};

// Describes a file from its size and first bytes: nullopt without the magic; raises EAuthFile
// for a header the reader refuses (except the memory limit, which only opening checks).
std::optional<TFileInfo> DescribeFile(const uint8_t* Bytes, size_t Size, int64_t FileSize);
// The same for a named file. Raises EFileJob when it cannot be read.
std::optional<TFileInfo> DescribeFile(const std::string& Path);

// The keys of one file.
struct TFileKeys {
    TKeyBytes Enc;  // 32 bytes
    TKeyBytes Mac;  // 32 bytes
};
// Key check over the first 40 header bytes, from the IKM.
void ComputeKeyCheck(const TDCP_hashclass& Hash, const TKeyBytes& Ikm, const uint8_t* First40, uint8_t* Out32);
// K_enc || K_mac from the IKM, the stream salt and the preamble.
TFileKeys DeriveFileKeys(const TDCP_hashclass& Hash, const TKeyBytes& Ikm, const uint8_t* StreamSalt,
                         const uint8_t* Preamble);

// The segment construction on its own: CTR over the cipher's batch entry with the IV
// nonce prefix || segment index || last flag || 32-bit counter, and an HMAC tag over IV ||
// ciphertext. Parameterised by cipher, key length and hash so that it also runs the published
// worked vector. One engine per thread.
class TSegmentEngine {
public:
    TSegmentEngine(const TDCP_cipherclass& Cipher, const void* EncKey, size_t EncKeySize, const TDCP_hashclass& Mac,
                   const void* MacKey, size_t MacKeySize, const uint8_t* NoncePrefix);
    ~TSegmentEngine();
    TSegmentEngine(const TSegmentEngine&) = delete;
    TSegmentEngine& operator=(const TSegmentEngine&) = delete;

    // Encrypts Size bytes (at most kSegmentPlain) In to Out (may be the same) and writes the
    // 32-byte tag.
    void Seal(uint32_t Index, bool Last, const uint8_t* In, size_t Size, uint8_t* Out, uint8_t* Tag);
    // Verifies the tag over In, then decrypts In to Out (may be the same). False, and Out
    // untouched, when the tag does not verify.
    bool Open(uint32_t Index, bool Last, const uint8_t* In, size_t Size, const uint8_t* Tag, uint8_t* Out);

private:
    void MakeIv(uint32_t Index, bool Last, uint8_t* Iv) const;
    void Crypt(const uint8_t* Iv, const uint8_t* In, size_t Size, uint8_t* Out);
    void MakeTag(const uint8_t* Iv, const uint8_t* Data, size_t Size, uint8_t* Tag);

    std::unique_ptr<TDCP_blockcipher> fCipher;
    std::unique_ptr<THmac> fMac;
    uint8_t fNonce[kNoncePrefixSize];
    std::unique_ptr<uint8_t[]> fStream;  // counter blocks, then key stream
};

// What the job hands the format: where output goes and when, progress and cancel.
struct TStreamHooks {
    // Creates the output; called once, only after the passphrase proved right (decrypting) or
    // the keys were derived (encrypting).
    std::function<TStream&()> OpenOutput;
    // Checked after each batch of segments: true stops the job (returns false).
    std::function<bool()> Cancelled;
    // Input bytes consumed so far, after each batch.
    std::function<void(int64_t)> Progress;
};

struct TWriteChoice {
    uint8_t CipherId = 1;
    uint8_t HashId = 1;
    TArgon2Settings Argon2 = PresetSettings(TKdfPreset::Standard);
};

// Encrypts In (to its end) with the passphrase (UTF-8 in NFC). SizeHint is the plaintext's size
// if known (-1 if not): it only sizes the threads and buffers. Cache, when given, supplies the
// run's shared Argon2 salt and derivation. Returns false when cancelled.
bool Encrypt(TStream& In, int64_t SizeHint, const TKeyBytes& Passphrase, const TWriteChoice& Choice,
             TKeyStretchCache* Cache, const TStreamHooks& Hooks);

// Decrypts In, whose first HeadSize bytes (the magic at least) were already read into Head, and
// whose whole size is FileSize (-1: unknown, read to its end). Raises EAuthFile in the reader's
// order; nothing is opened before the key check passed. Returns false when cancelled.
bool Decrypt(TStream& In, const uint8_t* Head, size_t HeadSize, int64_t FileSize, const TKeyBytes& Passphrase,
             uint64_t MemoryLimitKiB, TKeyStretchCache* Cache, const TStreamHooks& Hooks);

// The number of threads the segment work spreads over: the CPUs this process may use (its
// affinity mask and CPU quota).
unsigned WorkerCount();

}  // namespace auth
