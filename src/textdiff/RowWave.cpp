#include "RowWave.h"

#include "platform/Cores.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace textdiff {

namespace {

struct TWave {
    TWaveShape shape;
    const std::function<void(int, int)>* tile = nullptr;
    std::vector<int> waiting; // per tile, the tiles before it not finished yet
    int onWorkers = 0;        // its tiles running on the workers
    int running = 0;          // and on any thread
    int left = 0;             // not finished
    bool stopped = false;
    std::exception_ptr error;
};

struct TTask {
    TWave* wave;
    int band, block;
};

// The workers, started when the first wave wants them and kept for the life of the process.
class TPool {
public:
    static TPool& Instance()
    {
        static TPool pool;
        return pool;
    }

    ~TPool()
    {
        {
            const std::lock_guard guard(FLock);
            FShutdown = true;
        }
        FWork.notify_all();
        for (std::thread& t : FWorkers)
            t.join();
    }

    bool Run(TWave& wave, const std::function<bool()>& poll)
    {
        std::unique_lock guard(FLock);
        StartWorkers(wave.shape.threads - 1);
        if (wave.shape.chained) {
            Push(TTask{&wave, 0, 0});
        } else {
            for (int b = 0; b < wave.shape.bands; ++b)
                for (int j = 0; j < wave.shape.blocks; ++j)
                    Push(TTask{&wave, b, j});
        }
        FWork.notify_all();
        while (wave.left > 0) {
            if (wave.stopped) {
                // no tile of it starts any more: take its waiting ones off and wait for the rest
                std::erase_if(FReady, [&](const TTask& t) { return t.wave == &wave; });
                if (wave.running == 0)
                    break;
                FDone.wait(guard);
                continue;
            }
            const auto own =
                std::find_if(FReady.begin(), FReady.end(), [&](const TTask& t) { return t.wave == &wave; });
            if (own != FReady.end()) {
                const TTask task = *own;
                FReady.erase(own);
                ++wave.running;
                guard.unlock();
                Execute(task, guard, false);
            } else {
                FDone.wait_for(guard, std::chrono::milliseconds(2));
            }
            if (poll && !wave.stopped) {
                guard.unlock();
                bool stop = true;
                try {
                    stop = poll();
                } catch (...) {
                    guard.lock();
                    if (!wave.error)
                        wave.error = std::current_exception();
                    guard.unlock();
                }
                guard.lock();
                if (stop)
                    wave.stopped = true;
            }
        }
        const bool complete = wave.left == 0;
        guard.unlock();
        if (wave.error)
            std::rethrow_exception(wave.error);
        return complete;
    }

private:
    void StartWorkers(int wanted)
    {
        wanted = std::min(wanted, WaveThreads() - 1);
        while (static_cast<int>(FWorkers.size()) < wanted)
            FWorkers.emplace_back([this] { Work(); });
    }

    void Push(const TTask& task) { FReady.push_back(task); }

    // runs a task taken off the list (the lock not held), then counts it finished (held)
    void Execute(const TTask& task, std::unique_lock<std::mutex>& guard, bool onWorker)
    {
        std::exception_ptr error;
        try {
            (*task.wave->tile)(task.band, task.block);
        } catch (...) {
            error = std::current_exception();
        }
        guard.lock();
        Finished(task, error, onWorker);
    }

    // the wave may end as soon as the lock is let go: nothing of it is touched after
    void Finished(const TTask& task, std::exception_ptr error, bool onWorker)
    {
        TWave& w = *task.wave;
        w.onWorkers -= onWorker;
        --w.running;
        --w.left;
        if (error && !w.error) {
            w.error = error;
            w.stopped = true;
        }
        bool pushed = false;
        if (!w.stopped && w.shape.chained) {
            const auto release = [&](int band, int block) {
                if (band < w.shape.bands && block < w.shape.blocks &&
                    --w.waiting[static_cast<std::size_t>(band) * w.shape.blocks + block] == 0) {
                    Push(TTask{&w, band, block});
                    pushed = true;
                }
            };
            release(task.band + 1, task.block);
            release(task.band, task.block + 1);
            if (task.block == w.shape.blocks - 1)
                release(task.band + w.shape.ring, 0);
        }
        if (pushed)
            FWork.notify_all();
        FDone.notify_all();
    }

    void Work()
    {
        std::unique_lock guard(FLock);
        for (;;) {
            auto task = FReady.end();
            FWork.wait(guard, [&] {
                task = std::find_if(FReady.begin(), FReady.end(),
                                    [](const TTask& t) { return t.wave->onWorkers < t.wave->shape.threads - 1; });
                return FShutdown || task != FReady.end();
            });
            if (FShutdown)
                return;
            const TTask t = *task;
            FReady.erase(task);
            ++t.wave->onWorkers;
            ++t.wave->running;
            guard.unlock();
            Execute(t, guard, true);
        }
    }

    std::mutex FLock;
    std::condition_variable FWork; // a tile is ready, or the process ends
    std::condition_variable FDone; // a tile finished
    std::deque<TTask> FReady;
    std::vector<std::thread> FWorkers;
    bool FShutdown = false;
};

} // namespace

int WaveThreads()
{
    return platform::UsableCores();
}

bool RunWave(const TWaveShape& shape, const std::function<void(int band, int block)>& tile,
             const std::function<bool()>& poll)
{
    if (shape.bands <= 0 || shape.blocks <= 0)
        return true;
    if (shape.threads <= 1 || WaveThreads() <= 1) {
        // one thread: the tiles band by band
        for (int b = 0; b < shape.bands; ++b)
            for (int j = 0; j < shape.blocks; ++j) {
                if (poll && poll())
                    return false;
                tile(b, j);
            }
        return true;
    }
    TWave wave;
    wave.shape = shape;
    wave.shape.ring = std::max(2, shape.ring);
    wave.tile = &tile;
    wave.left = shape.bands * shape.blocks;
    if (shape.chained) {
        wave.waiting.resize(static_cast<std::size_t>(wave.left));
        for (int b = 0; b < shape.bands; ++b)
            for (int j = 0; j < shape.blocks; ++j)
                wave.waiting[static_cast<std::size_t>(b) * shape.blocks + j] =
                    (b > 0) + (j > 0) + (j == 0 && b >= wave.shape.ring);
    }
    return TPool::Instance().Run(wave, poll);
}

} // namespace textdiff
