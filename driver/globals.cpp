/* The settings of a run, one set per program (prog_name comes from the
 * program's own module). */
#include "driver.h"

int verbose = 1;
int single_speed_case = 0;
int wisdom_flag = 0;
int measure_flag = VREK_ESTIMATE;
int speed_flag = VREK_MEASURE;
int speed_extra_flags = 0;
int check_leaks = 1;
int paranoid = 0;
int howmany_fields = 1;
int max_iterations = 0;
int output_enabled = 1;
char wisdom_file_name[128] = "";
