/*
 * Counts the processors in the calling thread's affinity mask, else the hardware threads, never
 * below 1.
 */
#include "core/UsableProcessors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1, int(std::thread::hardware_concurrency()));
}
