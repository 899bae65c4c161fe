#include "core/compare/ComparisonRun.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <atomic>

namespace core {

// One run: what the worker and the owner share.
struct ComparisonRun::State {
    std::shared_ptr<TextComparison> comparison;
    std::atomic<bool> cancel{false};
    std::atomic<int> progress{0}; // per mille of the work
    std::exception_ptr error;     // written by the worker before the promise finishes
};

namespace {

// The threads of the comparisons: one for each run, however many there are (the global pool
// has only as many threads as cores). Waits for the runs when the program ends.
QThreadPool& ComparisonThreads()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1024);
        return p;
    }();
    return *pool;
}

} // namespace

ComparisonRun::ComparisonRun(std::shared_ptr<TextComparison> comparison, QObject* parent)
    : QObject(parent), FComparison(std::move(comparison))
{
}

ComparisonRun::~ComparisonRun()
{
    Cancel();
}

void ComparisonRun::Cancel()
{
    FWaiting.reset();
    if (FRun)
        FRun->cancel = true;
}

int ComparisonRun::Progress() const
{
    return FRun ? FRun->progress.load(std::memory_order_relaxed) : FLastProgress;
}

void ComparisonRun::Start(std::function<void()> prepare)
{
    if (FRun) { // the old run ends first; the new one starts from Ended
        FRun->cancel = true;
        FWaiting = std::move(prepare);
        return;
    }
    if (prepare)
        prepare();
    StartNow();
}

void ComparisonRun::StartNow()
{
    auto run = std::make_shared<State>();
    run->comparison = FComparison;
    // the engine calls this on the worker now and then: how far it has got, and whether to stop
    FComparison->SetProcessMessages([r = run.get()] {
        r->progress.store(static_cast<int>(r->comparison->Progress() * 1000), std::memory_order_relaxed);
        if (r->cancel.load(std::memory_order_relaxed))
            r->comparison->Cancel();
    });
    auto promise = std::make_shared<QPromise<bool>>();
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        Ended(run);
    });
    watcher->setFuture(promise->future());
    FRun = run;
    FLastProgress = 0;
    FStarted.start();
    ComparisonThreads().start([run, promise, before = BeforeRun] {
        promise->start();
        bool done = false;
        try {
            if (before)
                before();
            done = !run->cancel && run->comparison->Run();
        } catch (...) {
            run->error = std::current_exception();
        }
        run->comparison->SetProcessMessages({});
        promise->addResult(done);
        promise->finish();
    });
}

void ComparisonRun::Ended(const std::shared_ptr<State>& run)
{
    // on this object's thread, once the worker has let go of the comparison
    if (run != FRun)
        return;
    FRun.reset();
    FStarted.invalidate();
    FLastProgress = run->progress.load(std::memory_order_relaxed);
    if (FWaiting) {
        std::function<void()> prepare = std::move(*FWaiting);
        FWaiting.reset();
        try {
            if (prepare)
                prepare();
        } catch (...) {
            // nothing may leave through the watcher's signal: the owner hears of it as a failure
            Finish(false, std::current_exception());
            return;
        }
        StartNow();
        return;
    }
    Finish(run->error == nullptr && !run->cancel && run->comparison->Compared(), run->error);
}

void ComparisonRun::Finish(bool compared, std::exception_ptr error)
{
    FError = std::move(error);
    const QPointer<ComparisonRun> self(this); // the owner may let go of this object meanwhile
    emit Finished(compared);
    if (self)
        FError = nullptr;
}

} // namespace core
