// Copies between the rows of g neighbouring strided lines and a tile that
// holds each line contiguously: element k of line b lies at
// lines[k * stride + b] and at tile[b * pitch + k], k < n, b < g.  These are
// the AVX2 forms, for tiles of lines within the caches, where the copies are
// bound by loads and stores: 2 x 2 blocks of complex values per pair of
// vector loads and stores.  Call them only when have_avx2_tiles().
#pragma once

#include <cstdint>

#include <vrek/vrek.h>

namespace vrk::nd {

bool have_avx2_tiles();
void copy_into_tile_avx2(const vrek_complex* lines, std::int64_t stride, vrek_complex* tile, std::int64_t pitch,
                         std::int64_t n, std::int64_t g);
void copy_from_tile_avx2(vrek_complex* lines, std::int64_t stride, const vrek_complex* tile, std::int64_t pitch,
                         std::int64_t n, std::int64_t g);

}  // namespace vrk::nd
