// Monotonic clock in the seconds-and-microseconds record of the public API.
#include <ctime>

#include <vrek/vrek.h>

extern "C" vrek_time vrek_gettimeofday_get_time(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    vrek_time t;
    t.tv_sec = static_cast<int>(ts.tv_sec);
    t.tv_usec = static_cast<int>(ts.tv_nsec / 1000);
    return t;
}

extern "C" vrek_time vrek_gettimeofday_time_diff(vrek_time t1, vrek_time t2) {
    // In 64 bits, so that no pair of records overflows on the way.
    long long usec = (static_cast<long long>(t1.tv_sec) - t2.tv_sec) * 1000000 +
                     (static_cast<long long>(t1.tv_usec) - t2.tv_usec);
    long long sec = usec / 1000000;
    usec %= 1000000;
    if (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    vrek_time d;
    d.tv_sec = static_cast<int>(sec);
    d.tv_usec = static_cast<int>(usec);
    return d;
}
