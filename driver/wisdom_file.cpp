/* The wisdom file: read at -w, checked and written back at the end.  The
 * user's file is never lost: a file that exists but cannot be read ends the
 * run before anything is written, and the new file is written whole next to
 * the old one and then renamed over it, so that the old one stays intact
 * until the new one is complete and no reader ever sees half a file. */
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"

/* The failure idiom with a reason that names the file and the cause. */
VREK_NORETURN static void wisdom_file_fatal(const char *what, const char *name, int err)
{
    char reason[PATH_MAX + 256];
    snprintf(reason, sizeof reason, "%s \"%s\": %s", what, name, strerror(err));
    fatal(reason);
}

void read_wisdom_file(const char *name)
{
    FILE *f = fopen(name, "r");
    if (!f) {
        /* Only a file that does not exist yet is created at the end. */
        if (errno != ENOENT)
            wisdom_file_fatal("cannot read wisdom file", name, errno);
        if (output_enabled) {
            printf("Couldn't open wisdom file \"%s\".\n", name);
            printf("This file will be created upon completion.\n");
        }
        return;
    }
    errno = 0;
    if (vrek_import_wisdom_from_file(f)) {
        /* A read error (a directory, an I/O error) is not a format error. */
        if (ferror(f))
            wisdom_file_fatal("cannot read wisdom file", name, errno ? errno : EIO);
        fatal("invalid wisdom file format");
    }
    fclose(f);
}

/* Where the file really lives: a symbolic link is followed, so that the new
 * file replaces its target and not the link. */
static void final_path(const char *name, char *path, size_t size)
{
    char resolved[PATH_MAX];
    const char *use = realpath(name, resolved) ? resolved : name;
    if (strlen(use) >= size)
        wisdom_file_fatal("error creating wisdom file", name, ENAMETOOLONG);
    strcpy(path, use);
}

/* The mode a new file gets from the user's umask, or the old file's mode. */
static mode_t file_mode(const char *path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static void write_wisdom_file(const char *name)
{
    char path[PATH_MAX];
    final_path(name, path, sizeof path);
    char temp[PATH_MAX + 16];
    snprintf(temp, sizeof temp, "%s.XXXXXX", path);

    const int fd = mkstemp(temp);
    if (fd < 0)
        wisdom_file_fatal("error creating wisdom file", name, errno);
    FILE *f = fdopen(fd, "w");
    if (!f) {
        const int err = errno;
        close(fd);
        unlink(temp);
        wisdom_file_fatal("error creating wisdom file", name, err);
    }

    /* Beyond a file-size limit a write fails with EFBIG instead of ending the
     * program, so that the failure is reported and cleaned up. */
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    errno = 0;
    vrek_export_wisdom_to_file(f);
    int err = ferror(f) ? (errno ? errno : EIO) : 0;
    if (!err && fflush(f) != 0)
        err = errno;
    if (!err && fchmod(fd, file_mode(path)) != 0)
        err = errno;
    if (!err && fsync(fd) != 0)
        err = errno;
    if (fclose(f) != 0 && !err)
        err = errno;
    signal(SIGXFSZ, old_handler);
    if (!err && rename(temp, path) != 0)
        err = errno;
    if (err) {
        unlink(temp);
        wisdom_file_fatal("error writing wisdom file", name, err);
    }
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

    if (output_enabled)
        write_wisdom_file(wisdom_file_name);
}
