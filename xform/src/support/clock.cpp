// Monotonic clock in the seconds-and-microseconds record of the public API.
#include <ctime>

#include "vrek.h"

extern "C" vrek_time vrek_gettimeofday_get_time(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    vrek_time t;
    t.tv_sec = static_cast<int>(ts.tv_sec);
    t.tv_usec = static_cast<int>(ts.tv_nsec / 1000);
    return t;
}

// Returns t1 - t2 with tv_usec brought into 0..999999 by borrowing or carrying seconds. 5 s 100 us
// minus 3 s 900 us gives 1 s 999200 us; a negative difference shows only in tv_sec.
extern "C" vrek_time vrek_gettimeofday_time_diff(vrek_time t1, vrek_time t2) {
    vrek_time d;
    d.tv_sec = t1.tv_sec - t2.tv_sec;
    d.tv_usec = t1.tv_usec - t2.tv_usec;
    while (d.tv_usec < 0) {
        d.tv_usec += 1000000;
        d.tv_sec -= 1;
    }
    while (d.tv_usec >= 1000000) {
        d.tv_usec -= 1000000;
        d.tv_sec += 1;
    }
    return d;
}
