// SPDX-License-Identifier: GPL-3.0-or-later
// The job's data path: reading ahead, transforming and writing behind run at the same time on a
// small ring of memory, while the stream engine's 8 MiB chunk stays what the file format needs.
//
// The data is cut into units, each one Encrypt or Decrypt call. RC4 restarts its indices at every
// call, so for RC4 a unit is exactly one chunk of the engine. A block cipher's chaining value
// carries over between calls of whole blocks, so for block ciphers a unit is a smaller run of whole
// blocks that tiles the chunks; only the last unit of the data may end in a partial block.
// Progress is reported after each full chunk, as the engine does; the cancel flag is checked after
// every unit (at most 1 MiB for block ciphers) and while waiting for data, so a job of any size
// stops soon after it is asked to.
//
// This is the one chunk engine of the legacy format: the job runs named files (size known) and
// descriptors (size unknown, read until a read returns 0 with no stop requested) through it, and
// lockvane-cli's cipher command runs its raw transform through it.
//
// Decryption in a mode whose chaining value is the previous ciphertext block (CBC, block CFB) can
// be split: given a second instance of the cipher keyed the same way (the twin), the first half of
// a unit is decrypted on another thread, starting from the chaining value, while this thread
// decrypts the second half starting from the ciphertext block before it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "crypto/cipher/cipher.h"
#include "platform/Streams.h"

struct TPipelineShape {
    uint32_t Unit;      // bytes per transform call
    uint32_t Capacity;  // bytes in the ring: a multiple of Unit
    uint32_t Piece;     // bytes per read or write call
    uint32_t MinSplit;  // smallest unit whose decryption is shared with the twin
};

// The shape the job uses for Size bytes through Cipher (Size < 0: not known): a file of one unit
// or less gets a buffer of its own size and no threads.
TPipelineShape PipelineShapeFor(const TDCP_cipher& Cipher, int64_t Size);

struct TPipelineHooks {
    // Inputs of unknown size: the bytes transformed so far, after each full chunk and at the end.
    std::function<void(int64_t BytesDone)> OnBytesDone;
    // Sees the first unit once it is transformed and before any byte of the data is written
    // (Count is the whole data when that is shorter than a unit); raising stops the pipeline
    // with nothing written. It may be called on another thread than the caller's.
    std::function<void(const uint8_t* Data, uint32_t Count)> OnFirstUnit;
};

// Transforms Size bytes (Size < 0: until the input ends) from the current position of In to the
// current position of Out with Cipher, as its stream engine would (same bytes, same progress
// events), and returns the number of bytes transformed and written: less than Size when the input
// ends early or after a cancel (Cipher's CancelByCallingThread; the caller tells the two apart by
// asking it). Twin, if given, is a second instance of Cipher's class keyed with the same key,
// used to decrypt on two cores. Stream failures are raised after the other threads stopped.
int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size,
                    const TPipelineHooks& Hooks = {});
int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size,
                    const TPipelineShape& Shape, const TPipelineHooks& Hooks = {});

// The same with any number of helpers, each a further instance of Cipher's class keyed with the
// same key: a decryption of more than one unit (of a known size) then runs on 1 + Helpers.size()
// cores, units taken in order by whichever core is free, and a regular output file is written at
// each unit's offset by the core that decrypted it. Encryption runs on one core whatever the
// helpers (CBC chains).
int64_t RunPipeline(TDCP_cipher& Cipher, const std::vector<TDCP_cipher*>& Helpers, bool Encrypting, TStream& In,
                    TStream& Out, int64_t Size, const TPipelineHooks& Hooks = {});
int64_t RunPipeline(TDCP_cipher& Cipher, const std::vector<TDCP_cipher*>& Helpers, bool Encrypting, TStream& In,
                    TStream& Out, int64_t Size, const TPipelineShape& Shape, const TPipelineHooks& Hooks = {});

// Whether decryption in the cipher's current mode can be split across a twin.
bool CanSplitDecryption(const TDCP_cipher& Cipher);
