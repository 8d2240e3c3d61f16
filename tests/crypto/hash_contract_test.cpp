// SPDX-License-Identifier: GPL-3.0-or-later
// What every hash in the list of algorithms promises, whatever its algorithm: identity that
// ignores writes, "Hash not initialized" outside Init ... Final, Init discarding a message in
// progress, the text and stream helpers, an exact-size digest, and its own SelfTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/registry.h"
#include "platform/Streams.h"
#include "tests/support/reference.h"
#include "tests/support/vectors.h"

// Test names and failure messages show the algorithm rather than the bytes of the class value.
static void PrintTo(const TDCP_hashclass& c, std::ostream* os) {
    *os << c.GetAlgorithm();
}

namespace {

class HashContract : public ::testing::TestWithParam<TDCP_hashclass> {
protected:
    std::unique_ptr<TDCP_hash> Make() { return std::unique_ptr<TDCP_hash>(GetParam().Create()); }
    size_t DigestBytes() const { return static_cast<size_t>(GetParam().GetHashSize() / 8); }

    std::vector<uint8_t> DigestOf(const std::vector<uint8_t>& msg) {
        auto h = Make();
        std::vector<uint8_t> d(DigestBytes());
        h->Init();
        h->Update(msg.data(), static_cast<uint32_t>(msg.size()));
        h->Final(d.data());
        return d;
    }
    std::vector<uint8_t> Finish(TDCP_hash& h) {
        std::vector<uint8_t> d(DigestBytes());
        h.Final(d.data());
        return d;
    }
};

TEST_P(HashContract, InstanceReportsItsClassIdentityAndIgnoresWrites) {
    auto h = Make();
    EXPECT_EQ(h->Id(), GetParam().GetId());
    EXPECT_EQ(h->Algorithm(), GetParam().GetAlgorithm());
    EXPECT_EQ(h->HashSize(), GetParam().GetHashSize());
    EXPECT_GT(h->HashSize(), 0);
    EXPECT_EQ(h->HashSize() % 8, 0);
    h->SetId(14);
    h->SetAlgorithm("Haval (256bit, 5 passes)");
    h->SetHashSize(1);
    EXPECT_EQ(h->Id(), GetParam().GetId());
    EXPECT_EQ(h->Algorithm(), GetParam().GetAlgorithm());
    EXPECT_EQ(h->HashSize(), GetParam().GetHashSize());
    EXPECT_FALSE(h->Initialized());
}

TEST_P(HashContract, SelfTestPasses) {
    EXPECT_TRUE(GetParam().SelfTest());
}

// Every way of adding data or finishing raises, the object stays uninitialised and no digest
// byte is written.
void ExpectNotInitialized(TDCP_hash& h, size_t digestBytes) {
    const uint8_t byte = 0x61;
    std::vector<uint8_t> digest(digestBytes + 8, 0xEE);
    try {
        h.Update(&byte, 1);
        ADD_FAILURE() << "Update did not raise";
    } catch (const EDCP_hash& e) {
        EXPECT_STREQ(e.what(), "Hash not initialized");
    }
    try {
        h.Final(digest.data());
        ADD_FAILURE() << "Final did not raise";
    } catch (const EDCP_hash& e) {
        EXPECT_STREQ(e.what(), "Hash not initialized");
    }
    EXPECT_THROW(h.Update(&byte, 0), EDCP_hash);
    EXPECT_THROW(h.UpdateStr(""), EDCP_hash);
    EXPECT_THROW(h.UpdateUnicodeStr(u"a"), EDCP_hash);
    EXPECT_EQ(digest, std::vector<uint8_t>(digestBytes + 8, 0xEE));
    EXPECT_FALSE(h.Initialized());
}

TEST_P(HashContract, RefusesToWorkBeforeInitAndAfterFinalOrBurn) {
    auto h = Make();
    ExpectNotInitialized(*h, DigestBytes());
    h->Init();
    EXPECT_TRUE(h->Initialized());
    h->UpdateStr("abc");
    Finish(*h);
    ExpectNotInitialized(*h, DigestBytes());
    h->Init();
    h->UpdateStr("abc");
    h->Burn();
    ExpectNotInitialized(*h, DigestBytes());
}

TEST_P(HashContract, UpdateStreamRaisesOnlyAfterItsFirstRead) {
    auto h = Make();
    TMemoryStream s;
    std::vector<uint8_t> data(20000, 0x5A);
    s.Write(data.data(), static_cast<uint32_t>(data.size()));
    s.SetPosition(0);
    EXPECT_NO_THROW(h->UpdateStream(s, 0));
    EXPECT_EQ(s.Position(), 0);
    EXPECT_THROW(h->UpdateStream(s, 20000), EDCP_hash);
    EXPECT_EQ(s.Position(), 8192);
}

TEST_P(HashContract, FinalWritesExactlyTheDigestAndAnInstanceIsReusable) {
    std::mt19937 rng(3);
    const std::vector<uint8_t> msg = RandomVector(rng, 200);
    const std::vector<uint8_t> expected = DigestOf(msg);
    auto h = Make();
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> out(DigestBytes() + 16, 0xEE);
        h->Init();
        h->Update(msg.data(), static_cast<uint32_t>(msg.size()));
        h->Final(out.data());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + DigestBytes()), expected);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + DigestBytes(), out.end()), std::vector<uint8_t>(16, 0xEE));
    }
}

