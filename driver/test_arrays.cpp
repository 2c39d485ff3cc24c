/* Arrays of the test modules, from the library's allocator so that the leak
 * check sees them. */
#include "driver.h"

vrek_complex *alloc_complex(int64_t count)
{
    return (vrek_complex *)vrek_malloc((size_t)count * sizeof(vrek_complex));
}

double *alloc_reals(int64_t count)
{
    return (double *)vrek_malloc((size_t)count * sizeof(double));
}
