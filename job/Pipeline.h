// The job's data path: reading ahead, transforming and writing behind run at the same time on a
// small ring of memory, while the stream engine's 8 MiB chunk stays what the file format needs.
//
// The data is cut into units, each one Encrypt or Decrypt call. RC4 restarts its indices at every
// call, so for RC4 a unit is exactly one chunk of the engine. A block cipher's chaining value
// carries over between calls of whole blocks, so for block ciphers a unit is a smaller run of whole
// blocks that tiles the chunks; only the last unit of the data may end in a partial block.
// Progress is reported and the cancel flag checked after each full chunk, as the engine does.
//
// Decryption in a mode whose chaining value is the previous ciphertext block (CBC, block CFB) can
// be split: given a second instance of the cipher keyed the same way (the twin), the first half of
// a unit is decrypted on another thread, starting from the chaining value, while this thread
// decrypts the second half starting from the ciphertext block before it.
#pragma once

#include <cstdint>
#include <vector>

#include "crypto/cipher/cipher.h"
#include "platform/Streams.h"

struct TPipelineShape {
    uint32_t Unit;      // bytes per transform call
    uint32_t Capacity;  // bytes in the ring: a multiple of Unit
    uint32_t Piece;     // bytes per read or write call
    uint32_t MinSplit;  // smallest unit whose decryption is shared with the twin
};

// The shape the job uses for Size bytes through Cipher: a file of one unit or less gets a buffer
// of its own size and no threads.
TPipelineShape PipelineShapeFor(const TDCP_cipher& Cipher, int64_t Size);

// Transforms Size bytes from the current position of In to the current position of Out with
// Cipher, as its stream engine would (same bytes, same progress events, same cancel points), and
// returns the number of bytes transformed and written: less than Size after a cancel or when the
// input ends early. Twin, if given, is a second instance of Cipher's class keyed with the same
// key, used to decrypt on two cores. Stream failures are raised after the other threads stopped.
int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size);
int64_t RunPipeline(TDCP_cipher& Cipher, TDCP_cipher* Twin, bool Encrypting, TStream& In, TStream& Out, int64_t Size,
                    const TPipelineShape& Shape);

// The same with any number of helpers, each a further instance of Cipher's class keyed with the
// same key: a decryption of more than one unit then runs on 1 + Helpers.size() cores, units taken
// in order by whichever core is free, and a regular output file is written at each unit's offset
// by the core that decrypted it. Encryption runs on one core whatever the helpers (CBC chains).
int64_t RunPipeline(TDCP_cipher& Cipher, const std::vector<TDCP_cipher*>& Helpers, bool Encrypting, TStream& In,
                    TStream& Out, int64_t Size);
int64_t RunPipeline(TDCP_cipher& Cipher, const std::vector<TDCP_cipher*>& Helpers, bool Encrypting, TStream& In,
                    TStream& Out, int64_t Size, const TPipelineShape& Shape);

// Whether decryption in the cipher's current mode can be split across a twin.
bool CanSplitDecryption(const TDCP_cipher& Cipher);
