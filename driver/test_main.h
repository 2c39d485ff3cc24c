/* The entry points that each test program supplies to the shared driver. */
#ifndef TEST_MAIN_H
#define TEST_MAIN_H

#include "size_record.h"

void test_init(int *argc, char ***argv);
int get_option(int argc, char **argv, char *argval, int argval_maxlen);
void test_finish(void);

void test_correctness(int n);
void testnd_correctness(struct size_spec size, int dir, int alt_api, int specific, int force_buf);

void test_speed_aux(int n, int dir, int flags, int specific);
void test_speed_nd_aux(struct size_spec spec, int dir, int flags, int specific);

void test_planner(int rank);
void enter_paranoid_mode(void);

#endif
