#pragma once

#include "DiffTypes.h"
#include "Progress.h"
#include "Tuning.h"
#include "platform/LargePages.h"

#include <atomic>
#include <cassert>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textdiff {

// How an engine reads its two inputs. Both engines and the record building are written once,
// as templates over one of these two; they differ only where the comments say so.

// List mode: two lists of 32-bit values, positions 0-based.
struct TListAccess {
    static constexpr bool CharacterMode = false;
    static constexpr std::int32_t First = 0; // position of the first element

    TListAccess(std::span<const std::uint32_t> list1, std::span<const std::uint32_t> list2)
        : a(list1.data()), b(list2.data()), size1(static_cast<std::int32_t>(list1.size())),
          size2(static_cast<std::int32_t>(list2.size()))
    {
    }

    bool Equal(std::int32_t i, std::int32_t j) const { return a[i] == b[j]; }
    bool In1(std::int32_t i) const { return i >= 0 && i < size1; }
    bool In2(std::int32_t j) const { return j >= 0 && j < size2; }
    // the record's value fields
    void Set1(TCompareRec& r, std::int32_t i) const { r.int1 = a[i]; }
    void Set2(TCompareRec& r, std::int32_t j) const { r.int2 = b[j]; }
    static void Zero1(TCompareRec& r) { r.int1 = 0; }
    static void Zero2(TCompareRec& r) { r.int2 = 0; }
    static bool SameValues(const TCompareRec& r) { return r.int1 == r.int2; }

    const std::uint32_t* a;
    const std::uint32_t* b;
    std::int32_t size1, size2;
};

// Character mode: two strings of UTF-16 code units, positions 1-based (0: before the first).
struct TCharAccess {
    static constexpr bool CharacterMode = true;
    static constexpr std::int32_t First = 1;

    TCharAccess(std::u16string_view str1, std::u16string_view str2, bool ignoreCase)
        : s1(str1), s2(str2), size1(static_cast<std::int32_t>(str1.size())),
          size2(static_cast<std::int32_t>(str2.size())), FIgnoreCase(ignoreCase)
    {
    }

    char16_t Chr1(std::int32_t i) const
    {
        assert(In1(i));
        return s1[static_cast<std::size_t>(i - 1)];
    }
    char16_t Chr2(std::int32_t j) const
    {
        assert(In2(j));
        return s2[static_cast<std::size_t>(j - 1)];
    }
    // with ignore case, each code unit on its own lower-cased, as a single-character conversion does
    bool CharsEqual(char16_t c1, char16_t c2) const { return c1 == c2 || (FIgnoreCase && LowerEqual(c1, c2)); }
    static bool LowerEqual(char16_t c1, char16_t c2);
    bool Equal(std::int32_t i, std::int32_t j) const { return CharsEqual(Chr1(i), Chr2(j)); }
    bool In1(std::int32_t i) const { return i >= 1 && i <= size1; }
    bool In2(std::int32_t j) const { return j >= 1 && j <= size2; }
    void Set1(TCompareRec& r, std::int32_t i) const { r.chr1 = Chr1(i); }
    void Set2(TCompareRec& r, std::int32_t j) const { r.chr2 = Chr2(j); }
    static void Zero1(TCompareRec& r) { r.chr1 = 0; }
    static void Zero2(TCompareRec& r) { r.chr2 = 0; }
    // the merge check compares the characters exactly, without case folding
    static bool SameValues(const TCompareRec& r) { return r.chr1 == r.chr2; }

    std::u16string_view s1, s2;
    std::int32_t size1, size2;
    bool FIgnoreCase;
};

// Tells whether two ranges share a value, in time proportional to how far it has to look:
// it takes elements from both ends of both sides in turn and stops at the first value that
// the other side has shown already. It works on dense class numbers: list values that are
// dense already (the line classes of TLineClasses) are used as they stand; other values,
// and characters, are numbered once per run, when the first range asks.
class TCommonValues {
public:
    bool Ready() const { return FStamps != nullptr; }
    template <class Access> void Prepare(const Access& acc);
    // positions as the access counts them
    bool Share(std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N);

    // Bounds on a range's fewest deletions (insertions where the first side is the longer):
    // the shorter side's length less the longest common subsequence. low: from how often each
    // value occurs on the two sides; high: from a common subsequence of the values that occur
    // once on each side, in the longest chain that keeps their order on both, and the equal
    // neighbours around them. Linear in the range's length (the chain: its log too). Positions
    // as the access counts them.
    struct TChangeBounds {
        std::int32_t low, high;
    };
    TChangeBounds FewestChangesBounds(std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N);
    void Release();

private:
    void AllocateStamps(std::size_t classes);

