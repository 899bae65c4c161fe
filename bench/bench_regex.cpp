// Regular expressions for line filters and substitution filters, on 1,000,000 log-like lines:
// RE2 (linear time, on UTF-8) against PCRE2 through QRegularExpression (backtracking with
// PCRE2's match limit, on UTF-16). Each case runs one pattern over every line: a test whether
// it matches anywhere (a line filter) or every match replaced (a substitution filter), and a
// hostile pattern on lines made to make a backtracking matcher search long.

#include <QRegularExpression>
#include <QString>
#include <re2/re2.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Lines = 1000000;

const std::vector<std::string>& Utf8Lines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        v.reserve(Lines);
        std::mt19937 rng(7);
        char buf[160];
        for (std::size_t i = 0; i < Lines; ++i) {
            if (i % 10 == 0) {
                std::snprintf(buf, sizeof buf, "# build %u.%u.%u", unsigned(rng() % 9), unsigned(rng() % 20),
                              unsigned(rng() % 100));
            } else {
                std::snprintf(buf, sizeof buf, "2027-01-02 %02u:%02u:%02u worker %u: processed item %u in %u ms",
                              unsigned(rng() % 24), unsigned(rng() % 60), unsigned(rng() % 60), unsigned(rng() % 16),
                              unsigned(rng()), unsigned(rng() % 1000));
            }
            v.emplace_back(buf);
        }
        return v;
    }();
    return lines;
}

const std::vector<QString>& Utf16Lines()
{
    static const std::vector<QString> lines = [] {
        std::vector<QString> v;
        v.reserve(Lines);
        for (const std::string& s : Utf8Lines())
            v.push_back(QString::fromStdString(s));
        return v;
    }();
    return lines;
}

// 30 a's and no end: (a+)+$ tries every way to split them before it fails
const std::vector<std::string>& HostileUtf8Lines()
{
    static const std::vector<std::string> lines(Lines / 1000, std::string(30, 'a') + "!");
    return lines;
}

const char* const Time = R"(\d{2}:\d{2}:\d{2})";
const char* const Comment = R"(^#)";
const char* const Hostile = R"((a+)+$)";

void Re2Match(benchmark::State& state, const char* pattern, const std::vector<std::string>& lines)
{
    RE2::Options options;
    options.set_log_errors(false);
    options.set_never_capture(true);
    const RE2 re(pattern, options);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const std::string& line : lines)
            hits += RE2::PartialMatch(line, re);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["lines"] = static_cast<double>(lines.size());
}

void QtMatch(benchmark::State& state, const char* pattern, const std::vector<QString>& lines)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const QString& line : lines)
            hits += re.match(QStringView(line)).hasMatch();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_Re2_LineFilter(benchmark::State& state)
{
    Re2Match(state, Comment, Utf8Lines());
}
void BM_Qt_LineFilter(benchmark::State& state)
{
    QtMatch(state, Comment, Utf16Lines());
}
void BM_Re2_TimeMatch(benchmark::State& state)
{
    Re2Match(state, Time, Utf8Lines());
}
void BM_Qt_TimeMatch(benchmark::State& state)
{
    QtMatch(state, Time, Utf16Lines());
}

void BM_Re2_Substitute(benchmark::State& state)
{
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 re(Time, options);
    std::string line;
    std::size_t replaced = 0;
    for (auto _ : state) {
        replaced = 0;
        for (const std::string& source : Utf8Lines()) {
            line.assign(source);
            replaced += static_cast<std::size_t>(RE2::GlobalReplace(&line, re, "TIME"));
        }
    }
    state.counters["replaced"] = static_cast<double>(replaced);
}

void BM_Qt_Substitute(benchmark::State& state)
{
    const QRegularExpression re(QString::fromLatin1(Time));
    const QString with = QStringLiteral("TIME");
    QString line;
    std::size_t replaced = 0;
    for (auto _ : state) {
        replaced = 0;
        for (const QString& source : Utf16Lines()) {
            line = source;
            line.detach();
            const qsizetype before = line.size();
            line.replace(re, with);
            replaced += line.size() != before;
        }
    }
    state.counters["replaced"] = static_cast<double>(replaced);
}

void BM_Re2_Hostile(benchmark::State& state)
{
    Re2Match(state, Hostile, HostileUtf8Lines());
}
void BM_Qt_Hostile(benchmark::State& state)
{
    static const std::vector<QString> lines = [] {
        std::vector<QString> v;
        for (const std::string& s : HostileUtf8Lines())
            v.push_back(QString::fromStdString(s));
        return v;
    }();
    QtMatch(state, Hostile, lines);
}

BENCHMARK(BM_Re2_LineFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_LineFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Re2_TimeMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_TimeMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Re2_Substitute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_Substitute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Re2_Hostile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_Hostile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
