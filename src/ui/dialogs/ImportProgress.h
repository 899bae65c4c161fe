#pragma once

// Reading a file that may take long (a Word document is converted by another program) on a
// worker thread, with a progress window that can cancel it; the window's event loop goes on.

#include <QString>

#include <atomic>
#include <functional>
#include <string>

class QWidget;

// How a read run with the progress window ended.
enum class TReadOutcome { roRead, roCancelled, roFailed };

// The progress window shows only when the work has not ended after this long.
inline constexpr int ImportProgressDelayMs = 300;

// Runs work on a worker thread; meanwhile the calling thread's event loop goes on (the first
// ImportProgressDelayMs without user input, so that nothing is clicked twice). Then a modal
// progress window shows label (as plain text) and a Cancel button; Cancel, Esc or closing that
// window sets the flag work is given and returns roCancelled at once, without waiting for work,
// which ends on its own and whose result is dropped. An exception from work gives roFailed with
// its message in *error.
TReadOutcome RunWithProgress(QWidget* parent, const QString& label,
                             std::function<void(const std::atomic<bool>& cancel)> work, QString* error = nullptr);

struct TDocumentRead {
    TReadOutcome Outcome = TReadOutcome::roFailed;
    std::u16string Text; // roRead: the file's lines, each ended by LF
    QString Error;       // roFailed: why, naming the file
};

// The text of a file as a pane loads it (core::FileToText with LF line ends: a Word document
// converted, a text file decoded), read with RunWithProgress; Cancel ends a conversion at once.
TDocumentRead ReadDocumentWithProgress(QWidget* parent, const QString& fileName);
