// Description folders are read on a few threads at once, the "lanes". Each
// lane has reader state of its own (arena, text pool, registers read so far,
// extensions.ini), so the readers need no locks; the files' results are put
// back in file order afterwards, so the outcome is the one of a single
// thread.
#pragma once

#include <functional>

// How many lanes a folder pass uses: the processors present, at most 4.
int readingLaneCount();

// The lane the calling thread runs in: 0 outside a lane.
int currentReadingLane();

// Runs `lane` once on each lane at the same time, lane 0 on the calling
// thread, and returns when all have returned. The lanes take their work from
// shared state of the caller's (an atomic counter of files). An exception
// from a lane is thrown again here, after every lane has ended.
void runReadingLanes(const std::function<void()>& lane);
