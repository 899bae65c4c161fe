#pragma once

#include "core/files/LinedText.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QTimer;
class TFormTextCompare;
class TTextPane;

// A pane's whole text as a comparison takes it: one copy, without moving the pane's gap (a text
// still in one byte a character is copied as its bytes, which are valid UTF-8)...
struct PaneTextCopy {
    std::u16string text;
    core::Utf8Text bytes;
    bool ascii = false;
};
PaneTextCopy CopyPaneText(const TTextPane& pane);
// ... and its lines found (on any thread).
core::LinedText LineUp(PaneTextCopy copy);
// Both at once.
core::LinedText PaneLinedText(const TTextPane& pane);

// "Follow edits": a result window whose texts came from the panes compares again by itself a
// moment after a pane has changed (typed, pasted, copied across, undone). Only the texts that
// changed are taken again; a comparison going on is cancelled first; the top line and the
// selected row stay on the same line numbers. Off, the window keeps its picture.
class TFollowEdits : public QObject {
    Q_OBJECT
public:
    // Puts its check box beside the window's view choices.
    explicit TFollowEdits(TFormTextCompare* form);

    // The panes the texts came from (the window follows them from now on).
    void SetPanes(TTextPane* left, TTextPane* right);
    // Sets the check box without writing the settings.
    void SetOn(bool on);
    bool On() const;
    // Both panes' texts have just been taken for a comparison (a copy across).
    void TextsTaken();
    // whether a pane has changed since its text was taken for the comparison
    bool Behind(int side) const { return FBehind[side == 0 ? 0 : 1]; }
    // whether a comparison that follows is due or going on
    bool Pending() const;

    QCheckBox* CheckBox; // "Follow edits"
    // how long after the last change the comparison starts
    static inline int DelayMs = 300;
    // how long the window thread spent on the last copy of the panes' texts, in nanoseconds
    static inline qint64 LastCopyNs = 0;

signals:
    // A comparison that followed the panes has ended and the view is back on its lines.
    void Followed();

private:
    struct Place {
        qsizetype line[2] = {-1, -1}; // the line on each side; -1 for none
    };
    void PaneChanged(int side);
    void Toggled(bool on);
    void Follow();
    // the copies of the Follow of that generation, into memory made ready on a worker
    void CopyInto(std::uint64_t generation, const std::shared_ptr<void>& rooms);
    // the texts taken by the Follow of that generation, their lines found
    void Taken(std::uint64_t generation, std::optional<core::LinedText> text1, std::optional<core::LinedText> text2);
    Place PlaceOfRow(int row) const;
    int RowOfPlace(const Place& place) const;
    void Restore(const Place& top, const Place& current, bool hadFocus);

    TFormTextCompare* FForm;
    std::array<QPointer<TTextPane>, 2> FPanes;
    std::array<bool, 2> FBehind{};
    std::array<std::uint64_t, 2> FTaken{}; // each pane's edit count when its text was taken
    QTimer* FTimer;
    bool FRunning = false;           // a comparison that follows goes on
    std::array<bool, 2> FInFlight{}; // a text taken whose lines are being found
    std::uint64_t FGeneration = 0;   // of the last Follow
};
