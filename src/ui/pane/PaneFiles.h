#pragma once

#include "core/editing/TextBuffer.h"
#include "core/files/DocumentImport.h"
#include "core/files/LinedText.h"
#include "core/files/TextFile.h"

#include "core/files/TextFormat.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileSystemWatcher;
class TDiskChangeBar;
class TTextPane;

// A file's text as a pane takes it: LF between lines (CR LF comes back when it is written); a
// file of ASCII alone in one byte a character. Touches no window: any thread, also before the
// application object exists. A Word document's conversion ends at once when *cancel is set
// (platform::ConversionCancelled is thrown).
using LoadedPaneText = core::PaneFileText;
LoadedPaneText ReadPaneText(const QString& fileName, const std::atomic<bool>* cancel = nullptr);

// A file of the command line made ready for its pane on the thread that read it: the pane's
// buffer with its line index, and for an ASCII text its lines as COMPARE hands them over (see
// TPaneFiles::HandOverTexts), so that the first COMPARE need not split them.
struct PreparedPaneText {
    LoadedPaneText read; // its format (the text itself is in buffer)
    std::shared_ptr<core::TextBuffer> buffer;
    std::optional<core::LinedText> handOver;
};

// The files of the command line, each read on a thread of its own from the moment this is made
// (while the windows are being built).
class LoadedPaneTextReads {
public:
    explicit LoadedPaneTextReads(const QStringList& fileNames);
    std::size_t Count() const { return FReads.size(); }
    // the text of file i, or its file's error; once
    PreparedPaneText Take(std::size_t i) { return FReads[i].get(); }

private:
    std::vector<std::future<PreparedPaneText>> FReads;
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
    void Put(int pane, PreparedPaneText text, const QString& fileName);
    // The files of the command line, read already: each pane takes its text, or its file's
    // error is reported (the error box), in order; whether all were loaded.
    bool OpenFiles(const QStringList& fileNames, LoadedPaneTextReads& reads);
    // UTF-8 without a mark, CR LF; throws when it cannot be written
    void Save(int pane, const QString& fileName);
    // temp1.txt and temp2.txt in folder (ending in '/'): UTF-8 with a mark, CR LF, every
    // character as the pane holds it (a NUL too).
    void WriteHandOverFiles(const QString& folder);
    // The two texts as the hand-over files read back (core::ReadComparedFile), made from the
    // panes' own bytes without the files, when that needs no reading: both panes ASCII and
    // without a CR (split on two threads, or made ready when the file was read); otherwise none.
    // The result window compares them while WriteHandOverFiles writes.
    std::optional<std::array<core::LinedText, 2>> HandOverTexts();
    // Whether a pane's text came from a text file that it can be saved back to.
    bool CanSaveBack(int pane) const;
    // Saves a pane's text back to its file as the file was written (encoding, mark, line ends,
    // the end of the last line; see core::EncodeForFormat), through the safe write. When the file
    // changed on disk since it was loaded or saved, AskOverwriteChanged decides first; false when
    // it said no. Throws naming the file when it cannot be written (the pane stays unsaved).
    bool SaveBack(int pane);
    // Saves a pane's text to a file of the user's choice as the design's Save does (UTF-8, CR LF)
    // and names the pane after it, so that later saves go back there.
    void SaveAs(int pane, const QString& fileName);
    // Whether a pane's text was edited since its file was loaded or saved.
    bool IsUnsaved(int pane) const { return FUnsaved[pane == 0 ? 0 : 1]; }
    // A text of no file (the clipboard's) into a pane as one edit that Undo takes back; the
    // pane is no longer named after a file.
    void PutText(int pane, const QString& text);

    // The bars that say a pane's file changed on disk (Reload / Keep); hidden until it does.
    void SetDiskChangeBars(TDiskChangeBar* left, TDiskChangeBar* right);
    // Reads a pane's file again into it, as one edit that Undo takes back; the bar goes.
    void Reload(int pane);
    // Keeps the pane's text as it is; the bar goes, and saving it back asks before it
    // overwrites what is on disk now.
    void KeepText(int pane);
    // whether the bar of a pane is up
    bool DiskChangeShown(int pane) const;

