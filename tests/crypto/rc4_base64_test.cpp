// RC4 (published vectors, libgcrypt on random keys, the restart of its indices at every call,
// Reset, the key-size rule) and the Base64 routines.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/arcfour.h>

#include <random>

#include "crypto/cipher/base64.h"
#include "crypto/cipher/rc4.h"
#include "crypto/hashes/md5.h"
#include "crypto/registry.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

namespace {

// nettle's RC4 (libgcrypt refuses keys under 40 bits).
std::vector<uint8_t> NettleArcfour(const std::vector<uint8_t>& key, const std::vector<uint8_t>& data) {
    // The context is set up anew on each call, so the result starts at the first keystream byte.
    // The cipher under test can match it only in the first non-empty call after Init or Reset.
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, key.size(), key.data());
    std::vector<uint8_t> out(data.size());
    arcfour_crypt(&ctx, out.size(), out.data(), data.data());
    return out;
}

// Each plaintext goes through a single Encrypt call; splitting it would restart the indices
// halfway and leave the published keystream.
TEST(RC4, PublishedVectors) {
    TDCP_rc4 rc4;
    for (const VectorCase& c : LoadVectors("rc4.vec", {"key", "keybits", "pt", "ct"})) {
        const auto key = FromHex(c.Get("key"));
        const auto pt = FromHex(c.Get("pt"));
        rc4.Init(key.data(), static_cast<uint32_t>(std::stoul(c.Get("keybits"))), nullptr);
        std::vector<uint8_t> out(pt.size());
        rc4.Encrypt(pt.data(), out.data(), static_cast<uint32_t>(pt.size()));
        EXPECT_EQ(ToHex(out), c.Get("ct")) << c.Where();
    }
}

// Steps through the 256 key lengths from 1 to 256 bytes, the full range RC4 allows. The message
// length is drawn from 0 to 2999, so an empty message may occur. ASSERT stops at the first bad
// length and prints its bit count.
TEST(RC4, OneCallMatchesNettleForEveryKeyLength) {
    std::mt19937 rng(4);
    TDCP_rc4 rc4;
    for (uint32_t bits = 8; bits <= 2048; bits += 8) {
        const auto key = RandomVector(rng, bits / 8);
        const auto data = RandomVector(rng, rng() % 3000);
        rc4.Init(key.data(), bits, nullptr);
        std::vector<uint8_t> ours(data.size());
        rc4.Encrypt(data.data(), ours.data(), static_cast<uint32_t>(data.size()));
        ASSERT_EQ(ToHex(ours), ToHex(NettleArcfour(key, data))) << bits;
        // Encrypting has already changed the permutation. Decryption is the same XOR with the same
        // keystream, so it must start again from the keyed state. It also runs in place, with one
        // buffer as input and output.
        rc4.Reset();
        rc4.Decrypt(ours.data(), ours.data(), static_cast<uint32_t>(ours.size()));
        ASSERT_EQ(ours, data) << bits;
    }
}

// Encrypting zero bytes yields the bare keystream, so outputs compare directly. The reference
// holds ten bytes: a first call of five must equal bytes 0 to 4, while a second must differ from
// bytes 5 to 9.
TEST(RC4, IndicesRestartAtEveryCallWhileThePermutationCarriesOver) {
    const std::vector<uint8_t> key = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> zeros(10, 0);
    const auto standard = NettleArcfour(key, zeros);
    TDCP_rc4 rc4;
    rc4.Init(key.data(), 40, nullptr);
    std::vector<uint8_t> a(5), b(5);
    rc4.Encrypt(zeros.data(), a.data(), 5);
    rc4.Encrypt(zeros.data(), b.data(), 5);
    EXPECT_EQ(ToHex(a), ToHex(standard.data(), 5));
    EXPECT_NE(ToHex(b), ToHex(standard.data() + 5, 5)) << "a second call is not the continued keystream";
    // The second call is a fresh pass (i = j = 0) over the permutation the first call left:
    // replay it with a component whose permutation was advanced the same way.
    TDCP_rc4 replay;
    replay.Init(key.data(), 40, nullptr);
    std::vector<uint8_t> sink(5), again(5);
    replay.Encrypt(zeros.data(), sink.data(), 5);
    replay.Encrypt(zeros.data(), again.data(), 5);
    EXPECT_EQ(again, b);
    // A zero-length call changes nothing.
    rc4.Reset();
    rc4.Encrypt(zeros.data(), a.data(), 0);
    rc4.Encrypt(zeros.data(), a.data(), 5);
    EXPECT_EQ(ToHex(a), ToHex(standard.data(), 5)) << "Reset restarts the keystream";
}

