// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/lockvane-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so base holds the real path only after this
    // call.
    if (!mkdtemp(base.data()))
        throw std::runtime_error("mkdtemp failed");
    fPath = base;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back any permission a test took away, so everything can be removed.
    for (auto& e : std::filesystem::recursive_directory_iterator(fPath, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(fPath, ec);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    struct stat st{};
    // lstat doesn't follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    // The same seed gives the same bytes, and a shorter result is a prefix of a longer one.
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(gen());
    return out;
}
