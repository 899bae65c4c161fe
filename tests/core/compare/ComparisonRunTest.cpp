// A comparison on a worker thread: started without waiting, its progress, a cancel, a new run
// that cancels the one going on, and the result handed back on the owner's thread.

#include "core/compare/ComparisonRun.h"
#include "support/Scoped.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace core;

namespace {

std::shared_ptr<TextComparison> Made(const std::u16string& a, const std::u16string& b)
{
    auto c = std::make_shared<TextComparison>();
    c->SetText(0, LinedText(a));
    c->SetText(1, LinedText(b));
    return c;
}

std::string Kinds(const TextComparison& c)
{
    std::string out;
    for (const auto& r : c.Records())
        out += "NADM"[r.Kind];
    return out;
}

// Lets events through until done() holds (a run ends on its own or is cancelled; the limit is
// only there so that a fault fails the test instead of hanging it).
template <class F> bool WaitFor(F done)
{
    for (int i = 0; i < 600000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QThread::usleep(200);
    }
    return done();
}

// Every run started meanwhile waits on its worker, before it compares, until released; counts
// the runs and notes the threads they ran on. (A run may reach the hook after the scope has
// ended: the state is shared with it.)
class HeldRuns {
public:
    HeldRuns() : FSaved(ComparisonRun::BeforeRun)
    {
        ComparisonRun::BeforeRun = [state = FState] {
            std::unique_lock lock(state->mutex);
            state->threads.push_back(std::this_thread::get_id());
            state->changed.wait(lock, [&] { return state->open; });
        };
    }
    ~HeldRuns() { Release(); }
    HeldRuns(const HeldRuns&) = delete;
    HeldRuns& operator=(const HeldRuns&) = delete;
    void Release()
    {
        {
            const std::lock_guard lock(FState->mutex);
            FState->open = true;
        }
        FState->changed.notify_all();
    }
    std::vector<std::thread::id> Threads()
    {
        const std::lock_guard lock(FState->mutex);
        return FState->threads;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        std::vector<std::thread::id> threads;
    };
    std::shared_ptr<State> FState = std::make_shared<State>();
    testsupport::ScopedValue<std::function<void()>> FSaved;
};

// what Finished said, and on which thread
struct Heard {
    std::vector<bool> compared;
    std::vector<QThread*> threads;
    void Listen(ComparisonRun& run)
    {
        QObject::connect(&run, &ComparisonRun::Finished, &run, [this](bool c) {
            compared.push_back(c);
            threads.push_back(QThread::currentThread());
        });
    }
};

} // namespace