// The key size rounds down to whole bytes: 4 / 8 gives 0, which is refused, and 12 / 8 gives 1,
// which is accepted. The exception is caught by hand because its text is checked as well as its
// type.
TEST(RC4, FourBitKeyHoldsNoWholeByteAndIsRefused) {
    TDCP_rc4 rc4;
    const uint8_t key[1] = {0xAB};
    try {
        rc4.Init(key, 4, nullptr);
        FAIL();
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Invalid key size");
    }
    EXPECT_FALSE(rc4.Initialized());
    // 12 bits use one key byte.
    rc4.Init(key, 12, nullptr);
    // The key array has one element, so Init with 12 bits must not read a second byte. The
    // reference is keyed with that single byte.
    std::vector<uint8_t> out(8), zeros(8, 0);
    rc4.Encrypt(zeros.data(), out.data(), 8);
    EXPECT_EQ(out, NettleArcfour({0xAB}, zeros));
}

// The buffer holds zeros, so a byte that is still zero past offset 16384 shows that the call
// stopped there. Writing leaves the position at 100000, yet the transform starts at offset 0 and
// does not move it.
TEST(RC4, PartialStreamTransformsAtMost16KiBFromTheStart) {
    TDCP_rc4 rc4;
    const uint8_t key[16] = {9};
    rc4.Init(key, 128, nullptr);
    TMemoryStream m;
    std::vector<uint8_t> zeros(100000, 0);
    m.WriteBuffer(zeros.data(), static_cast<uint32_t>(zeros.size()));
    EXPECT_EQ(rc4.PartialEncryptStream(m, 100000), 16384u);
    EXPECT_EQ(m.Position(), 100000) << "position untouched";
    const uint8_t* p = m.Memory();
    EXPECT_EQ(std::vector<uint8_t>(p + 16384, p + 100000), std::vector<uint8_t>(100000 - 16384, 0));
    // The keystream must start over to undo the first pass. Decrypting 20 of the 16384 bytes is
    // enough, because each byte depends only on its place in the keystream.
    rc4.Reset();
    EXPECT_EQ(rc4.PartialDecryptStream(m, 20), 20u);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 20), std::vector<uint8_t>(20, 0));
}

// The key is the whole MD5 digest, 128 bits, so a cipher keyed from text must give the same
// keystream as one keyed with libgcrypt's digest of that text.
TEST(CipherBase, InitStrKeysFromTheDigestAndReportsFailuresAsOneMessage) {
    TDCP_rc4 fromText, fromDigest;
    fromText.InitStr("passphrase", TDCP_hashclass::Of<TDCP_md5>());
    const std::string pass = "passphrase";
    const auto digest = GcryptDigest(GCRY_MD_MD5, reinterpret_cast<const uint8_t*>(pass.data()), pass.size());
    fromDigest.Init(digest.data(), 128, nullptr);
    std::vector<uint8_t> a(32), b(32), zeros(32, 0);
    fromText.Encrypt(zeros.data(), a.data(), 32);
    fromDigest.Encrypt(zeros.data(), b.data(), 32);
    EXPECT_EQ(a, b);

    // UTF-16 text is hashed as its code units, low byte first.
    fromText.InitUnicodeStr(u"ab", TDCP_hashclass::Of<TDCP_md5>());
    // The two code units of the text become the four bytes 61 00 62 00. Both ciphers are keyed
    // again before the second comparison, so their earlier output does not matter.
    const uint8_t units[4] = {'a', 0, 'b', 0};
    const auto d2 = GcryptDigest(GCRY_MD_MD5, units, 4);
    fromDigest.Init(d2.data(), 128, nullptr);
    fromText.Encrypt(zeros.data(), a.data(), 32);
    fromDigest.Encrypt(zeros.data(), b.data(), 32);
    EXPECT_EQ(a, b);
}

