/* The cyclic shift by one row used by both programs' shift checks. */
#ifndef ROTATION_H
#define ROTATION_H

#include <stdint.h>

/* Both arrays are n_before blocks of n rows of n_after elements: row m of
 * each dst block receives row (m + 1) mod n of the same src block. */
template <class T>
void rotate_rows(T *dst, const T *src, int64_t n, int64_t n_before, int64_t n_after)
{
    for (int64_t b = 0; b < n_before; ++b)
        for (int64_t m = 0; m < n; ++m) {
            const int64_t next = m + 1 < n ? m + 1 : 0; /* (m + 1) mod n without a division */
            const int64_t from = (b * n + next) * n_after;
            const int64_t to = (b * n + m) * n_after;
            for (int64_t k = 0; k < n_after; ++k)
                dst[to + k] = src[from + k];
        }
}

#endif
