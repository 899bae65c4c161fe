#pragma once

#include "core/compare/TextComparison.h"

#include <QElapsedTimer>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace core {

// A comparison run on a worker thread for an owner that never waits for it. Start returns at
// once; on the worker the engine's hook stores how far it has got and stops the engine when a
// cancel was asked for; the result comes back on this object's thread (Finished), through a
// promise whose watcher is a child of this object. While a run goes on the worker owns the
// comparison (the owner reads nothing of it but its texts) and keeps it alive until the run has
// ended, also when this object has gone: a cancelled run lets go of its data itself. The runs
// take threads from a pool with a thread for every run, so that any number run at once; at the
// program's end the pool waits for them (they have been cancelled by then).
class ComparisonRun : public QObject {
    Q_OBJECT
public:
    explicit ComparisonRun(std::shared_ptr<TextComparison> comparison, QObject* parent = nullptr);
    ~ComparisonRun() override; // a run going on is cancelled and ends on its own

    // Starts a run and returns. While one goes on, that one is cancelled and this one waits
    // until it has ended; then prepare is called (on this thread, the comparison back in the
    // owner's hands: the place to change its options) and the run starts. A later Start while
    // one waits replaces the waiting one.
    void Start(std::function<void()> prepare = {});
    // The run going on stops at its next check, a waiting one is dropped; returns at once.
    void Cancel();
    // Whether a run goes on (or waits for a cancelled one to end).
    bool Running() const { return FRun != nullptr; }
    // How far the running comparison has got, per mille; of the last run once it has ended.
    int Progress() const;
    // Milliseconds since the running comparison started.
    qint64 Elapsed() const { return FStarted.isValid() ? FStarted.elapsed() : 0; }
    // The exception a failed run threw, while Finished is signalled; null otherwise.
    std::exception_ptr Error() const { return FError; }

    // Called on the worker thread before each run starts (tests hold a run with it).
    static inline std::function<void()> BeforeRun;

signals:
    // On this object's thread, once the last run started has ended: compared is false when it
    // was cancelled or failed (Error()). A run cancelled for a new one signals nothing.
    void Finished(bool compared);

private:
    struct State;
    void StartNow();
    void Ended(const std::shared_ptr<State>& run);
    void Finish(bool compared, std::exception_ptr error);

    std::shared_ptr<TextComparison> FComparison;
    std::shared_ptr<State> FRun; // the run on the worker thread, while it goes on
    // a run to start once the cancelled one has ended, with what to do first
    std::optional<std::function<void()>> FWaiting;
    int FLastProgress = 0;
    QElapsedTimer FStarted;
    std::exception_ptr FError;
};

} // namespace core
