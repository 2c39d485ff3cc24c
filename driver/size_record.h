/* A transform size: a length or the shape of a row-major array. */
#ifndef SIZE_RECORD_H
#define SIZE_RECORD_H

#include <stdint.h>

#define MAX_RANK 20

struct size_spec {
    int rank;
    int is_nd;
    int dims[MAX_RANK];
};

/* Reads a size text into *size: null when it is valid, else the reason it is
 * refused ("invalid digit", "size too large", "maximum rank exceeded"). */
const char *read_size_text(const char *s, struct size_spec *size);

struct size_spec parse_size(const char *s);
struct size_spec random_size(int rank);
int64_t nd_points(int rank, const int *dims);
int random_dim(int bound);
void print_dims(struct size_spec size);

#endif