    const std::uint32_t* FClass1 = nullptr; // indexed by position
    const std::uint32_t* FClass2 = nullptr;
    std::vector<std::uint32_t> FOwn1, FOwn2; // class numbers made for this run
    // per class, the last check that met the class on side 1 (at 2c) and on side 2 (at 2c + 1)
    platform::SparseArray<std::uint32_t> FStamps;
    std::size_t FClassCount = 0;
    std::uint32_t FStamp = 0;
    // FewestChangesBounds: per class, its counts on the two sides of the range checked; made
    // when the first check asks
    struct TClassCount {
        std::uint16_t count1, count2;
        std::int32_t last2; // the class's last position on side 2
    };
    platform::SparseArray<TClassCount> FCounts;
    // the positions of the values once on each side, and their chain
    std::vector<std::int32_t> FOnce1, FOnce2, FChainEnds, FChainLast, FBefore;
};

// What both engines share: the record list, the counters, the running record R
// and the turning of change runs into records (with pairing into ckModify).
class TDiffEngine {
public:
    virtual ~TDiffEngine() = default;

    virtual bool Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2) = 0;
    virtual bool Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase) = 0;

    void Cancel() { FCancelled = true; }
    void Clear();

    int Count() const { return static_cast<int>(FCompareList.size()); }
    TCompareRec Compares(int index) const { return GetCompare(index); }
    TDiffStats DiffStats() const { return FDiffStats; }
    bool Cancelled() const { return FCancelled; }
    const std::vector<TCompareRec>& CompareList() const { return FCompareList; }
    // During a run, read from the hook: the share of the run's work done, 0 to 1 (an estimate
    // in list mode, made just before the hook is called).
    double Progress() const { return FProgress; }

    void SetProcessMessages(ProcessMessagesHook hook) { FProcessMessages = std::move(hook); }
    // the thresholds and switches of the next runs (TTuning::Plain(): the reference)
    void SetTuning(const TTuning& tuning) { FTuning = tuning; }
    const TTuning& Tuning() const { return FTuning; }

protected:
    TCompareRec GetCompare(int index) const;
    void ProcessMessages()
    {
        if (FProcessMessages)
            FProcessMessages();
    }

    // Turns a run of count changes of one kind, starting at first-input position o1, into
    // records; the elements between the last consumed one and o1 are emitted as matches first.
    // ckNone appends count matches after those.
    template <class Access> void AppendChange(const Access& acc, std::int32_t o1, std::int32_t count, TChangeKind kind);

    // Refuses inputs whose positions do not fit the 32-bit record fields.
    static void CheckSize(std::size_t m, std::size_t n);

    // Whether a range's sides are to be checked for a common value (TTuning::disjoint): a
    // range without one is solved from its two lengths alone.
    bool TriesDisjoint(std::int32_t M, std::int32_t N) const
    {
        return FTuning.disjoint == TUse::Always || (FTuning.disjoint == TUse::Auto && M + N >= FTuning.disjointFrom);
    }
    // True when the range's sides share no value (with common: the check of another thread).
    template <class Access>
    static bool SharesNoValue(TCommonValues& common, const Access& acc, std::int32_t o1, std::int32_t o2,
                              std::int32_t M, std::int32_t N)
    {
        if (!common.Ready())
            common.Prepare(acc);
        return !common.Share(o1, o2, M, N);
    }
    TCommonValues FCommonValues; // released at the end of every run

    std::vector<TCompareRec> FCompareList;
    TDiffStats FDiffStats;
    TCompareRec R;                        // FLastCompareRec / LastCompareRec: the running record
    std::atomic<bool> FCancelled = false; // Cancel may come from another thread
    bool FExecuting = false;
    TWorkEstimate FWork; // list mode: what Progress is made from
    double FProgress = 0;
    TTuning FTuning;

private:
    template <class Access> void MatchStep(const Access& acc);
    // Turns the first record of the trailing run of runKind records into ckModify.
    template <class Access> void PairWithTrailingRun(const Access& acc, TChangeKind runKind);
    // appends a copy of R
    void AppendR()
    {
        if (FCompareList.empty() || FCompareList.back().Kind != R.Kind)
            FRunStart = FCompareList.size();
        FCompareList.push_back(R);
    }

    ProcessMessagesHook FProcessMessages;
    std::size_t FRunStart = 0; // where the trailing run of records of one kind begins
};

// Storage for one diagonal array. Left uninitialised: each range fills the part it uses.
class TDiagBuffer {
public:
    void Allocate(std::size_t count) { FData = std::make_unique_for_overwrite<std::int32_t[]>(count); }
    void Release() { FData.reset(); }
    std::int32_t* data() { return FData.get(); }

private:
    std::unique_ptr<std::int32_t[]> FData;
};

// Frees a pair of diagonal buffers and the common-value check on every way out of a run.
class TDiagBuffersRelease {
public:
    TDiagBuffersRelease(TDiagBuffer& f, TDiagBuffer& b, TCommonValues& common) : F(f), B(b), C(common) {}
    ~TDiagBuffersRelease()
    {
        F.Release();
        B.Release();
        C.Release();
    }
    TDiagBuffersRelease(const TDiagBuffersRelease&) = delete;
    TDiagBuffersRelease& operator=(const TDiagBuffersRelease&) = delete;

private:
    TDiagBuffer& F;
    TDiagBuffer& B;
    TCommonValues& C;
};

// Clears a flag on every way out of a scope.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~FlagGuard() { FFlag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& FFlag;
};

} // namespace textdiff
