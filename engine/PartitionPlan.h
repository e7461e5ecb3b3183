#pragma once

#include <cstddef>
#include <vector>

namespace fftfalter
{

// At most this many background pieces: blocks from 1 sample to 2^20 when each doubles the last.
inline constexpr size_t maxPieceCount = 21;

// The block sizes of a two-stage convolver's background pieces for a response of this length, with
// head blocks of headBlockSize and blocks of at most tailBlockSize (powers of two, head <= tail).
// Piece k has blocks of sizes[k] and covers IR[2 sizes[k], 2 sizes[k+1]), the last one to the end;
// the head covers IR[0, 2 sizes[0]). The sizes minimise an estimate of the work per sample, so they
// depend on the response's length: each size of block adds a level of transforms, and each block
// of the response a product per bin.
std::vector<size_t> pieceBlocksFor(size_t headBlockSize, size_t tailBlockSize, size_t responseLength);

// The estimate, in units of one partition's products in a background piece, per sample: the head's
// products per call and its transforms, each piece's transforms and products, and waking the
// background thread at the end of every block of the smallest piece.
double estimatedWorkPerSample(size_t headBlockSize, const std::vector<size_t>& pieceBlocks,
                              size_t responseLength);

} // namespace fftfalter
