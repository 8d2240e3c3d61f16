// SPDX-License-Identifier: GPL-3.0-or-later
// The cipher base's text entry points: a key made from the digest of a text, and text encrypted
// to and decrypted from Base64 continuing from the current state.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include "crypto/cipher/base64.h"
#include "crypto/cipher/rc4.h"
#include "crypto/hashes/md5.h"
#include "tests/support/reference.h"

namespace {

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
    void Final(void*) override { Burn(); }  // a 4-bit digest fills no byte
};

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
    rc4.Reset();
    EXPECT_EQ(rc4.DecryptString(b64), text);
    rc4.Reset();
    const std::u16string wide = u"h\u00e9llo";
    const std::u16string wideB64 = rc4.EncryptUnicodeString(wide);
    rc4.Reset();
    EXPECT_EQ(rc4.DecryptUnicodeString(wideB64), wide);
}

}  // namespace
