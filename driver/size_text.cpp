/* The size text of -c and -s, read without ending the run, so that the
 * reading can be tested and fuzzed on its own. */
#include <limits.h>

#include "size_record.h"

static int is_separator(char c)
{
    return c == 'x' || c == 'X' || c == '*';
}

static int is_digit(char c)
{
    return c >= '0' && c <= '9';
}

const char *read_size_text(const char *s, struct size_spec *size)
{
    const char *p = s;

    size->rank = 0;
    size->is_nd = 0;
    if (is_separator(*p)) {
        size->is_nd = 1;
        ++p;
    }
    for (;;) {
        if (!is_digit(*p))
            return "invalid digit";
        int value = 0;
        while (is_digit(*p)) {
            const int digit = *p - '0';
            if (value > (INT_MAX - digit) / 10)
                return "size too large";
            value = value * 10 + digit;
            ++p;
        }
        size->dims[size->rank++] = value;
        if (size->rank >= MAX_RANK)
            return "maximum rank exceeded";
        if (!is_separator(*p))
            break;
        ++p;
    }
    if (size->rank > 1)
        size->is_nd = 1;
    return 0;
}
