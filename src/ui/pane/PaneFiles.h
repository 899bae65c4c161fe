#pragma once

#include "core/editing/TextBuffer.h"
#include "core/files/DocumentImport.h"
#include "core/files/TextFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TTextPane;

// A file's text as a pane takes it: LF between lines (CR LF comes back when it is written); a
// file of ASCII alone in one byte a character. Touches no window: any thread, also before the
// application object exists. A Word document's conversion ends at once when *cancel is set
// (platform::ConversionCancelled is thrown).
using LoadedPaneText = core::PaneFileText;
LoadedPaneText ReadPaneText(const QString& fileName, const std::atomic<bool>* cancel = nullptr);

// The files of the command line, each read on a thread of its own from the moment this is made
// (while the windows are being built).
class LoadedPaneTextReads {
public:
    explicit LoadedPaneTextReads(const QStringList& fileNames);
    std::size_t Count() const { return FReads.size(); }
    // the text of file i, or its file's error; once
    LoadedPaneText Take(std::size_t i) { return FReads[i].get(); }

private:
    std::vector<std::future<LoadedPaneText>> FReads;
};

// The files of the two panes (0: Text #1, 1: Text #2): loading, drops, saving, the hand-over
// files of COMPARE and the files of the command line, and the name of the file each pane's text
// came from. A file is read whole before it goes into its pane, as one edit that the pane's
// Undo takes back; a file that cannot be read leaves the pane as it was. A pane is named after
// a file only once that file's text is in it; an emptied pane has no name.
class TPaneFiles : public QObject {
    Q_OBJECT
public:
    TPaneFiles(TTextPane* left, TTextPane* right, QObject* parent = nullptr);

    // Read on a worker thread, with a progress window and its Cancel when it takes long (a
    // Word document's conversion); a cancelled load changes nothing. Throws naming the file
    // when it cannot be read.
    void Load(int pane, const QString& fileName);
    // Files dropped on a pane, read one after the other as Load reads them, each replacing the
    // one before (the last one stays), as one edit; a file that cannot be read ends the loop,
    // thrown, as a cancel ends it, and the pane holds the file before it (or its own text).
    void Drop(int pane, const QStringList& fileNames);
    // A text read already (the command line's): into the pane, named after its file.
    void Put(int pane, LoadedPaneText text, const QString& fileName);
    // The files of the command line, read already: each pane takes its text, or its file's
    // error is reported (the error box), in order; whether all were loaded.
    bool OpenFiles(const QStringList& fileNames, LoadedPaneTextReads& reads);
    // UTF-8 without a mark, CR LF; throws when it cannot be written
    void Save(int pane, const QString& fileName);
    // temp1.txt and temp2.txt in folder (ending in '/'): UTF-8 with a mark, CR LF, every
    // character as the pane holds it (a NUL too)
    void WriteHandOverFiles(const QString& folder);
    // exchanges the panes' texts (each one Undo away) and their names
    void Swap();

    // the file a pane's text was loaded from; empty when it came from none (an undone load
    // gives back the name of the text before it, an emptied pane has none)
    const QString& SourceFile(int pane) const { return FSources[pane == 0 ? 0 : 1]; }

    // How a file is read (on a worker thread); tests replace it.
    static std::function<LoadedPaneText(const QString& fileName, const std::atomic<bool>* cancel)> ReadFile;

signals:
    void SourcesChanged();

private:
    TTextPane* Pane(int pane) const { return FPanes[pane == 0 ? 0 : 1]; }
    // the file's text, read with the progress window; nothing when cancelled
    std::optional<LoadedPaneText> ReadWithProgress(int pane, const QString& fileName);
    // the name of what the pane holds now, from the steps that brought files in
    QString NameNow(int pane);
    void UpdateSources();

    TTextPane* FPanes[2];
    // Each step that put a file's text (or the other pane's) into a pane, with its name: the
    // newest one in effect names the pane; without one, FBase does. Only watched, never kept
    // alive here, so a step the pane forgets frees its text.
    struct Naming {
        std::weak_ptr<const core::TextBuffer> step;
        QString name;
    };
    std::vector<Naming> FNamings[2];
    QString FBase[2];
    QString FSources[2];
};