TEST_P(HashContract, InitInTheMiddleOfAMessageDiscardsIt) {
    std::mt19937 rng(11);
    const std::vector<uint8_t> junk = RandomVector(rng, 300);
    const std::vector<uint8_t> msg = RandomVector(rng, 77);
    auto h = Make();
    // Partly filled block and several compressed ones: both must be forgotten.
    for (size_t junkLen : {size_t{5}, junk.size()}) {
        h->Init();
        h->Update(junk.data(), static_cast<uint32_t>(junkLen));
        h->Init();
        h->Update(msg.data(), static_cast<uint32_t>(msg.size()));
        EXPECT_EQ(ToHex(Finish(*h)), ToHex(DigestOf(msg))) << junkLen;
    }
}

TEST_P(HashContract, TextHelpersPassTheirBytes) {
    auto h = Make();
    h->Init();
    h->UpdateUnicodeStr(u"ab");
    EXPECT_EQ(ToHex(Finish(*h)), ToHex(DigestOf({0x61, 0x00, 0x62, 0x00})));
    h->Init();
    h->UpdateStr("");
    h->UpdateStr("pass");
    h->UpdateStr("");
    h->UpdateStr("\xE9t\xE9");
    EXPECT_EQ(ToHex(Finish(*h)), ToHex(DigestOf({'p', 'a', 's', 's', 0xE9, 't', 0xE9})));
    h->Init();
    h->UpdateStr("");
    EXPECT_EQ(ToHex(Finish(*h)), ToHex(DigestOf({})));
}

// A stream that returns at most `limit` bytes per read, as a pipe or a slow device may.
class TrickleStream : public TMemoryStream {
public:
    explicit TrickleStream(uint32_t limit) : fLimit(limit) {}
    uint32_t Read(void* Buffer, uint32_t Count) override {
        ++reads;
        return TMemoryStream::Read(Buffer, std::min(Count, fLimit));
    }
    int reads = 0;

private:
    uint32_t fLimit;
};

TEST_P(HashContract, UpdateStreamHashesWhatEachReadReturns) {
    std::mt19937 rng(8192);
    const std::vector<uint8_t> data = RandomVector(rng, 30000);
    struct Case {
        uint32_t limit;    // most bytes one read returns
        size_t available;  // bytes in the stream
        uint32_t size;     // Size passed to UpdateStream
        size_t hashed;     // bytes that end up hashed
        int reads;
    };
    const Case cases[] = {
        {1u << 30, 30000, 16384 + 5, 16384 + 5, 3},  // two full reads and a remainder
        {1u << 30, 30000, 8192, 8192, 1},            // no remainder read
        {1u << 30, 10000, 20000, 10000, 3},          // stream ends early; the last read returns 0
        {1000, 30000, 20000, 3000, 3},               // every read short: no read is repeated
        {1u << 30, 30000, 100, 100, 1},              // remainder only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " available " << c.available << " size " << c.size);
        TrickleStream s(c.limit);
        s.Write(data.data(), static_cast<uint32_t>(c.available));
        s.SetPosition(0);
        auto h = Make();
        h->Init();
        h->UpdateStream(s, c.size);
        EXPECT_EQ(s.reads, c.reads);
        EXPECT_EQ(s.Position(), static_cast<int64_t>(c.hashed));
        EXPECT_EQ(ToHex(Finish(*h)), ToHex(DigestOf(std::vector<uint8_t>(data.begin(), data.begin() + c.hashed))));
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, HashContract, ::testing::ValuesIn(HashClasses()), [](const auto& info) {
    std::string n;
    for (char ch : info.param.GetAlgorithm())
        if (std::isalnum(static_cast<unsigned char>(ch)))
            n += ch;
    return n;
});

}  // namespace
