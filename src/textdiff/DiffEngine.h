#pragma once

#include "DiffTypes.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textdiff {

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

    void SetProcessMessages(ProcessMessagesHook hook) { FProcessMessages = std::move(hook); }

protected:
    TCompareRec GetCompare(int index) const;
    void ProcessMessages() {
        if (FProcessMessages)
            FProcessMessages();
    }

    // o1 is the first-input position where the run starts; the elements between the
    // last consumed one and o1 are emitted as matches first.
    void AppendChangeInt(std::int32_t o1, std::int32_t count, TChangeKind kind, bool noneAppendsCount);
    void AppendChangeChr(std::int32_t o1, std::int32_t count, TChangeKind kind);

    std::uint32_t Value1(std::int32_t i) const { return FList1[static_cast<std::size_t>(i)]; }
    std::uint32_t Value2(std::int32_t j) const { return FList2[static_cast<std::size_t>(j)]; }
    bool In1(std::int32_t i) const { return i >= 0 && static_cast<std::size_t>(i) < FList1.size(); }
    bool In2(std::int32_t j) const { return j >= 0 && static_cast<std::size_t>(j) < FList2.size(); }
    // character mode: 1-based positions
    bool InStr1(std::int32_t i) const { return i >= 1 && static_cast<std::size_t>(i) <= FStr1.size(); }
    bool InStr2(std::int32_t j) const { return j >= 1 && static_cast<std::size_t>(j) <= FStr2.size(); }
    char16_t Chr1(std::int32_t i) const { return FStr1[static_cast<std::size_t>(i - 1)]; }
    char16_t Chr2(std::int32_t j) const { return FStr2[static_cast<std::size_t>(j - 1)]; }
    bool CharsEqual(char16_t c1, char16_t c2) const;

    // Refuses inputs whose positions do not fit the 32-bit record fields.
    static void CheckSize(std::size_t m, std::size_t n);

    std::vector<TCompareRec> FCompareList;
    TDiffStats FDiffStats;
    TCompareRec R; // FLastCompareRec / LastCompareRec: the running record
    bool FCancelled = false;
    bool FExecuting = false;
    bool FIgnoreCase = false;
    std::span<const std::uint32_t> FList1, FList2;
    std::u16string_view FStr1, FStr2;

private:
    void MatchStep();
    void MatchStepChr();
    // Turns the first record of the trailing run of runKind records into ckModify.
    void PairWithTrailingRun(TChangeKind runKind, bool chrMode);

    ProcessMessagesHook FProcessMessages;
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

// Frees a pair of diagonal buffers on every way out of a run.
class TDiagBuffersRelease {
public:
    TDiagBuffersRelease(TDiagBuffer& f, TDiagBuffer& b) : F(f), B(b) {}
    ~TDiagBuffersRelease()
    {
        F.Release();
        B.Release();
    }
    TDiagBuffersRelease(const TDiagBuffersRelease&) = delete;
    TDiagBuffersRelease& operator=(const TDiagBuffersRelease&) = delete;

private:
    TDiagBuffer& F;
    TDiagBuffer& B;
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
