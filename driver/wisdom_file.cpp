/* The wisdom file: read at -w, checked and written back at the end. */
#include <stdio.h>

#include "driver.h"

void read_wisdom_file(const char *name)
{
    FILE *f = fopen(name, "r");
    if (!f) {
        if (output_enabled) {
            printf("Couldn't open wisdom file \"%s\".\n", name);
            printf("This file will be created upon completion.\n");
        }
        return;
    }
    if (vrek_import_wisdom_from_file(f))
        fatal("invalid wisdom file format");
    fclose(f);
}

void save_wisdom(void)
{
    char *s = vrek_export_wisdom_to_string();
    if (!s)
        fatal("error exporting wisdom to string");
    if (output_enabled)
        printf("\nAccumulated wisdom:\n     %s\n", s);

    /* What the library exported must read back into an empty store. */
    vrek_forget_wisdom();
    if (vrek_import_wisdom_from_string(s))
        fatal("unexpected error reading in wisdom from string");
    vrek_free(s);

    if (output_enabled) {
        FILE *f = fopen(wisdom_file_name, "w");
        if (!f)
            fatal("error creating wisdom file");
        vrek_export_wisdom_to_file(f);
        fclose(f);
    }
}
