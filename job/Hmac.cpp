// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/Hmac.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/SecureWipe.h"

size_t HmacBlockSize(const TDCP_hashclass& Hash) { return Hash.GetHashSize() <= 256 ? 64 : 128; }

THmac::THmac(const TDCP_hashclass& Hash, const void* Key, size_t KeySize)
    : fHash(Hash.Create()),
      fDigestSize(static_cast<size_t>(Hash.GetHashSize() / 8)),
      fBlockSize(HmacBlockSize(Hash)),
      fInnerPad(fBlockSize),
      fOuterPad(fBlockSize) {
    // A key longer than a block is replaced by its digest.
    TKeyBytes key(fBlockSize);
    if (KeySize > fBlockSize) {
        fHash->Init();
        fHash->Update(Key, static_cast<uint32_t>(KeySize));
        fHash->Final(key.Data());
    } else if (KeySize != 0) {
        std::memcpy(key.Data(), Key, KeySize);
    }
    for (size_t i = 0; i < fBlockSize; ++i) {
        fInnerPad.Data()[i] = key.Data()[i] ^ 0x36;
        fOuterPad.Data()[i] = key.Data()[i] ^ 0x5c;
    }
    Start();
}

THmac::~THmac() { fHash->Burn(); }

void THmac::Start() {
    fHash->Init();
    fHash->Update(fInnerPad.Data(), static_cast<uint32_t>(fBlockSize));
}

void THmac::Update(const void* Data, size_t Size) {
    const uint8_t* p = static_cast<const uint8_t*>(Data);
    while (Size != 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(Size, 1u << 30));
        fHash->Update(p, n);
        p += n;
        Size -= n;
    }
}

void THmac::Finish(uint8_t* Tag) {
    uint8_t inner[64];
    fHash->Final(inner);
    fHash->Init();
    fHash->Update(fOuterPad.Data(), static_cast<uint32_t>(fBlockSize));
    fHash->Update(inner, static_cast<uint32_t>(fDigestSize));
    fHash->Final(Tag);
    SecureZero(inner, sizeof inner);
}

TKeyBytes Hkdf(const TDCP_hashclass& Hash, const void* Ikm, size_t IkmSize, const void* Salt, size_t SaltSize,
               const void* Info, size_t InfoSize, size_t Length) {
    const size_t hashLen = static_cast<size_t>(Hash.GetHashSize() / 8);
    if (Length > 255 * hashLen)
        throw std::invalid_argument("HKDF output too long");
    TKeyBytes zeros(hashLen);
    TKeyBytes prk(hashLen);
    {
        THmac extract(Hash, SaltSize ? Salt : zeros.Data(), SaltSize ? SaltSize : hashLen);
        extract.Update(Ikm, IkmSize);
        extract.Finish(prk.Data());
    }
    TKeyBytes okm(Length);
    TKeyBytes block(hashLen);
    THmac expand(Hash, prk.Data(), hashLen);
    size_t done = 0;
    for (uint8_t counter = 1; done < Length; ++counter) {
        expand.Start();
        if (counter > 1)
            expand.Update(block.Data(), hashLen);
        expand.Update(Info, InfoSize);
        expand.Update(&counter, 1);
        expand.Finish(block.Data());
        const size_t n = std::min(hashLen, Length - done);
        std::memcpy(okm.Data() + done, block.Data(), n);
        done += n;
    }
    return okm;
}
