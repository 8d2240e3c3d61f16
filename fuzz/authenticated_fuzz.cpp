// SPDX-License-Identifier: GPL-3.0-or-later
// The authenticated format's reader on arbitrary bytes. The first input byte chooses how the rest
// is used: as a whole file (header checks, then segments, from a file of known size or a stream
// of unknown size), or as the plaintext and the damage of a file made here with a valid header
// for a fixed passphrase and Argon2 settings cheap enough to run every time. An intact file must
// decrypt to its plaintext; a damaged one must be refused with the reader's own exception, and
// nothing the reader releases may differ from the plaintext it came from.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "job/AuthenticatedFormat.h"

namespace {

const uint8_t kPassphrase[] = "fuzz";

TKeyBytes Passphrase() { return TKeyBytes(kPassphrase, sizeof kPassphrase - 1); }

// Reads a file through the format's reader into memory; returns whether it was accepted.
bool Read(const std::vector<uint8_t>& file, bool sizeKnown, std::vector<uint8_t>& plain) {
    TMemoryStream in;
    if (!file.empty())
        in.WriteBuffer(file.data(), static_cast<uint32_t>(file.size()));
    in.SetPosition(0);
    uint8_t head[8];
    const size_t headSize = in.Read(head, sizeof head);
    TMemoryStream out;
    auth::TStreamHooks hooks;
    hooks.OpenOutput = [&]() -> TStream& { return out; };
    try {
        if (!auth::HasMagic(head, headSize))
            return false;
        auth::Decrypt(in, head, headSize, sizeKnown ? static_cast<int64_t>(file.size()) : -1, Passphrase(), 64,
                      nullptr, hooks);
    } catch (const auth::EAuthFile&) {
        plain.assign(out.Memory(), out.Memory() + out.Size());
        return false;
    }
    plain.assign(out.Memory(), out.Memory() + out.Size());
    return true;
}

// A valid file for the plaintext, its header chosen by the provider.
std::vector<uint8_t> Make(FuzzedDataProvider& fdp, const std::vector<uint8_t>& plain) {
    auth::THeader h;
    h.CipherId = fdp.ConsumeIntegralInRange<uint8_t>(1, 3);
    h.HashId = fdp.ConsumeIntegralInRange<uint8_t>(1, 2);
    h.Argon2 = {8, 1, 1};
    for (uint8_t& b : h.ArgonSalt)
        b = fdp.ConsumeIntegral<uint8_t>();
    for (uint8_t& b : h.NoncePrefix)
        b = fdp.ConsumeIntegral<uint8_t>();
    std::vector<uint8_t> file(auth::kHeaderSize);
    h.Store(file.data());
    const TKeyBytes pass = Passphrase();
    const TKeyBytes ikm = DeriveArgon2id(pass.Data(), pass.Size(), h.ArgonSalt, 16, h.Argon2);
    const TDCP_hashclass& hash = *auth::HashForId(h.HashId);
    auth::ComputeKeyCheck(hash, ikm, file.data(), h.KeyCheck);
    h.Store(file.data());
    const auth::TFileKeys keys = auth::DeriveFileKeys(hash, ikm, h.StreamSalt, file.data());
    auth::TSegmentEngine engine(*auth::CipherForId(h.CipherId), keys.Enc.Data(), 32, hash, keys.Mac.Data(), 32,
                                h.NoncePrefix);
    size_t at = 0;
    uint32_t index = 0;
    do {
        const size_t n = std::min(plain.size() - at, auth::kSegmentPlain);
        const bool last = at + n == plain.size();
        const size_t base = file.size();
        file.resize(base + n + auth::kTagSize);
        engine.Seal(index++, last, plain.data() + at, n, file.data() + base, file.data() + base + n);
        at += n;
    } while (at < plain.size());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const uint8_t mode = fdp.ConsumeIntegral<uint8_t>();
    if (mode < 128) {
        // Raw bytes: whatever they are, the reader refuses them or accepts them without crashing,
        // and reads a stream the way it reads a file.
        const std::vector<uint8_t> file = fdp.ConsumeRemainingBytes<uint8_t>();
        std::vector<uint8_t> a, b;
        const bool okFile = Read(file, true, a);
        const bool okStream = Read(file, false, b);
        if (okFile != okStream || a != b)
            std::abort();
        return 0;
    }
    // A real file, then damage: a flipped byte, a cut, appended bytes, or nothing.
    // Mostly one short segment (the ciphers run slowly under the sanitizers); sometimes two or
    // three, around the boundaries.
    const bool several = fdp.ConsumeIntegral<uint8_t>() < 16;
    const size_t plainSize = several ? fdp.ConsumeIntegralInRange<size_t>(auth::kSegmentPlain - 40, 2 * auth::kSegmentPlain + 40)
                                     : fdp.ConsumeIntegralInRange<size_t>(0, 400);
    std::vector<uint8_t> plain(plainSize);
    const std::vector<uint8_t> seed = fdp.ConsumeBytes<uint8_t>(64);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>((seed.empty() ? 0 : seed[i % seed.size()]) + i * 131);
    std::vector<uint8_t> file = Make(fdp, plain);
    const std::vector<uint8_t> original = file;
    switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            file[fdp.ConsumeIntegralInRange<size_t>(0, file.size() - 1)] ^=
                static_cast<uint8_t>(fdp.ConsumeIntegralInRange<int>(1, 255));
            break;
        case 1:
            file.resize(fdp.ConsumeIntegralInRange<size_t>(0, file.size() - 1));
            break;
        case 2: {
            const std::vector<uint8_t> extra = fdp.ConsumeBytes<uint8_t>(1 + fdp.ConsumeIntegral<uint8_t>());
            file.insert(file.end(), extra.begin(), extra.end());
            if (extra.empty())
                file.push_back(0);
            break;
        }
        default:
            break;
    }
    std::vector<uint8_t> out;
    const bool ok = Read(file, fdp.ConsumeBool(), out);
    if (ok != (file == original))
        std::abort();
    if (ok && out != plain)
        std::abort();
    // Released bytes are always a prefix of the plaintext, whole segments only.
    if (out.size() > plain.size() || (!out.empty() && std::memcmp(out.data(), plain.data(), out.size()) != 0))
        std::abort();
    return 0;
}
