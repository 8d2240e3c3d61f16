// SPDX-License-Identifier: GPL-3.0-or-later
// Signatures of executables and other compiled code.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "verdict/SignatureKit.h"

namespace verdict {

namespace {

using namespace std::literals;

TSignatureMatch Elf(const THead& h) {
    // Class 32/64 bits, little/big endian, version 1.
    if (!h.Is(0, "\x7F\x45LF"sv) || !h.Has(0, 7))
        return {};
    if (h[4] < 1 || h[4] > 2 || h[5] < 1 || h[5] > 2 || h[6] != 1)
        return {};
    return {32 + 2 * OneOf(2) + 8, "ELF executable or library"};
}

TSignatureMatch WindowsExecutable(const THead& h) {
    // The DOS header points to a "PE\0\0" header for a known machine.
    if (!h.Is(0, "MZ"sv) || !h.Has(0, 0x40))
        return {};
    const uint32_t pe = h.Le32(0x3C);
    if (!h.Is(pe, "PE\0\0"sv) || !h.Has(pe, 6))
        return {};
    static constexpr uint16_t kMachines[] = {0x014C, 0x8664, 0xAA64, 0x01C0, 0x01C4, 0x0200};
    if (std::find(std::begin(kMachines), std::end(kMachines), h.Le16(pe + 4)) == std::end(kMachines))
        return {};
    return {16 + 32 + OneOf(std::size(kMachines), 16), "Windows executable or library (PE)"};
}

TSignatureMatch MachO(const THead& h) {
    if (h.Is(0, "\xCA\xFE\xBA\xBE"sv) && h.Has(0, 8)) {
        // Java class files and universal binaries share the magic: a class file continues with
        // a version (major 45 to 70), a universal binary with a small architecture count.
        const uint32_t next = h.Be32(4);
        if ((next & 0xFFFF) >= 45 && (next & 0xFFFF) <= 70)
            return {32 + OneOf(26, 16), "Java class file"};
        if (next >= 1 && next <= 20)
            return {32 + OneOf(20, 32), "Mach-O universal binary"};
        return {};
    }
    const bool big = h.Is(0, "\xFE\xED\xFA\xCE"sv) || h.Is(0, "\xFE\xED\xFA\xCF"sv);
    const bool little = h.Is(0, "\xCE\xFA\xED\xFE"sv) || h.Is(0, "\xCF\xFA\xED\xFE"sv);
    if ((!big && !little) || !h.Has(0, 8))
        return {};
    static constexpr uint32_t kCpus[] = {7, 0x01000007, 12, 0x0100000C, 18, 0x01000012};
    const uint32_t cpu = big ? h.Be32(4) : h.Le32(4);
    if (std::find(std::begin(kCpus), std::end(kCpus), cpu) == std::end(kCpus))
        return {};
    return {30 + OneOf(std::size(kCpus), 32), "Mach-O executable"};
}

TSignatureMatch WebAssembly(const THead& h) {
    return h.Is(0, "\0asm\x01\0\0\0"sv) ? TSignatureMatch{64, "WebAssembly module"} : TSignatureMatch{};
}

TSignatureMatch Dex(const THead& h) {
    if (!h.Is(0, "dex\n0"sv) || !h.Has(0, 8) || h[5] < '3' || h[5] > '4' || h[6] < '0' || h[6] > '9' || h[7] != 0)
        return {};
    return {40 + OneOf(2) + OneOf(10) + 8, "Dalvik executable"};
}

TSignatureMatch PythonBytecode(const THead& h) {
    // Python 3.7 and later: a version magic from 3390 on, CR LF, then a flags word of 0, 1 or 3.
    if (!h.Has(0, 8) || !h.Is(2, "\r\n"sv) || h.Le16(0) < 3390 || h.Le16(0) >= 4000)
        return {};
    const uint32_t flags = h.Le32(4);
    if (flags != 0 && flags != 1 && flags != 3)
        return {};
    return {16 + OneOf(610, 16) + OneOf(3, 32), "Python bytecode"};
}

}  // namespace

std::span<const TSignatureTest> ProgramSignatures() {
    static constexpr TSignatureTest kTests[] = {Elf, WindowsExecutable, MachO, WebAssembly, Dex, PythonBytecode};
    return kTests;
}

}  // namespace verdict