    // exchanges the panes' texts (each one Undo away) and their names
    void Swap();

    // the file a pane's text was loaded from; empty when it came from none (an undone load
    // gives back the name of the text before it, an emptied pane has none)
    const QString& SourceFile(int pane) const { return FSources[pane == 0 ? 0 : 1]; }
    // how the pane's file was written, as its reader found it; none for a text not from a text file
    const core::TextFormat* SourceFormat(int pane) const { return FFormats[pane == 0 ? 0 : 1].get(); }

    // How a file is read (on a worker thread); tests replace it.
    static std::function<LoadedPaneText(const QString& fileName, const std::atomic<bool>* cancel)> ReadFile;
    // Whether a file that changed on disk since it was loaded may be overwritten by a save back;
    // tests replace it.
    static std::function<bool(QWidget* parent, const QString& fileName)> AskOverwriteChanged;

    // What is known of a file on disk, to tell a change by another program from the program's
    // own writes.
    struct DiskStamp {
        bool exists = false;
        qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
        quint64 inode = 0, device = 0;
        bool operator==(const DiskStamp&) const = default;
    };

signals:
    // the names, or whether a pane is unsaved, changed
    void SourcesChanged();
    // a pane's file changed on disk (its bar is shown)
    void ChangedOnDisk(int pane);

private:
    TTextPane* Pane(int pane) const { return FPanes[pane == 0 ? 0 : 1]; }
    // the file's text, read with the progress window; nothing when cancelled
    std::optional<LoadedPaneText> ReadWithProgress(int pane, const QString& fileName);
    // the name of what the pane holds now, from the steps that brought files in
    // and how that file was written (nothing for a document or a text of no file)
    // (and, in effect, the naming's step: nullptr for FBase)
    QString NameNow(int pane, std::shared_ptr<const core::TextFormat>* format = nullptr,
                    const core::TextBuffer** step = nullptr, bool* unsavedWhenLeft = nullptr);
    void UpdateSources();
    void MarkSaved(int pane);
    void Watch(int pane);
    void FileChanged(const QString& path);
    void ShowDiskChange(int pane, bool shown);

    TTextPane* FPanes[2];
    // Each step that put a file's text (or the other pane's) into a pane, with its name: the
    // newest one in effect names the pane; without one, FBase does. Only watched, never kept
    // alive here, so a step the pane forgets frees its text.
    struct Naming {
        std::weak_ptr<const core::TextBuffer> step;
        QString name;
        std::shared_ptr<const core::TextFormat> format;
        // whether its text had unsaved edits when another took its place (Undo brings that back)
        bool unsavedWhenLeft = false;
    };
    // a file's lines as COMPARE hands them over, made when it was read (PreparedPaneText), for
    // as long as its pane holds that text: the block and size it was made of
    struct PreparedHandOver {
        const char* block = nullptr;
        std::size_t size = 0;
        std::optional<core::LinedText> text;
    };
    PreparedHandOver FHandOver[2];
    void PutBuffer(int pane, std::shared_ptr<core::TextBuffer> buffer, std::optional<core::TextFormat> format,
                   const QString& fileName);
    std::vector<Naming> FNamings[2];
    QString FBase[2];
    std::shared_ptr<const core::TextFormat> FBaseFormat[2];
    bool FBaseUnsaved[2] = {false, false};
    const core::TextBuffer* FEffective[2] = {nullptr, nullptr}; // the naming's step in effect
    QString FSources[2];
    std::shared_ptr<const core::TextFormat> FFormats[2];
    std::uint64_t FSavedEdit[2] = {0, 0}; // the pane's edit count when its text was as on disk
    bool FUnsaved[2] = {false, false};
    DiskStamp FStamps[2];
    TDiskChangeBar* FBars[2] = {nullptr, nullptr};
    QFileSystemWatcher* FWatcher = nullptr;
    QTimer FRewatch; // looks again for a file replaced by a rename, until it is back
};
