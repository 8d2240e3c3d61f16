// SPDX-License-Identifier: GPL-3.0-or-later
// The ICE family's S-boxes, built on first use: concurrent first constructions from several
// threads share one correct table.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypto/blockciphers/ice.h"
#include "tests/support/vectors.h"

namespace {

TEST(IceSBoxes, ConcurrentFirstConstructionsShareOneCorrectTable) {
    // Under ctest every test runs in its own process, so these are the process's first ICE-family
    // constructions; a thread-sanitizer build reports any unsynchronised table construction.
    const std::vector<uint8_t> key64 = FromHex("DEADBEEF01234567");
    const std::vector<uint8_t> key128 = FromHex("00112233445566778899AABBCCDDEEFF");
    const std::vector<uint8_t> pt = FromHex("FEDCBA9876543210");
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            std::unique_ptr<TDCP_customice> ice;
            if (t % 3 == 0)
                ice = std::make_unique<TDCP_ice>();
            else if (t % 3 == 1)
                ice = std::make_unique<TDCP_thinice>();
            else
                ice = std::make_unique<TDCP_ice2>();
            const std::vector<uint8_t>& key = t % 3 == 2 ? key128 : key64;
            ice->Init(key.data(), static_cast<uint32_t>(key.size() * 8), nullptr);
            uint8_t out[8];
            ice->EncryptECB(pt.data(), out);
            results[t] = ToHex(out, 8);
        });
    }
    for (auto& th : threads)
        th.join();
    const char* expected[3] = {"7D6EF1EF30D47A96", "DE240D83A00A9CC0", "F94840D86972F21C"};
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[t], expected[t % 3]) << "thread " << t;
}

}  // namespace
