#pragma once

#include "core/editing/TextBuffer.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace core {

// The text of a pane: the buffer and its undo history together. Every change goes through
// Replace (or Undo / Redo), which records its own undo step, so no caller has to remember to.
class TextDocument {
public:
    using Kind = EditHistory::Kind;
    // What an edit touched, for those who keep something per line.
    struct Change {
        std::size_t firstLine = 0; // the first line that changed
        bool linesMoved = false;   // lines were added or removed (else only firstLine changed)
        std::size_t caret = 0;     // where the caret goes: after the text put in
        bool wholeText = false;    // the whole text was exchanged (its longest line with it)
    };

    const TextBuffer& Buffer() const { return FText; }
    // the whole text, without copying it (valid until the next edit)
    std::u16string_view View() { return FText.View(); }

    // Takes a new text over (lines ending with LF alone) and forgets the history.
    void Assign(std::u16string text);
    // The same for a text of ASCII characters only, kept in one byte a character.
    void AssignAscii(platform::LargeArray<char> text, std::size_t size);
    // Takes another text over whole as one undo step, so that Undo brings the text before back:
    // the two buffers are exchanged, nothing is copied (text holds the old one after).
    // forgetEarlier: the steps before go, so that no more than the text before is kept.
    Change AssignAsStep(std::shared_ptr<TextBuffer> text, bool forgetEarlier = false);
    // Replaces [pos, pos + count) with text and records the undo step; typing and deleting in a
    // row join the step before (see EditHistory). Nothing changes when both are empty.
    Change Replace(std::size_t pos, std::size_t count, std::u16string_view text, Kind kind = Kind::Other);
    // Breaks a run of typing: the caret moved.
    void Seal() { FHistory.Seal(); }

    bool CanUndo() const { return FHistory.CanUndo(); }
    // whether the AssignAsStep that was given whole is done (not undone, nor forgotten)
    bool IsDone(const TextBuffer* whole) const { return FHistory.IsDone(whole); }
    bool CanRedo() const { return FHistory.CanRedo(); }
    // any lines may have moved; the caret goes after what came back
    Change Undo();
    Change Redo();

private:
    TextBuffer FText;
    EditHistory FHistory;
};

} // namespace core

namespace core {

// Where the caret may stand: between grapheme clusters (a letter with its combining marks, an
// emoji with its modifiers and joiners, a flag, a Hangul syllable of jamo), and on either side
// of a line break. They look at most a few hundred code units around pos within its line.
std::size_t NextCursor(const TextBuffer& text, std::size_t pos);
std::size_t PreviousCursor(const TextBuffer& text, std::size_t pos);
// pos itself when the caret may stand there, else the start of the cluster it lies in
std::size_t CursorAtOrBefore(const TextBuffer& text, std::size_t pos);
// Where Backspace at pos deletes from: the start of the cluster before it, except that a
// letter with combining marks loses only its last mark (so that an accent typed wrong can be
// typed again).
std::size_t BackspaceStart(const TextBuffer& text, std::size_t pos);

} // namespace core
