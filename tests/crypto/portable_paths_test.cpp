// SPDX-License-Identifier: GPL-3.0-or-later
// A block cipher with rounds written for one kind of processor (hand-scheduled x86-64 rounds,
// vector lanes) takes them when its key is set, unless LOCKVANE_CPU=portable says otherwise;
// both choices must give the same bytes. Every block cipher in the list of algorithms is keyed
// once each way at every key length the file job derives, and the portable instance's modes
// (over many blocks, in place and not) are checked against the other instance's single blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "crypto/registry.h"
#include "platform/CpuFeatures.h"
#include "tests/support/reference.h"
#include "tests/support/scoped_env.h"

namespace {

// LOCKVANE_CPU=portable while the object lives, the earlier setting afterwards.
class PortableCpu : public ScopedCpuSetting {
public:
    PortableCpu() : ScopedCpuSetting("portable") {}
};

class PortablePaths : public ::testing::TestWithParam<TDCP_cipherclass> {};

TEST_P(PortablePaths, AgreeWithTheProcessorsOwnPathsInEveryMode) {
    const TDCP_cipherclass& cls = GetParam();
    std::mt19937 rng(static_cast<uint32_t>(cls.GetId()));
    std::set<uint32_t> sizes;
    for (int hashBits : {128, 160, 192, 256, 384, 512})
        sizes.insert(static_cast<uint32_t>(std::min(hashBits, cls.GetMaxKeySize())));
    for (uint32_t bits : sizes) {
        SCOPED_TRACE("key bits " + std::to_string(bits));
        const std::vector<uint8_t> key = RandomVector(rng, bits / 8);
        std::unique_ptr<TDCP_cipher> processorOwner(cls.Create()), portableOwner(cls.Create());
        auto& processor = dynamic_cast<TDCP_blockcipher&>(*processorOwner);
        auto& portable = dynamic_cast<TDCP_blockcipher&>(*portableOwner);
        processor.Init(key.data(), bits, nullptr);
        {
            PortableCpu scope;
            portable.Init(key.data(), bits, nullptr);
        }
        auto ref = MakeRefBlock(
            static_cast<size_t>(cls.GetBlockSize() / 8),
            [&processor](const uint8_t* in, uint8_t* out) { processor.EncryptECB(in, out); },
            [&processor](const uint8_t* in, uint8_t* out) { processor.DecryptECB(in, out); });
        ExpectModesMatchReference(portable, *ref, rng);
    }
}

std::string Name(const ::testing::TestParamInfo<TDCP_cipherclass>& info) {
    std::string n = "C";
    for (char ch : info.param.GetAlgorithm())
        if (std::isalnum(static_cast<unsigned char>(ch)))
            n += ch;
    return n;
}

INSTANTIATE_TEST_SUITE_P(Registry, PortablePaths, ::testing::ValuesIn(BlockCipherClasses()), Name);

}  // namespace
