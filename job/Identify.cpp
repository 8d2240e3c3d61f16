#include "job/Identify.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "crypto/cipher/blockcipher.h"
#include "job/FileJob.h"
#include "platform/CodePage.h"
#include "platform/SecureWipe.h"
#include "verdict/RepeatedBlock.h"

namespace {

constexpr size_t kSaltBytes = 8;
constexpr size_t kLongestHeader = kSaltBytes + 16;


// Hash(salt || passphrase bytes) into digest, which must hold HashSize / 8 bytes. Burns the hash.
void DeriveDigest(TDCP_hash& hash, const uint8_t* salt, const TSecretBytes& passBytes, uint8_t* digest) {
    hash.Init();
    hash.Update(salt, kSaltBytes);
    hash.Update(passBytes.data(), static_cast<uint32_t>(passBytes.size()));
    hash.Final(digest);
    hash.Burn();
}

// Decrypts what follows the cipher's header with the key taken from digest, judges it, and
// leaves the cipher burned and plain wiped. plain is a buffer of kVerdictHeadBytes reused from
// call to call.
TVerdict DecryptAndJudge(const uint8_t* file, size_t size, TDCP_cipher& cipher, const uint8_t* digest,
                         uint32_t keyBits, bool describe, std::vector<uint8_t>& plain) {
    const uint32_t header = HeaderSize(cipher);
    if (size <= header)
        return TVerdict{};
    const size_t n = std::min(size - header, kVerdictHeadBytes);
    auto* block = dynamic_cast<TDCP_blockcipher*>(&cipher);
    struct TBurn {
        TDCP_cipher& c;
        uint8_t* p;
        size_t n;
        ~TBurn() {
            c.Burn();
            SecureZero(p, n);
        }
    } burn{cipher, plain.data(), n};
    cipher.Init(digest, keyBits, block ? file + kSaltBytes : nullptr);
    if (block)
        block->SetCipherMode(cmCBC);
    // One engine call over the head, as the job makes for its first chunk: block ciphers decrypt
    // whole blocks in CBC and a short tail the way the job does, RC4 starts where the job starts.
    cipher.Decrypt(file + header, plain.data(), static_cast<uint32_t>(n));
    TVerdict verdict = JudgeDecryption(plain.data(), n, false);
    if (describe && verdict.Plausible)
        verdict = JudgeDecryption(plain.data(), n, true);
    return verdict;
}

// Everything identify must leave clean.
struct TIdentifySecrets {
    TSecretBytes passBytes;
    TSecretBytes digest;
    std::vector<uint8_t> plain = std::vector<uint8_t>(kVerdictHeadBytes);
    ~TIdentifySecrets() {
        SecureZero(plain.data(), plain.size());
        ScrubStack();
    }
};

}  // namespace

std::vector<uint8_t> ReadEncryptedHead(const std::string& FileName) {
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw EFileJob(TJobFailure::InputUnreadable,
                       "cannot read input file " + Quoted(FileName) + ": " + std::strerror(errno));
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } close{fd};
    std::vector<uint8_t> head(kLongestHeader + kVerdictHeadBytes);
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFileJob(TJobFailure::InputUnreadable,
                           "cannot read input file " + Quoted(FileName) + ": " + std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    head.resize(got);
    return head;
}

TVerdict JudgeEncryptedHead(const void* File, size_t Size, TDCP_cipher& Cipher, TDCP_hash& Hash,
                            const std::u16string& Passphrase, const std::string& CodePage, bool Describe) {
    TIdentifySecrets secrets;
    struct TBurnHash {
        TDCP_hash& h;
        ~TBurnHash() { h.Burn(); }
    } burnHash{Hash};
    secrets.passBytes = JobPassphraseBytes(Passphrase, CodePage);
    const auto* file = static_cast<const uint8_t*>(File);
    if (Size < kSaltBytes) {
        Cipher.Burn();
        return TVerdict{};
    }
    secrets.digest.resize(static_cast<size_t>(Hash.HashSize() / 8));
    DeriveDigest(Hash, file, secrets.passBytes, secrets.digest.data());
    return DecryptAndJudge(file, Size, Cipher, secrets.digest.data(), JobKeyBits(Cipher, Hash), Describe,
                           secrets.plain);
}

std::vector<TIdentifiedPair> IdentifyPairs(const void* File, size_t Size, const std::u16string& Passphrase,
                                           const std::string& CodePage) {
    TIdentifySecrets secrets;
    secrets.passBytes = JobPassphraseBytes(Passphrase, CodePage);
    std::vector<TIdentifiedPair> found;
    if (Size < kSaltBytes)
        return found;
    const auto* file = static_cast<const uint8_t*>(File);

    std::vector<std::unique_ptr<TDCP_cipher>> ciphers;
    for (const TDCP_cipherclass& c : CipherClasses())
        ciphers.emplace_back(c.Create());
    for (const TDCP_hashclass& h : HashClasses()) {
        std::unique_ptr<TDCP_hash> hash(h.Create());
        secrets.digest.resize(static_cast<size_t>(hash->HashSize() / 8));
        DeriveDigest(*hash, file, secrets.passBytes, secrets.digest.data());
        for (size_t i = 0; i < ciphers.size(); ++i) {
            TVerdict v = DecryptAndJudge(file, Size, *ciphers[i], secrets.digest.data(),
                                         JobKeyBits(*ciphers[i], *hash), true, secrets.plain);
            if (v.Plausible)
                found.push_back({&CipherClasses()[i], &h, std::move(v)});
        }
        secrets.digest.clear();
    }
    std::stable_sort(found.begin(), found.end(), [](const TIdentifiedPair& a, const TIdentifiedPair& b) {
        return a.Verdict.Score > b.Verdict.Score;
    });
    return found;
}

bool TooShortToJudge(size_t Size) { return Size < kSaltBytes + kVerdictMinBytes; }

std::string DamagedBodyDescription(const std::vector<uint8_t>& Head) {
    // From the end of the longest header on: the body for every cipher.
    if (Head.size() <= kLongestHeader)
        return {};
    return ConstantBodyDescription(Head.data() + kLongestHeader, Head.size() - kLongestHeader);
}
