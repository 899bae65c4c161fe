#pragma once

#include <functional>

namespace textdiff {

// A wavefront over a grid of tiles (bands of rows by blocks of row words), run by a set of
// workers shared by every wave of the process and by the calling thread.
//
// tile(band, block) is called once per tile, only after (band - 1, block) and (band, block - 1)
// have returned, and (band, 0) only after (band - ring, blocks - 1) has: the caller keeps the
// state handed from block to block for ring bands at a time (band % ring). Tiles of one
// anti-diagonal run at once, on at most `threads` threads (the calling thread among them).
//
// poll() is asked on the calling thread only, between tiles and every few milliseconds while it
// waits; true stops the wave: no tile starts after that, the ones running are waited for, and
// RunWave returns false. An exception thrown by a tile stops the wave the same way and is thrown
// again on the calling thread.
struct TWaveShape {
    int bands = 1, blocks = 1;
    int ring = 2; // at least 2
    int threads = 1;
    bool chained = true; // false: the tiles need none of the others, all may run at once
};

bool RunWave(const TWaveShape& shape, const std::function<void(int band, int block)>& tile,
             const std::function<bool()>& poll);

// The threads a wave may use on this machine: one per core, the calling thread among them.
int WaveThreads();

} // namespace textdiff