// A hash whose digest is too short to hold a whole key byte: RC4 refuses the key, and InitStr
// reports that as its one failure message.
class TinyHash : public TDCP_md5 {
public:
    using TDCP_md5::TDCP_md5;
    static int32_t GetHashSize() { return 4; }
    static bool SelfTest() { return false; }
    // MD5's own Final would write 16 bytes, far more than a buffer sized for a 4-bit digest can
    // hold, so this override leaves the pointer alone.
    void Final(void*) override { Burn(); }  // a 4-bit digest fills no byte
};

// A direct Init with 4 bits raises "Invalid key size". Through InitStr the exception type stays
// the same but the text is replaced, so a caller cannot read the cause from it.
TEST(CipherBase, InitStrFailureIsReportedAsDigestAllocationFailure) {
    TDCP_rc4 rc4;
    try {
        rc4.InitStr("x", TDCP_hashclass::Of<TinyHash>());
        FAIL();
    } catch (const EDCP_cipher& e) {
        EXPECT_STREQ(e.what(), "Unable to allocate sufficient memory for hash digest");
    }
    EXPECT_FALSE(rc4.Initialized());
}

TEST(CipherBase, StringOperationsUseBase64AndContinueFromTheCurrentState) {
    TDCP_rc4 rc4;
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    rc4.Init(key, 40, nullptr);
    const std::string text = "attack at dawn";
    const std::string b64 = rc4.EncryptString(text);
    const auto expect = NettleArcfour({1, 2, 3, 4, 5}, std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(b64, EncodeBase64Text(std::string(expect.begin(), expect.end())));
    // String calls advance the permutation just as Encrypt does, so each decryption here needs a
    // Reset to return to the state its encryption began from.
    rc4.Reset();
    EXPECT_EQ(rc4.DecryptString(b64), text);
    rc4.Reset();
    // The accented letter lies outside ASCII, so the round trip also covers a code unit above 7F.
    const std::u16string wide = u"h\u00e9llo";
    const std::u16string wideB64 = rc4.EncryptUnicodeString(wide);
    rc4.Reset();
    EXPECT_EQ(rc4.DecryptUnicodeString(wideB64), wide);
}

// Records with a "bytes" field are checked in both directions. The others are only decoded, and
// compared as hex because the result may hold unprintable bytes.
TEST(Base64, PublishedEncodingsAndGroupWiseDecoding) {
    for (const VectorCase& c : LoadVectors("base64.vec", {"bytes", "text", "decoded"})) {
        if (c.Has("bytes")) {
            const auto bytes = FromHex(c.Get("bytes"));
            const std::string raw(bytes.begin(), bytes.end());
            EXPECT_EQ(EncodeBase64Text(raw), c.Get("text")) << c.Where();
            EXPECT_EQ(DecodeBase64Text(c.Get("text")), raw) << c.Where();
        } else {
            const std::string d = DecodeBase64Text(c.Get("text"));
            EXPECT_EQ(ToHex(d.data(), d.size()), c.Get("decoded")) << c.Where();
        }
    }
    uint8_t out[8];
    const char four[] = "Zm9v";
    EXPECT_EQ(DecodeBase64Bytes(four, out, 3), 0u) << "fewer than 4 characters give nothing";
}

// The bytes 61 00 62 00 encode as YQBi for the first three and AA== for the last. Decoding YQBi
// alone gives 61 00 62: the first two form one unit and the 62 is dropped.
TEST(Base64, WideTextEncodesCodeUnitsLowByteFirst) {
    const std::u16string text = u"ab";
    EXPECT_EQ(EncodeBase64WideText(text), u"YQBiAA==");
    EXPECT_EQ(DecodeBase64WideText(u"YQBiAA=="), text);
    EXPECT_EQ(DecodeBase64WideText(u"YQBi"), u"a") << "an odd byte count keeps whole units only";
}

}  // namespace
