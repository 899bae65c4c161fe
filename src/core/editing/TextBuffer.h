#pragma once

#include "platform/LargePages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The start of every line of a text, sorted: 4 bytes a line while every start fits in 32 bits,
// 8 bytes from the first that does not (a text past 4 Gi units).
class LineStarts {
public:
    std::size_t size() const { return FWide ? FWideStarts.size() : FStarts.size(); }
    std::size_t operator[](std::size_t i) const { return FWide ? FWideStarts[i] : FStarts[i]; }
    // empty, 4 bytes a line again
    void clear();
    void push_back(std::size_t start);
    // the starts from index from on moved by delta (they stay sorted)
    void Shift(std::size_t from, std::ptrdiff_t delta);
    // removes [first, last); puts starts (sorted, fitting between their neighbours) before index at
    void Erase(std::size_t first, std::size_t last);
    void Insert(std::size_t at, const std::vector<std::size_t>& starts);
    // the index of the first start after pos
    std::size_t UpperBound(std::size_t pos) const;

private:
    void Widen();

    std::vector<std::uint32_t> FStarts;
    std::vector<std::size_t> FWideStarts;
    bool FWide = false;
};

// An editable text of UTF-16 code units with LF between its lines, kept in a gap buffer beside
// the start of every line: an edit costs the distance the gap moves plus one pass over the line
// starts after it, never a copy of the whole text; a text handed in is taken over as it is.
// A text of ASCII alone (a loaded file, mostly) is kept in one byte a character until the first
// edit, or the first caller that needs all of it as UTF-16, makes it UTF-16.
class TextBuffer {
public:
    TextBuffer();

    // Takes the text over; its lines end with LF alone (CR is an ordinary character here).
    void Assign(std::u16string text);
    // The same for a text of ASCII characters only (size bytes below 0x80), kept as it is.
    void AssignAscii(platform::LargeArray<char> text, std::size_t size);
    // the same for a block that others may share (never written to)
    void AssignAscii(std::shared_ptr<const char[]> text, std::size_t size);

    std::size_t Size() const { return FCapacity - GapSize(); }
    bool Empty() const { return Size() == 0; }
    char16_t At(std::size_t pos) const
    {
        if (FAscii)
            return static_cast<char16_t>(FAsciiText.get()[pos]);
        return pos < FGapStart ? FData[pos] : FData[pos + GapSize()];
    }
    // whether the text is still kept in one byte a character, and those bytes
    bool IsAscii() const { return FAscii; }
    std::string_view AsciiText() const
    {
        return FAscii ? std::string_view(FAsciiText.get(), Size()) : std::string_view();
    }
    // the block that AsciiText lies in (null for a UTF-16 text): never written to once
    // assigned, so that others may keep it after this buffer has moved on
    std::shared_ptr<const char[]> AsciiBlock() const { return FAscii ? FAsciiText : nullptr; }

    // At least one line: an empty text is one empty line, and a final LF starts a last, empty one.
    std::size_t LineCount() const { return FLineStarts.size(); }
    std::size_t LineStart(std::size_t line) const { return FLineStarts[line]; }
    // without its LF
    std::size_t LineLength(std::size_t line) const;
    std::size_t LineEnd(std::size_t line) const { return LineStart(line) + LineLength(line); }
    // the line that holds pos (pos == Size() lies in the last line)
    std::size_t LineOf(std::size_t pos) const;
    // the line with the most code units, as of the last Assign (edits do not update it)
    std::size_t LongestLineAtAssign() const { return FLongest; }

    // a copy of [pos, pos + count)
    std::u16string Text(std::size_t pos, std::size_t count) const;
    void Copy(std::size_t pos, std::size_t count, char16_t* out) const;
    // the whole text, without copying it: the gap is moved to the end first (an ASCII text
    // becomes UTF-16 for good)
    std::u16string_view View();

    void Insert(std::size_t pos, std::u16string_view text);
    void Erase(std::size_t pos, std::size_t count);
    // Hands the whole text out and is empty after: a text taken over and not edited since is
    // moved out, not copied.
    std::u16string Release();

    // Exchanges the whole texts of two buffers, line indexes included: nothing is copied.
    void Swap(TextBuffer& other) noexcept;
    // A copy of the whole text with its line index (not scanned again); an ASCII text stays
    // in one byte a character and shares the other's block.
    void CopyFrom(const TextBuffer& other);
    // Replaces [pos, pos + count) with text, keeping an ASCII text in one byte a character
    // when text is ASCII too (the text is copied once, without a gap: for rare, large edits).
    void ReplaceKeepingAscii(std::size_t pos, std::size_t count, std::u16string_view text);

private:
    std::size_t GapSize() const { return FGapEnd - FGapStart; }
    void MoveGap(std::size_t pos);
    void Reserve(std::size_t extra);
    void IndexLines();
    // an ASCII text becomes UTF-16, with room for extra more units in its gap
    void Widen(std::size_t extra);
    // FData for where the text now lies
    void PointAtData();

    // text before the gap, the gap, text after it: in the string handed in until the first
    // edit needs a gap, then in memory of our own (large pages, not cleared: written before it is read)
    std::u16string FAssigned;
    platform::LargeArray<char16_t> FGrown;
    char16_t* FData = nullptr;
    std::size_t FCapacity = 0;
    std::size_t FGapStart = 0, FGapEnd = 0;
    // or, until then, an ASCII text in one byte a character (FData unused), in a block that
    // is never changed: an edit makes a new one
    std::shared_ptr<const char[]> FAsciiText;
    bool FAscii = false;
    LineStarts FLineStarts;
    std::size_t FLongest = 0;
};

// The undo and redo history of a TextBuffer: each step replaces text at one place. Typing
// one character after the other, and deleting backwards or forwards in a row, make one step.
class EditHistory {
public:
    // Block: a block of lines or a whole text put in at once (copied across, swapped, loaded);
    // never joined, and it keeps an ASCII text in one byte a character.
    enum class Kind { Typing, Deleting, Other, Block };
    struct Step {
        std::size_t pos;
        std::u16string removed, inserted;
        Kind kind;
        // or a whole text exchanged: the other text, which Undo and Redo swap with the buffer's
        std::shared_ptr<TextBuffer> whole = {};
    };

    void Clear();
    // Records an edit that has been made; joins it to the step before when it continues it.
    void Record(Step step);
    // Breaks a run of typing, so that the next edit starts a new step (the caret moved).
    void Seal() { FSealed = true; }

    bool CanUndo() const { return FDone > 0; }
    bool CanRedo() const { return FDone < FSteps.size(); }
    // whether the step Undo (Redo) would take exchanges the whole text
    bool UndoIsWhole() const { return CanUndo() && FSteps[FDone - 1].whole; }
    bool RedoIsWhole() const { return CanRedo() && FSteps[FDone].whole; }
    // whether the step that took a whole text over and keeps whole is done (not undone)
    bool IsDone(const TextBuffer* whole) const;
    // Undoes the newest step on buffer; returns where the caret goes (after what it put back).
    std::size_t Undo(TextBuffer& buffer);
    std::size_t Redo(TextBuffer& buffer);

private:
    std::vector<Step> FSteps;
    std::size_t FDone = 0;
    bool FSealed = true;
};

// LF for CR LF and for a lone CR, as the panes keep their lines.
std::u16string WithLfBreaks(std::u16string_view text);

} // namespace core
