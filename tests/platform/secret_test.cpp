// SPDX-License-Identifier: GPL-3.0-or-later
// The secret buffer: content kept through every change of size, nothing left behind in its
// storage, pages locked and kept out of core dumps, the process not dumpable once it holds one.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/Secret.h"

namespace {

// The line of /proc/self/smaps' "VmFlags" for the mapping that holds Address.
std::string VmFlagsOf(const void* Address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto target = reinterpret_cast<uintptr_t>(Address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= target && target < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

std::string Text(const TSecretBytes& s) { return std::string(s.view()); }

TEST(SecretBytes, KeepsContentThroughEveryChangeOfSize) {
    TSecretBytes s("abc", 3);
    EXPECT_EQ(Text(s), "abc");
    s.append("def", 3);
    EXPECT_EQ(Text(s), "abcdef");
    s.resize(2);
    EXPECT_EQ(Text(s), "ab");
    // Growing again within the same pages must not bring the wiped tail back.
    s.resize(6);
    EXPECT_EQ(Text(s), std::string("ab\0\0\0\0", 6));
    // Growing past a page moves the content to new storage.
    s.resize(3 * 4096 + 5);
    EXPECT_EQ(std::memcmp(s.data(), "ab", 2), 0);
    for (size_t i = 2; i < s.size(); ++i)
        ASSERT_EQ(s[i], 0) << i;
    s.assign("xyz", 3);
    EXPECT_EQ(Text(s), "xyz");
    s.assign(nullptr, 0);
    EXPECT_TRUE(s.empty());
}

TEST(SecretBytes, AppendsFromItselfAcrossAMove) {
    // A buffer that fills its page and appends its own bytes: the source moves with the storage.
    std::string page(4096, 'k');
    TSecretBytes s(page.data(), page.size());
    const uint8_t* before = s.data();
    s.append(s.data() + 10, 100);
    EXPECT_NE(s.data(), before);
    EXPECT_EQ(Text(s), page + std::string(100, 'k'));
}

TEST(SecretBytes, MovesWithoutCopyingAndClearsTheSource) {
    TSecretBytes a("secret", 6);
    const uint8_t* storage = a.data();
    TSecretBytes b(std::move(a));
    EXPECT_EQ(b.data(), storage);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    TSecretBytes c("other", 5);
    c = std::move(b);
    EXPECT_EQ(Text(c), "secret");
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(TSecretBytes("ab", 2) == TSecretBytes("ab", 2));
    EXPECT_FALSE(TSecretBytes("ab", 2) == TSecretBytes("ac", 2));
    EXPECT_FALSE(TSecretBytes("ab", 2) == TSecretBytes("abc", 3));
}

TEST(SecretBytes, StorageIsLockedOutOfCoreDumpsAndReleasedWhenCleared) {
    TSecretBytes s(32);
    std::memset(s.data(), 0x5A, s.size());
    const std::string flags = VmFlagsOf(s.data());
    ASSERT_FALSE(flags.empty()) << "no mapping holds the secret";
    EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;  // MADV_DONTDUMP
// The sanitizers' own mlock does nothing and reports success.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (s.locked())
        EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;
    else
        EXPECT_EQ(flags.find(" lo"), std::string::npos) << flags;
#endif
    // Its pages are for it alone: once cleared they are no longer mapped at all.
    const uint8_t* storage = s.data();
    s.clear();
    EXPECT_TRUE(VmFlagsOf(storage).empty());
}

TEST(SecretBytes, ProcessIsNotDumpableOnceItHoldsOne) {
    TSecretBytes s("x", 1);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

// The passphrase text: one copy in secret pages; a move hands those pages on, and whatever
// held the text (the moved-from object, a destroyed one, an old content) is no longer mapped.
TEST(SecretText, KeepsOneCopyAndLeavesNoneBehind) {
    const std::u16string typed = u"pass \u017c\u00f3\u0142w \U0001F511";
    TSecretText a(typed);
    EXPECT_EQ(a.view(), typed);
    EXPECT_EQ(a.size(), typed.size());
    const void* first = a.storage();
    EXPECT_NE(VmFlagsOf(first).find(" dd"), std::string::npos);

    TSecretText b(std::move(a));
    EXPECT_EQ(b.storage(), first);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.view().empty());
    EXPECT_EQ(b.view(), typed);

    TSecretText copy = b.Clone();
    EXPECT_NE(copy.storage(), b.storage());
    EXPECT_TRUE(copy == b);
    const void* second = copy.storage();
    {
        TSecretText gone = std::move(copy);
        EXPECT_EQ(gone.view(), typed);
    }
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(VmFlagsOf(second).empty()) << "a destroyed text left its pages mapped";

    // Assigning over a moved-into object releases what it held before.
    TSecretText c(u"other");
    const void* third = c.storage();
    c = std::move(b);
    EXPECT_EQ(c.view(), typed);
    EXPECT_TRUE(VmFlagsOf(third).empty());
    c = std::u16string_view(u"short");
    EXPECT_EQ(c.view(), u"short");
    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(VmFlagsOf(first).empty());
}

}  // namespace
