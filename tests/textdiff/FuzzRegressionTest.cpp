// Replays the inputs the fuzzer has kept: crash inputs (regressions/) and a slice of the
// corpus it grew (corpus/), which reaches most branches of both engines.

#include "FuzzChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(FuzzRegressions, EveryKeptInputPasses)
{
    int replayed = 0;
    for (const char* folder : {VELQUIST_FUZZ_DIR "/regressions", VELQUIST_FUZZ_DIR "/corpus"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().filename().string());
            fuzzchecks::CheckInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 100);
}
