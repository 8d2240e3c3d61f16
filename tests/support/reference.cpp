// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/reference.h"

#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <algorithm>
#include <stdexcept>

#include "tests/support/vectors.h"

namespace {

class FnBlock : public RefBlock {
public:
    FnBlock(size_t n, std::function<void(const uint8_t*, uint8_t*)> e, std::function<void(const uint8_t*, uint8_t*)> d)
        : fN(n), fE(std::move(e)), fD(std::move(d)) {}
    size_t BlockBytes() const override { return fN; }
    void Encrypt(const uint8_t* in, uint8_t* out) override { fE(in, out); }
    void Decrypt(const uint8_t* in, uint8_t* out) override { fD(in, out); }

private:
    size_t fN;
    std::function<void(const uint8_t*, uint8_t*)> fE, fD;
};

// Holds one open, keyed libgcrypt handle for its lifetime. ECB with exactly one block per call
// gives the bare block function, with no chaining between calls.
class GcryBlock : public RefBlock {
public:
    GcryBlock(int algo, const std::vector<uint8_t>& key) {
        // libgcrypt expects this call before its other functions, since it also initialises the
        // library.
        if (!gcry_check_version(nullptr))
            throw std::runtime_error("libgcrypt version check failed");
        fN = gcry_cipher_get_algo_blklen(algo);
        if (gcry_cipher_open(&fH, algo, GCRY_CIPHER_MODE_ECB, 0))
            throw std::runtime_error("gcry_cipher_open failed");
        // Weak DES keys are ordinary keys for the product: without this libgcrypt reports them and
        // then refuses to encrypt under them.
        gcry_cipher_ctl(fH, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
        gcry_error_t err = gcry_cipher_setkey(fH, key.data(), key.size());
        // With weak keys allowed, setkey still reports them, but the key is set.
        if (err && gcry_err_code(err) != GPG_ERR_WEAK_KEY)
            throw std::runtime_error(std::string("gcry_cipher_setkey failed: ") + gcry_strerror(err));
    }
    ~GcryBlock() override { gcry_cipher_close(fH); }
    size_t BlockBytes() const override { return fN; }
    void Encrypt(const uint8_t* in, uint8_t* out) override { gcry_cipher_encrypt(fH, out, fN, in, fN); }
    void Decrypt(const uint8_t* in, uint8_t* out) override { gcry_cipher_decrypt(fH, out, fN, in, fN); }

private:
    gcry_cipher_hd_t fH = nullptr;
    size_t fN = 0;
};

// Adds one to the counter as a big-endian number: the last byte goes up first, and the carry moves
// left only while a byte wraps to 0. So 00 FF becomes 01 00, and a counter of all FF wraps to all
// 00.
void Advance(std::vector<uint8_t>& ctr) {
    for (size_t i = ctr.size(); i-- > 0;)
        if (++ctr[i] != 0)
            break;
}

// cv is a copy and must hold one full block; the value left at the end goes back only through
// finalCv, which may be null. Apart from CBC decryption, both directions use the block function's
// Encrypt.
std::vector<uint8_t> RunMode(RefBlock& ref, TDCP_ciphermode mode, std::vector<uint8_t> cv,
                             const std::vector<uint8_t>& data, bool encrypt, std::vector<uint8_t>* finalCv) {
    const size_t n = ref.BlockBytes();
    std::vector<uint8_t> out(data.size());
    std::vector<uint8_t> t(n);
    // The register moves by one byte for each data byte, and the byte that enters at its end is
    // the ciphertext: the output when encrypting, the input when decrypting. Every length is
    // handled here, so there is no tail step.
    if (mode == cmCFB8bit) {
        for (size_t i = 0; i < data.size(); ++i) {
            ref.Encrypt(cv.data(), t.data());
            out[i] = data[i] ^ t[0];
            cv.erase(cv.begin());
            cv.push_back(encrypt ? out[i] : data[i]);
        }
        if (finalCv)
            *finalCv = cv;
        return out;
    }
    // Rounds down to full blocks: with n = 8, 21 bytes give whole = 16 and leave a tail of 5.
    const size_t whole = data.size() / n * n;
    for (size_t off = 0; off < whole; off += n) {
        const uint8_t* in = &data[off];
        uint8_t* o = &out[off];
        switch (mode) {
        case cmCBC:
            if (encrypt) {
                for (size_t k = 0; k < n; ++k)
                    t[k] = in[k] ^ cv[k];
                ref.Encrypt(t.data(), o);
                std::copy(o, o + n, cv.begin());
            } else {
                ref.Decrypt(in, t.data());
                for (size_t k = 0; k < n; ++k)
                    o[k] = t[k] ^ cv[k];
                // The next block chains on the ciphertext, which is the input in this direction.
                std::copy(in, in + n, cv.begin());
            }
            break;
        case cmCFBblock:
            ref.Encrypt(cv.data(), t.data());
            for (size_t k = 0; k < n; ++k)
                o[k] = in[k] ^ t[k];
            std::copy(encrypt ? o : in, (encrypt ? o : in) + n, cv.begin());
            break;
        case cmOFB:
            ref.Encrypt(cv.data(), t.data());
            // The raw cipher output is fed back, so the data never enters the chain and both
            // directions compute the same thing.
            cv = t;
            for (size_t k = 0; k < n; ++k)
                o[k] = in[k] ^ t[k];
            break;
        case cmCTR:
            ref.Encrypt(cv.data(), t.data());
            // The counter is advanced only after it was encrypted, so the first block uses cv as
            // it was passed in.
            Advance(cv);
            for (size_t k = 0; k < n; ++k)
                o[k] = in[k] ^ t[k];
            break;
        default:
            break;
        }
    }
    // Between 1 and n - 1 bytes are left here. Only that many bytes of t are used, so the output
    // keeps the input's length even in CBC.
    if (whole < data.size()) {
        ref.Encrypt(cv.data(), t.data());
        for (size_t k = whole; k < data.size(); ++k)
            out[k] = data[k] ^ t[k - whole];
        // CTR moves its counter on; the other modes keep the encrypted chaining value.
        if (mode == cmCTR)
            Advance(cv);
        else
            cv = t;
    }
    if (finalCv)
        *finalCv = cv;
    return out;
}

}  // namespace

std::unique_ptr<RefBlock> MakeRefBlock(size_t blockBytes, std::function<void(const uint8_t*, uint8_t*)> enc,
                                       std::function<void(const uint8_t*, uint8_t*)> dec) {
    return std::make_unique<FnBlock>(blockBytes, std::move(enc), std::move(dec));
}

std::unique_ptr<RefBlock> GcryptBlock(int algo, const std::vector<uint8_t>& key) {
    return std::make_unique<GcryBlock>(algo, key);
}

std::vector<uint8_t> GcryptDigest(int algo, const uint8_t* data, size_t size) {
    // Repeated here because a digest may be asked for before any GcryBlock exists.
    if (!gcry_check_version(nullptr))
        throw std::runtime_error("libgcrypt version check failed");
    std::vector<uint8_t> out(gcry_md_get_algo_dlen(algo));
    gcry_md_hash_buffer(algo, out.data(), data, size);
    return out;
}

std::vector<uint8_t> RefModeEncrypt(RefBlock& ref, TDCP_ciphermode mode, std::vector<uint8_t> cv,
                                    const std::vector<uint8_t>& data, std::vector<uint8_t>* finalCv) {
    return RunMode(ref, mode, std::move(cv), data, true, finalCv);
}

std::vector<uint8_t> RefModeDecrypt(RefBlock& ref, TDCP_ciphermode mode, std::vector<uint8_t> cv,
                                    const std::vector<uint8_t>& data, std::vector<uint8_t>* finalCv) {
    return RunMode(ref, mode, std::move(cv), data, false, finalCv);
}

// Takes the low byte of one draw per element, so a call advances the caller's generator by n
// draws.
std::vector<uint8_t> RandomVector(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

void ExpectBlockMatchesReference(TDCP_blockcipher& cipher, RefBlock& ref, std::mt19937& rng) {
    const size_t n = ref.BlockBytes();
    // BlockSize counts bits. A mismatch leaves this function at once, before buffers of n bytes
    // reach a component that expects another size.
    ASSERT_EQ(static_cast<size_t>(cipher.BlockSize() / 8), n);
    std::vector<uint8_t> pt = RandomVector(rng, n), ours(n), theirs(n);
    cipher.EncryptECB(pt.data(), ours.data());
    ref.Encrypt(pt.data(), theirs.data());
    EXPECT_EQ(ToHex(ours), ToHex(theirs)) << "encrypt " << ToHex(pt);
    // With one buffer as input and output, an implementation that overwrites input it still needs
    // gives a wrong result.
    std::vector<uint8_t> inplace = pt;
    cipher.EncryptECB(inplace.data(), inplace.data());
    EXPECT_EQ(ToHex(inplace), ToHex(theirs)) << "encrypt in place";
    cipher.DecryptECB(theirs.data(), ours.data());
    EXPECT_EQ(ToHex(ours), ToHex(pt)) << "decrypt";
    cipher.DecryptECB(inplace.data(), inplace.data());
    EXPECT_EQ(ToHex(inplace), ToHex(pt)) << "decrypt in place";
}

void ExpectModesMatchReference(TDCP_blockcipher& cipher, RefBlock& ref, std::mt19937& rng) {
    const size_t n = ref.BlockBytes();
    const size_t group = TDCP_blockcipher::kBatchBytes;
    // Short lengths around one block, then lengths across one to three batch groups.
    ExpectModesMatchReference(cipher, ref, rng,
                              {size_t{0}, size_t{1}, n - 1, n, n + 1, 3 * n, 5 * n + 3, size_t(rng() % 200), group,
                               group + n - 1, 2 * group + n, 3 * group - n + 5, 3 * group + rng() % group});
}

void ExpectModesMatchReference(TDCP_blockcipher& cipher, RefBlock& ref, std::mt19937& rng,
                               const std::vector<size_t>& lengths) {
    const size_t n = ref.BlockBytes();
    std::vector<uint8_t> cv(n);
    for (TDCP_ciphermode mode : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR}) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
        for (size_t len : lengths) {
            SCOPED_TRACE("length " + std::to_string(len));
            std::vector<uint8_t> iv = RandomVector(rng, n), data = RandomVector(rng, len);
            std::vector<uint8_t> encryptCv, decryptCv;
            const std::vector<uint8_t> expectCt = RefModeEncrypt(ref, mode, iv, data, &encryptCv);
            // This decrypts the random data itself, not ciphertext made from it. It is the
            // expected result of the in-place decryption further down.
            const std::vector<uint8_t> expectPt = RefModeDecrypt(ref, mode, iv, data, &decryptCv);
            std::vector<uint8_t> decryptCtCv;
            // Only the chaining value is wanted from this call. Where ciphertext feeds the chain,
            // decrypting expectCt ends on another value than decrypting data, so each check needs
            // its own.
            RefModeDecrypt(ref, mode, iv, expectCt, &decryptCtCv);
            cipher.SetCipherMode(mode);

            std::vector<uint8_t> out(len);
            // The IV is set again before each run, because the run before it has moved the
            // chaining value on.
            cipher.SetIV(iv.data());
            cipher.Encrypt(data.data(), out.data(), static_cast<uint32_t>(len));
            EXPECT_EQ(ToHex(out), ToHex(expectCt)) << "encrypt";
            cipher.GetIV(cv.data());
            EXPECT_EQ(ToHex(cv), ToHex(encryptCv)) << "chaining value after encrypt";
            cipher.SetIV(iv.data());
            cipher.Decrypt(expectCt.data(), out.data(), static_cast<uint32_t>(len));
            EXPECT_EQ(ToHex(out), ToHex(data)) << "decrypt restores";
            cipher.GetIV(cv.data());
            EXPECT_EQ(ToHex(cv), ToHex(decryptCtCv)) << "chaining value after decrypt";

            std::vector<uint8_t> buf = data;
            cipher.SetIV(iv.data());
            cipher.Encrypt(buf.data(), buf.data(), static_cast<uint32_t>(len));
            EXPECT_EQ(ToHex(buf), ToHex(expectCt)) << "encrypt in place";
            buf = data;
            cipher.SetIV(iv.data());
            cipher.Decrypt(buf.data(), buf.data(), static_cast<uint32_t>(len));
            EXPECT_EQ(ToHex(buf), ToHex(expectPt)) << "decrypt in place";
            cipher.GetIV(cv.data());
            EXPECT_EQ(ToHex(cv), ToHex(decryptCv)) << "chaining value after decrypt in place";
        }
    }
    // The loop ends in CTR. The caller gets the component back in CBC, whatever mode it had on
    // entry.
    cipher.SetCipherMode(cmCBC);
}