TEST(ComparisonRunTest, ComparesOnAWorkerAndHandsTheResultBackOnTheOwnersThread)
{
    const auto comparison = Made(u"a\nb\nc\n", u"a\nx\nc\n");
    ComparisonRun run(comparison);
    Heard heard;
    heard.Listen(run);
    HeldRuns held;
    run.Start();
    // Start has returned while the worker waits: nothing has been compared yet
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(heard.compared.empty());
    ASSERT_TRUE(WaitFor([&] { return held.Threads().size() == 1; }));
    EXPECT_NE(held.Threads().front(), std::this_thread::get_id());
    held.Release();
    ASSERT_TRUE(WaitFor([&] { return !heard.compared.empty(); }));
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(heard.compared, std::vector<bool>{true});
    EXPECT_EQ(heard.threads.front(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(comparison->Compared());
    EXPECT_EQ(Kinds(*comparison), "NMN");
    EXPECT_EQ(run.Error(), nullptr);
}

TEST(ComparisonRunTest, ALongRunShowsItsProgressAndACancelStopsItInTheMiddle)
{
    // 200,000 lines each from 20 distinct lines: the engine works for many seconds
    std::u16string texts[2];
    std::mt19937 random(11);
    for (std::u16string& text : texts)
        for (int i = 0; i < 200000; ++i) {
            const std::string line = "line" + std::to_string(random() % 20) + "\n";
            text.append(line.begin(), line.end());
        }
    const auto comparison = Made(texts[0], texts[1]);
    ComparisonRun run(comparison);
    Heard heard;
    heard.Listen(run);
    run.Start();
    // the engine reports how far it has got while it works
    ASSERT_TRUE(WaitFor([&] { return run.Progress() > 0 || !heard.compared.empty(); }));
    ASSERT_TRUE(heard.compared.empty()) << "the run ended before it showed any progress";
    EXPECT_LE(run.Progress(), 1000);
    run.Cancel();
    ASSERT_TRUE(WaitFor([&] { return !heard.compared.empty(); }));
    EXPECT_EQ(heard.compared, std::vector<bool>{false});
    EXPECT_FALSE(comparison->Compared());
    EXPECT_FALSE(run.Running());
}

TEST(ComparisonRunTest, ACancelledRunLeavesTheComparisonUncomparedAndItCanRunAgain)
{
    const auto comparison = Made(u"a\nb\n", u"a\nc\n");
    ComparisonRun run(comparison);
    Heard heard;
    heard.Listen(run);
    {
        HeldRuns held;
        run.Start();
        run.Cancel();
        EXPECT_TRUE(run.Running()); // until the worker has let go of the comparison
    }
    ASSERT_TRUE(WaitFor([&] { return !heard.compared.empty(); }));
    EXPECT_EQ(heard.compared, std::vector<bool>{false});
    EXPECT_FALSE(comparison->Compared());
    run.Start();
    ASSERT_TRUE(WaitFor([&] { return heard.compared.size() == 2; }));
    EXPECT_TRUE(heard.compared.back());
    EXPECT_EQ(Kinds(*comparison), "NM");
}

TEST(ComparisonRunTest, ANewRunCancelsTheOneGoingOnAndStartsWhenItHasEnded)
{
    const auto comparison = Made(u"Hello\nb\n", u"hello\nb\n");
    ComparisonRun run(comparison);
    Heard heard;
    heard.Listen(run);
    HeldRuns held;
    run.Start();
    ASSERT_TRUE(WaitFor([&] { return held.Threads().size() == 1; }));
    // the options change only once the first run has let go of the comparison
    int prepared = 0;
    bool preparedWhileRunning = false;
    auto prepare = [&](bool ignoreCase) {
        return [&, ignoreCase] {
            ++prepared;
            preparedWhileRunning = preparedWhileRunning || held.Threads().size() != 1;
            comparison->SetOptions({ignoreCase, false, textdiff::algNP});
        };
    };
    run.Start(prepare(false));
    run.Start(prepare(true)); // the later one replaces the waiting one
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(run.Running());
    held.Release();
    ASSERT_TRUE(WaitFor([&] { return !heard.compared.empty(); }));
    // one answer, of the new run: the cancelled one says nothing
    EXPECT_EQ(heard.compared, std::vector<bool>{true});
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(preparedWhileRunning);
    EXPECT_EQ(held.Threads().size(), 2U);
    EXPECT_TRUE(comparison->Options().ignoreCase);
    EXPECT_EQ(Kinds(*comparison), "NN");
    // a cancel drops a waiting run too
    {
        HeldRuns again;
        run.Start();
        run.Start(prepare(false));
        run.Cancel();
    }
    ASSERT_TRUE(WaitFor([&] { return heard.compared.size() == 2; }));
    EXPECT_FALSE(heard.compared.back());
    EXPECT_EQ(prepared, 1);
}

TEST(ComparisonRunTest, AFailedRunIsReportedWithItsError)
{
    const auto comparison = Made(u"a\n", u"b\n");
    ComparisonRun run(comparison);
    std::exception_ptr error;
    bool compared = true;
    QObject::connect(&run, &ComparisonRun::Finished, &run, [&](bool c) {
        compared = c;
        error = run.Error();
    });
    const testsupport::ScopedValue saved(ComparisonRun::BeforeRun);
    ComparisonRun::BeforeRun = [] { throw std::runtime_error("no memory"); };
    run.Start();
    ASSERT_TRUE(WaitFor([&] { return !run.Running(); }));
    EXPECT_FALSE(compared);
    ASSERT_NE(error, nullptr);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
    EXPECT_EQ(run.Error(), nullptr); // only while Finished is signalled
}

TEST(ComparisonRunTest, TheRunOutlivesItsOwnerAndThenLetsGoOfTheComparison)
{
    std::weak_ptr<TextComparison> kept;
    HeldRuns held;
    {
        const auto comparison = Made(u"a\nb\n", u"a\nc\n");
        kept = comparison;
        auto* run = new ComparisonRun(comparison);
        run->Start();
        ASSERT_TRUE(WaitFor([&] { return held.Threads().size() == 1; }));
        delete run; // cancels; the worker still holds the comparison
    }
    EXPECT_FALSE(kept.expired());
    held.Release();
    ASSERT_TRUE(WaitFor([&] { return kept.expired(); }));
}
