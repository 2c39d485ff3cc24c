/* Wisdom: measure once, save what the planner learnt to a file, and plan
 * from it in a later run without measuring again.
 *
 *   wisdom_file [file]     (default: vrek-example.wisdom)
 *
 * Planning with VREK_MEASURE | VREK_USE_WISDOM times candidate plans and
 * records the winner; later planning with VREK_USE_WISDOM finds it there. */
#include <stdio.h>
#include <string.h>

#include <vrek/vrek.h>

#define N 2000

static double seconds(vrek_time t) { return t.tv_sec + 1e-6 * t.tv_usec; }

/* Plans a transform of N and reports how long planning took. */
static vrek_plan timed_plan(int flags, double *elapsed)
{
    vrek_time start = vrek_gettimeofday_get_time();
    vrek_plan plan = vrek_create_plan(N, VREK_FORWARD, flags);
    *elapsed = seconds(vrek_gettimeofday_time_diff(vrek_gettimeofday_get_time(), start));
    return plan;
}

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "vrek-example.wisdom";
    const int flags = VREK_MEASURE | VREK_USE_WISDOM;
    double measured, from_wisdom;
    char *before, *after;
    FILE *f;
    vrek_plan first, second;

    /* First run: measure, then save. */
    first = timed_plan(flags, &measured);
    if (!first) return 1;
    f = fopen(path, "w");
    if (!f) {
        perror(path);
        return 1;
    }
    vrek_export_wisdom_to_file(f);
    if (fclose(f) != 0) {
        perror(path);
        return 1;
    }
    before = vrek_export_wisdom_to_string();
    printf("saved wisdom to %s:\n%s", path, before);

    /* A later run starts without wisdom and loads the file. */
    vrek_forget_wisdom();
    f = fopen(path, "r");
    if (!f || vrek_import_wisdom_from_file(f) != 0) {
        fprintf(stderr, "%s: not a wisdom file\n", path);
        return 1;
    }
    fclose(f);
    second = timed_plan(flags, &from_wisdom);
    printf("planning: measured in %.6f s, from wisdom in %.6f s\n", measured, from_wisdom);

    /* Import is all-or-nothing: a damaged text is refused and changes nothing. */
    if (vrek_import_wisdom_from_string("vrek-wisdom 1\ncplx 64 -1 0 stockham(64,8,8\nend\n") == 0) {
        fprintf(stderr, "a damaged wisdom text was accepted\n");
        return 1;
    }
    after = vrek_export_wisdom_to_string();
    if (strcmp(before, after) != 0) {
        fprintf(stderr, "the wisdom loaded from the file differs from what was saved\n");
        return 1;
    }
    printf("damaged text refused; loaded wisdom equals the saved wisdom\n");

    vrek_free(after);
    vrek_free(before);
    vrek_destroy_plan(second);
    vrek_destroy_plan(first);
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
    return 0;
}
