#pragma once

#include <QtGlobal>

#include <ctime>

// Milliseconds of the system's coarse monotonic clock: a memory read where the precise
// clock is a call, for the loops that read the time once per row to report every tenth
// of a second; a few milliseconds of resolution are plenty for that.
inline qint64 coarseMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
