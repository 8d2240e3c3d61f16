// SPDX-License-Identifier: GPL-3.0-or-later
// The buffered block pattern every hash follows: a bit counter, a block buffer filled by
// Update and compressed whenever it is full, padding in Final, and a wipe of all of it in Burn.
// A hash supplies its initial value, its compression function and its trailer and digest order.
#pragma once

#include <cstdint>
#include <cstring>

#include "crypto/hashes/hash.h"
#include "crypto/implementation.h"
#include "platform/ByteOrder.h"
#include "platform/CpuFeatures.h"
#include "platform/SecureWipe.h"

template <uint32_t BlockBytes, typename Word, uint32_t StateWords>
class TDCP_blockhash : public TDCP_hash {
public:
    explicit TDCP_blockhash(TComponent* AOwner = nullptr) : TDCP_hash(AOwner) { WipeState(); }
    ~TDCP_blockhash() override { WipeState(); }

    void Burn() override {
        WipeState();
        fInitialized = false;
    }

    void Update(const void* Buffer, uint32_t Size) override {
        if (!fInitialized)
            throw EDCP_hash("Hash not initialized");
        // The bit count is kept as 128 bits (LenHi:LenLo); hashes with a 64-bit counter use
        // LenLo alone, which wraps as theirs does.
        const uint64_t bits = static_cast<uint64_t>(Size) * 8;
        LenLo += bits;
        if (LenLo < bits)
            ++LenHi;
        const uint8_t* p = static_cast<const uint8_t*>(Buffer);
        uint32_t left = Size;
        if (Index > 0) {
            uint32_t room = BlockBytes - Index;
            if (left < room) {
                std::memcpy(HashBuffer + Index, p, left);
                Index += left;
                return;
            }
            std::memcpy(HashBuffer + Index, p, room);
            Compress(HashBuffer);
            Index = 0;
            p += room;
            left -= room;
        }
        // Whole blocks are compressed straight from the caller's buffer, all in one call.
        if (left >= BlockBytes) {
            const uint32_t blocks = left / BlockBytes;
            CompressBlocks(p, blocks);
            p += static_cast<size_t>(blocks) * BlockBytes;
            left -= blocks * BlockBytes;
        }
        if (left > 0) {
            std::memcpy(HashBuffer, p, left);
            Index = left;
        }
    }

protected:
    // Compresses one block into CurrentHash.
    virtual void Compress(const uint8_t* Block) = 0;
    // Compresses Count consecutive blocks into CurrentHash. A hash with a routine for runs of
    // blocks overrides this, so that a long Update costs one call instead of one per block.
    virtual void CompressBlocks(const uint8_t* Blocks, uint32_t Count) {
        for (; Count > 0; --Count, Blocks += BlockBytes)
            Compress(Blocks);
    }

    void StartMessage() {
        WipeState();
        fInitialized = true;
    }

    void RequireInitialized() const {
        if (!fInitialized)
            throw EDCP_hash("Hash not initialized");
    }

    // Appends the padding byte and zeros; compresses first if the trailer starting at
    // TrailerPos no longer fits. Afterwards HashBuffer holds zeros from Index + 1 (or from 0)
    // to the end, ready for the trailer.
    void Pad(uint8_t PadByte, uint32_t TrailerPos) {
        HashBuffer[Index] = PadByte;
        std::memset(HashBuffer + Index + 1, 0, BlockBytes - Index - 1);
        if (Index >= TrailerPos) {
            Compress(HashBuffer);
            std::memset(HashBuffer, 0, BlockBytes);
        }
    }

    // The common finish of the hashes with a 64-bit length trailer: padding byte 0x80, the bit
    // count in the last 8 bytes of the block, then the first Words chaining words as the digest,
    // all in one byte order; burns.
    void FinishWithLengthTrailer(void* Digest, uint32_t Words, bool BigEndian) {
        RequireInitialized();
        Pad(0x80, BlockBytes - 8);
        if (BigEndian)
            bo::store_be64(HashBuffer + BlockBytes - 8, LenLo);
        else
            bo::store_le64(HashBuffer + BlockBytes - 8, LenLo);
        Compress(HashBuffer);
        uint8_t* out = static_cast<uint8_t*>(Digest);
        for (uint32_t i = 0; i < Words; ++i) {
            if constexpr (sizeof(Word) == 4) {
                if (BigEndian)
                    bo::store_be32(out + 4 * i, CurrentHash[i]);
                else
                    bo::store_le32(out + 4 * i, CurrentHash[i]);
            } else {
                if (BigEndian)
                    bo::store_be64(out + 8 * i, CurrentHash[i]);
                else
                    bo::store_le64(out + 8 * i, CurrentHash[i]);
            }
        }
        Burn();
    }

    void WipeState() {
        SecureZero(HashBuffer, sizeof(HashBuffer));
        SecureZero(CurrentHash, sizeof(CurrentHash));
        LenHi = LenLo = 0;
        Index = 0;
    }

    uint64_t LenHi = 0;
    uint64_t LenLo = 0;
    uint32_t Index = 0;
    Word CurrentHash[StateWords];
    alignas(16) uint8_t HashBuffer[BlockBytes];
};

// A hash family's compression routine: Count consecutive blocks into the chaining value State.
// Each family keeps an ordered table of them (crypto/implementation.h), the portable code last.
template <typename Word>
using THashCompressor = TImplementation<void (*)(Word* State, const uint8_t* Blocks, size_t Count)>;

// A block hash with more than one compression routine: portable code and accelerated routines
// beside it. The hash picks one at every Init from the processor's features; Update hands it all
// the whole blocks it has in one call, without a virtual call per block.
template <uint32_t BlockBytes, typename Word, uint32_t StateWords>
class TDCP_dispatchhash : public TDCP_blockhash<BlockBytes, Word, StateWords> {
    using Base = TDCP_blockhash<BlockBytes, Word, StateWords>;

public:
    using Base::Base;

    // The routine the last Init picked; null before the first Init.
    const char* ImplementationName() const override { return fCompressor ? fCompressor->Name : nullptr; }

protected:
    void StartMessage(const THashCompressor<Word>& Compressor) {
        Base::StartMessage();
        fCompressor = &Compressor;
    }

    void Compress(const uint8_t* Block) final { fCompressor->Code(this->CurrentHash, Block, 1); }
    void CompressBlocks(const uint8_t* Blocks, uint32_t Count) final {
        fCompressor->Code(this->CurrentHash, Blocks, Count);
    }

private:
    const THashCompressor<Word>* fCompressor = nullptr;
};