// RC4 XORs a keystream into the data, so the same call encrypts and decrypts. The context is
// local, so each call starts at the beginning of the keystream.
std::vector<uint8_t> NettleArcfour(const std::vector<uint8_t>& key, const std::vector<uint8_t>& data) {
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, key.size(), key.data());
    std::vector<uint8_t> out(data.size());
    arcfour_crypt(&ctx, out.size(), out.data(), data.data());
    return out;
}

// Bits beyond the last whole byte are dropped: 45 bits copy 45 / 8 = 5 bytes, and with bytes = 8
// three zeros follow. key must hold at least the bytes that are copied.
std::vector<uint8_t> KeyWholeBytes(const std::vector<uint8_t>& key, uint32_t bits, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    std::copy_n(key.begin(), std::min<size_t>(bits / 8, bytes), out.begin());
    return out;
}

void ExpectMatchesReferenceOnRandomKeys(
    TDCP_blockcipher& cipher, uint32_t bits, int keys,
    const std::function<std::unique_ptr<RefBlock>(const std::vector<uint8_t>&)>& reference, std::mt19937& rng) {
    for (int n = 0; n < keys; ++n) {
        // Rounds up, so that a key of 45 bits gets 6 bytes and Init has every bit it is told
        // about.
        const std::vector<uint8_t> key = RandomVector(rng, (bits + 7) / 8);
        SCOPED_TRACE("key " + ToHex(key) + " bits " + std::to_string(bits));
        auto ref = reference(key);
        cipher.Init(key.data(), bits, nullptr);
        for (int b = 0; b < 8; ++b)
            ExpectBlockMatchesReference(cipher, *ref, rng);
        if (n < 3)
            ExpectModesMatchReference(cipher, *ref, rng);
        // HasFailure looks at the whole running test, so a failure from before this call also ends
        // the loop after its first key. Stopping here keeps one broken key from being followed by
        // the same report for all the others.
        if (::testing::Test::HasFailure())
            return;
    }
}
