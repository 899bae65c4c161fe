// Replays the inputs the fuzzer has kept: crash inputs (regressions/) and a slice of the
// corpus it grew (corpus/), which reaches most branches of both engines. Every input must
// still pass the fuzzer's checks, and the records of the inputs listed in record-digests.txt
// must not change: the engines' alignments are part of what the program shows.

#include "FuzzChecks.h"
#include "support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

const char* const DigestFile = VELQUIST_FUZZ_DIR "/record-digests.txt";

std::vector<std::filesystem::path> KeptInputs()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : {VELQUIST_FUZZ_DIR "/regressions", VELQUIST_FUZZ_DIR "/corpus"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Bytes(const std::filesystem::path& file)
{
    return testsupport::ReadFile(file.string());
}

std::uint64_t Digest(const std::string& bytes)
{
    return fuzzchecks::RecordsDigest(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// "folder/name" of a kept input, as the digest file names it
std::string Key(const std::filesystem::path& file)
{
    return file.parent_path().filename().string() + "/" + file.filename().string();
}

} // namespace

TEST(FuzzRegressions, EveryKeptInputPasses)
{
    int replayed = 0;
    for (const auto& file : KeptInputs()) {
        const std::string bytes = Bytes(file);
        EXPECT_EQ(fuzzchecks::InputFault(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << Key(file);
        ++replayed;
    }
    EXPECT_GT(replayed, 100);
}

TEST(FuzzRegressions, RecordsOfKeptInputsAreUnchanged)
{
    std::map<std::string, std::string> expected;
    std::ifstream in(DigestFile);
    std::string key, digest;
    while (in >> key >> digest)
        expected[key] = digest;
    ASSERT_GT(expected.size(), 100u) << DigestFile;
    int compared = 0;
    for (const auto& file : KeptInputs()) {
        const auto it = expected.find(Key(file));
        if (it == expected.end())
            continue; // kept by a later fuzzing run: DISABLED_WriteRecordDigests adds it
        char actual[17];
        std::snprintf(actual, sizeof actual, "%016llx", static_cast<unsigned long long>(Digest(Bytes(file))));
        EXPECT_EQ(actual, it->second) << Key(file);
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(expected.size())) << "inputs named in the digest file are missing";
}

// Run on purpose only (--gtest_also_run_disabled_tests), after a change that is meant to
// alter alignments, or to take in new corpus inputs.
TEST(FuzzRegressions, DISABLED_WriteRecordDigests)
{
    std::ofstream out(DigestFile);
    for (const auto& file : KeptInputs()) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %016llx\n", Key(file).c_str(),
                      static_cast<unsigned long long>(Digest(Bytes(file))));
        out << line;
    }
}

TEST(FuzzRegressions, SecondThreadGivesTheRecordsOfOne)
{
    // the kept inputs reach most branches of the sequence comparison: with its second thread on
    // every run (not only on long lists) the records must be those of one thread
    int compared = 0;
    for (const auto& file : KeptInputs()) {
        const std::string bytes = Bytes(file);
        const fuzzchecks::Inputs in =
            fuzzchecks::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        textdiff::TNPDiff alone, helped;
        alone.SetTuning({.secondThread = textdiff::TUse::Never});
        helped.SetTuning({.secondThread = textdiff::TUse::Always});
        ASSERT_TRUE(alone.Execute(in.a, in.b)) << Key(file);
        ASSERT_TRUE(helped.Execute(in.a, in.b)) << Key(file);
        EXPECT_EQ(enginechecks::RecordsDifference(alone, helped), "") << Key(file);
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

TEST(FuzzRegressions, BandSearchByEventsGivesTheRecordsOfThePlainSweeps)
{
    // every range's band search driven by events from its second sweep on, on one thread and
    // with the second thread: the records of the plain sweeps
    int compared = 0;
    for (const auto& file : KeptInputs()) {
        const std::string bytes = Bytes(file);
        const fuzzchecks::Inputs in =
            fuzzchecks::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        textdiff::TNPDiff plain;
        plain.SetTuning({.events = textdiff::TUse::Never, .secondThread = textdiff::TUse::Never});
        ASSERT_TRUE(plain.Execute(in.a, in.b)) << Key(file);
        for (const textdiff::TUse helper : {textdiff::TUse::Never, textdiff::TUse::Always}) {
            textdiff::TNPDiff events;
            events.SetTuning({.events = textdiff::TUse::Always, .secondThread = helper});
            ASSERT_TRUE(events.Execute(in.a, in.b)) << Key(file);
            EXPECT_EQ(enginechecks::RecordsDifference(plain, events), "")
                << Key(file) << ", second thread " << (helper == textdiff::TUse::Always);
        }
        ++compared;
    }
    EXPECT_GT(compared, 100);
}
