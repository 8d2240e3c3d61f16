// SPDX-License-Identifier: GPL-3.0-or-later
// The description the user reads, and judging from several threads at once (libmagic's handle
// is shared).
#include <gtest/gtest.h>

#include <thread>

#include "tests/verdict/fixture_files.h"

namespace {

const char* const kFiles[] = {"document.pdf",        "image.png",   "text.gz",    "english.txt",
                              "english-utf16le.txt", "records.bin", "archive.7z", "russian-cp1251.txt"};

TEST(Describe, WithoutLibmagicTheDescriptionIsTheTypeName) {
    for (const char* file : kFiles) {
        const TVerdict v = Judge(ReadHead(FixturePath(file)), false);
        EXPECT_EQ(v.Description, v.TypeName) << file;
    }
}

TEST(Describe, ConcurrentCallsGiveTheSameVerdictsAsOneAfterAnother) {
    std::vector<std::vector<uint8_t>> heads;
    std::vector<TVerdict> expected;
    for (const char* file : kFiles) {
        heads.push_back(ReadHead(FixturePath(file)));
        expected.push_back(Judge(heads.back(), true));
    }
    std::vector<int> mismatches(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (size_t i = 0; i < heads.size(); ++i) {
                    const TVerdict v = Judge(heads[(i + t) % heads.size()], true);
                    const TVerdict& e = expected[(i + t) % heads.size()];
                    mismatches[t] += v.Description != e.Description || v.Kind != e.Kind || v.Score != e.Score;
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

}  // namespace
