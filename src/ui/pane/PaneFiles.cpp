#include "ui/pane/PaneFiles.h"

#include "core/files/DocumentImport.h"
#include "core/files/SafeWrite.h"
#include "core/files/TextSave.h"
#include "platform/FileName.h"
#include "ui/BusyCursor.h"
#include "ui/SlotGuard.h"
#include "ui/dialogs/ImportProgress.h"
#include "ui/pane/DiskChangeBar.h"
#include "ui/pane/PaneEdits.h"
#include "ui/pane/TextPane.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

LoadedPaneText ReadPaneText(const QString& fileName, const std::atomic<bool>* cancel)
{
    const std::string name = platform::FileNameBytes(fileName);
    if (core::IsDocumentName(name)) {
        LoadedPaneText read;
        read.text = core::FileToText(name, u"\n", cancel); // converted: the one read that can take long
        return read;
    }
    return core::ReadPaneFile(name); // read once
}

namespace {

// A pane's ASCII text as its hand-over file reads back, made from the pane's bytes (shared, not
// copied): without a CR, the file's lines are the pane's, each LF written as CR LF ending a line
// as it did; a text with a CR (ordinary in a pane, a line end in the file) gives none.
std::optional<core::LinedText> HandOverText(std::shared_ptr<const char[]> block, std::string_view bytes)
{
    if (!block || std::memchr(bytes.data(), '\r', bytes.size()))
        return std::nullopt;
    try {
        return core::LinedText(core::Utf8Text{std::move(block), bytes});
    } catch (const std::exception&) {
        return std::nullopt; // the file read back says why
    }
}

template <class F> auto OnThread(const F& f)
{
    try {
        return std::async(std::launch::async, f);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, f); // no thread to be had
    }
}

} // namespace

namespace {

PreparedPaneText PrepareForPane(const QString& fileName)
{
    PreparedPaneText prepared;
    prepared.read = ReadPaneText(fileName);
    prepared.buffer = std::make_shared<core::TextBuffer>();
    if (prepared.read.ascii) {
        // the pane's line index here, the lines COMPARE hands over on a thread of their own
        const std::size_t size = prepared.read.ascii->size;
        std::shared_ptr<const char[]> block(std::move(prepared.read.ascii->data));
        prepared.read.ascii.reset();
        auto handOver = OnThread([block, size] { return HandOverText(block, std::string_view(block.get(), size)); });
        prepared.buffer->AssignAscii(std::move(block), size);
        prepared.handOver = handOver.get();
    } else {
        prepared.buffer->Assign(std::move(prepared.read.text));
    }
    return prepared;
}

} // namespace

LoadedPaneTextReads::LoadedPaneTextReads(const QStringList& fileNames)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(fileNames.size(), 2); ++i)
        FReads.push_back(OnThread([name = fileNames[i]] { return PrepareForPane(name); }));
}

std::function<LoadedPaneText(const QString&, const std::atomic<bool>*)> TPaneFiles::ReadFile = ReadPaneText;

std::function<bool(QWidget*, const QString&)> TPaneFiles::AskOverwriteChanged = [](QWidget* parent,
                                                                                   const QString& fileName) {
    return QMessageBox::warning(parent, QStringLiteral("Save"),
                                QStringLiteral("%1 changed on disk since it was loaded.\n\nOverwrite it with this "
                                               "text?")
                                    .arg(fileName),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
};

namespace {

// a pane's text as UTF-8, each LF as CR LF, straight from the pane's storage
void SavePaneText(const QString& fileName, TTextPane& pane, bool byteOrderMark, core::WriteTarget target)
{
    if (pane.Text().IsAscii()) {
        core::SaveAsciiTextUtf8(fileName, pane.Text().AsciiText(), byteOrderMark, target);
        return;
    }
    const std::u16string_view text = pane.TextView();
    core::SaveTextUtf8(fileName, QStringView(text.data(), static_cast<qsizetype>(text.size())), byteOrderMark, target);
}

TPaneFiles::DiskStamp StampOf(const QString& fileName)
{
    TPaneFiles::DiskStamp stamp;
    struct stat st {};
    if (fileName.isEmpty() || ::stat(platform::FileNameBytes(fileName).c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<qint64>(st.st_size);
    stamp.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = static_cast<quint64>(st.st_ino);
    stamp.device = static_cast<quint64>(st.st_dev);
    return stamp;
}

} // namespace

TPaneFiles::TPaneFiles(TTextPane* left, TTextPane* right, QObject* parent)
    : QObject(parent), FPanes{left, right}, FWatcher(new QFileSystemWatcher(this))
{
    for (TTextPane* pane : FPanes)
        connect(pane, &TTextPane::textChanged, this, &TPaneFiles::UpdateSources); // also an Undo
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { RunGuarded([&] { FileChanged(path); }); });
    // an editor that saves by renaming a new file over the old one takes the watch with it: the
    // name is looked at again until it is there once more
    FRewatch.setInterval(200);
    connect(&FRewatch, &QTimer::timeout, this, [this] {
        bool waiting = false;
        for (int pane = 0; pane < 2; ++pane) {
            if (!CanSaveBack(pane) || FWatcher->files().contains(FSources[pane]))
                continue;
            if (QFileInfo::exists(FSources[pane]))
                RunGuarded([&] { FileChanged(FSources[pane]); });
            else
                waiting = true;
        }
        if (!waiting)
            FRewatch.stop();
    });
}

QString TPaneFiles::NameNow(int pane, std::shared_ptr<const core::TextFormat>* format, const core::TextBuffer** step,
                            bool* unsavedWhenLeft)
{
    if (format)
        format->reset();
    if (step)
        *step = nullptr;
    if (unsavedWhenLeft)
        *unsavedWhenLeft = false;
    if (Pane(pane)->IsEmpty())
        return {}; // an emptied pane holds no file's text
    std::vector<Naming>& namings = FNamings[pane];
    std::erase_if(namings, [](const Naming& n) { return n.step.expired(); }); // forgotten by the pane
    for (auto n = namings.rbegin(); n != namings.rend(); ++n)
        if (const auto taken = n->step.lock(); Pane(pane)->IsTakenOver(taken.get())) {
            if (format)
                *format = n->format;
            if (step)
                *step = taken.get();
            if (unsavedWhenLeft)
                *unsavedWhenLeft = n->unsavedWhenLeft;
            return n->name;
        }
    if (format)
        *format = FBaseFormat[pane];
    if (unsavedWhenLeft)
        *unsavedWhenLeft = FBaseUnsaved[pane];
    return FBase[pane];
}

void TPaneFiles::UpdateSources()
{
    bool changed = false;
    for (int pane = 0; pane < 2; ++pane) {
        std::shared_ptr<const core::TextFormat> format;
        const core::TextBuffer* step = nullptr;
        bool unsavedWhenLeft = false;
        QString name = NameNow(pane, &format, &step, &unsavedWhenLeft);
        FFormats[pane] = std::move(format);
        if (step != FEffective[pane]) {
            // another text came back whole (an Undo or Redo of a load): as saved as it was then
            FEffective[pane] = step;
            FSavedEdit[pane] = unsavedWhenLeft ? std::uint64_t(-1) : Pane(pane)->EditCount();
        }
        if (name != FSources[pane]) {
            const QString old = FSources[pane];
            FSources[pane] = std::move(name);
            changed = true;
            if (!old.isEmpty() && old != FSources[1 - pane])
                FWatcher->removePath(old);
            ShowDiskChange(pane, false);
            FStamps[pane] = StampOf(FSources[pane]);
            Watch(pane);
        }
        const bool unsaved = !FSources[pane].isEmpty() && Pane(pane)->EditCount() != FSavedEdit[pane];
        if (unsaved != FUnsaved[pane]) {
            FUnsaved[pane] = unsaved;
            changed = true;
        }
    }
    if (changed)
        emit SourcesChanged();
}

void TPaneFiles::MarkSaved(int pane)
{
    FSavedEdit[pane] = Pane(pane)->EditCount();
    FStamps[pane] = StampOf(FSources[pane]);
    if (FUnsaved[pane]) {
        FUnsaved[pane] = false;
        emit SourcesChanged();
    }
}

void TPaneFiles::Watch(int pane)
{
    if (!CanSaveBack(pane))
        return; // a document is not saved back, nor watched
    if (!FWatcher->files().contains(FSources[pane]) && !FWatcher->addPath(FSources[pane]))
        FRewatch.start();
}

void TPaneFiles::FileChanged(const QString& path)
{
    for (int pane = 0; pane < 2; ++pane) {
        if (FSources[pane] != path || !CanSaveBack(pane))
            continue;
        const DiskStamp now = StampOf(path);
        if (!now.exists) {
            FRewatch.start(); // replaced by a rename, or gone: looked at again once it is back
            continue;
        }
        Watch(pane);
        if (now == FStamps[pane])
            continue; // the program's own save, or nothing changed
        ShowDiskChange(pane, true);
        emit ChangedOnDisk(pane);
    }
}

void TPaneFiles::SetDiskChangeBars(TDiskChangeBar* left, TDiskChangeBar* right)
{
    FBars[0] = left;
    FBars[1] = right;
    for (int pane = 0; pane < 2; ++pane) {
        connect(FBars[pane], &TDiskChangeBar::ReloadClicked, this, [this, pane] { RunGuarded([&] { Reload(pane); }); });
        connect(FBars[pane], &TDiskChangeBar::KeepClicked, this, [this, pane] { KeepText(pane); });
    }
}

void TPaneFiles::ShowDiskChange(int pane, bool shown)
{
    if (!FBars[pane])
        return;
    if (shown)
        FBars[pane]->ShowFor(FSources[pane]);
    else
        FBars[pane]->hide();
}

bool TPaneFiles::DiskChangeShown(int pane) const
{
    return FBars[pane] && !FBars[pane]->isHidden();
}

void TPaneFiles::Reload(int pane)
{
    const QString name = FSources[pane];
    if (name.isEmpty())
        return;
    Load(pane, name); // the text before stays one Undo away; a file that cannot be read changes nothing
    ShowDiskChange(pane, false);
}

void TPaneFiles::KeepText(int pane)
{
    ShowDiskChange(pane, false); // the stamp stays that of the text loaded: a save back asks
}

bool TPaneFiles::CanSaveBack(int pane) const
{
    return !FSources[pane].isEmpty() && FFormats[pane] != nullptr;
}

bool TPaneFiles::SaveBack(int pane)
{
    if (!CanSaveBack(pane))
        return false;
    const QString name = FSources[pane];
    if (StampOf(name) != FStamps[pane] &&
        !AskOverwriteChanged(qobject_cast<QWidget*>(parent()), QFileInfo(name).fileName()))
        return false;
    BusyCursor busy;
    const std::string bytes = core::EncodeForFormat(Pane(pane)->Text(), *FFormats[pane], platform::FileNameBytes(name));
    core::WriteFileSafely(name, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                          core::WriteTarget::UserFile);
    MarkSaved(pane);
    ShowDiskChange(pane, false);
    Watch(pane); // the new file took the name
    return true;
}

void TPaneFiles::SaveAs(int pane, const QString& fileName)
{
    pane = pane == 0 ? 0 : 1;
    Save(pane, fileName);
    auto format = std::make_shared<core::TextFormat>();
    format->lineEnd = core::FileLineEnd::CrLf; // as Save wrote it: every LF as CR LF, nothing added
    // the pane's text is now this file's (an Undo past this point names the text before it)
    FNamings[pane].clear();
    FBase[pane] = fileName;
    FBaseFormat[pane] = std::move(format);
    MarkSaved(pane);
    UpdateSources();
    FStamps[pane] = StampOf(fileName);
    Watch(pane);
}

void TPaneFiles::PutText(int pane, const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    LoadedPaneText put;
    put.text = lines.toStdU16String();
    Put(pane, std::move(put), QString()); // named after no file
}

void TPaneFiles::Put(int pane, LoadedPaneText text, const QString& fileName)
{
    // the new text in a buffer of its own, then exchanged with the pane's: the old text stays
    // in the pane's undo step, the only one kept (memory for one text more, not for every load)
    auto buffer = std::make_shared<core::TextBuffer>();
    if (text.ascii)
        buffer->AssignAscii(std::move(text.ascii->data), text.ascii->size);
    else
        buffer->Assign(std::move(text.text));
    PutBuffer(pane, std::move(buffer), std::move(text.format), fileName);
}

void TPaneFiles::Put(int pane, PreparedPaneText text, const QString& fileName)
{
    PreparedHandOver handOver;
    if (text.handOver && text.buffer->IsAscii())
        handOver = {text.buffer->AsciiText().data(), text.buffer->AsciiText().size(), std::move(text.handOver)};
    PutBuffer(pane, std::move(text.buffer), std::move(text.read.format), fileName);
    FHandOver[pane == 0 ? 0 : 1] = std::move(handOver);
}

void TPaneFiles::PutBuffer(int pane, std::shared_ptr<core::TextBuffer> buffer,
                           std::optional<core::TextFormat> textFormat, const QString& fileName)
{
    pane = pane == 0 ? 0 : 1;
    FHandOver[pane] = {};
    // the text that Undo brings back: its name, and whether it was saved
    FBase[pane] = NameNow(pane, &FBaseFormat[pane]);
    FBaseUnsaved[pane] = FUnsaved[pane];
    std::shared_ptr<const core::TextFormat> format;
    if (textFormat)
        format = std::make_shared<const core::TextFormat>(std::move(*textFormat));
    FNamings[pane] = {{buffer, fileName, std::move(format)}};
    Pane(pane)->TakeTextAsEdit(std::move(buffer), true);
    UpdateSources();
    if (!FSources[pane].isEmpty() && FSources[pane] == fileName) { // an empty file names no pane
        MarkSaved(pane);
        ShowDiskChange(pane, false);
        FStamps[pane] = StampOf(fileName);
        Watch(pane);
    }
}

std::optional<LoadedPaneText> TPaneFiles::ReadWithProgress(int pane, const QString& fileName)
{
    // the worker may outlive a cancel: it keeps what it writes to, and its own reader
    const auto read = std::make_shared<LoadedPaneText>();
    QString error;
    const TReadOutcome outcome = RunWithProgress(
        Pane(pane)->window(), QStringLiteral("Reading \"%1\"...").arg(QFileInfo(fileName).fileName()),
        [read, reader = ReadFile, fileName](const std::atomic<bool>& cancel) { *read = reader(fileName, &cancel); },
        &error);
    switch (outcome) {
    case TReadOutcome::roRead:
        return std::move(*read);
    case TReadOutcome::roCancelled:
        return std::nullopt;
    case TReadOutcome::roFailed:
        break;
    }
    throw std::runtime_error(error.toLocal8Bit().toStdString()); // it names the file
}

void TPaneFiles::Load(int pane, const QString& fileName)
{
    std::optional<LoadedPaneText> text = ReadWithProgress(pane, fileName); // whole, before the pane changes
    if (text)
        Put(pane, std::move(*text), fileName);
}

void TPaneFiles::Drop(int pane, const QStringList& fileNames)
{
    // each file read replaces the one before; only the last goes into the pane, so that one
    // Undo brings back the text from before the drop
    std::optional<LoadedPaneText> last;
    QString lastName;
    try {
        for (const QString& name : fileNames) {
            std::optional<LoadedPaneText> text = ReadWithProgress(pane, name);
            if (!text)
                break;              // cancelled: the files after it are not read
            last = std::move(text); // the one before goes
            lastName = name;
        }
    } catch (...) {
        if (last)
            Put(pane, std::move(*last), lastName); // the pane holds the file before the one that failed
        throw;
    }
    if (last)
        Put(pane, std::move(*last), lastName);
}

bool TPaneFiles::OpenFiles(const QStringList& fileNames, LoadedPaneTextReads& reads)
{
    bool loaded = true;
    for (qsizetype i = 0; i < std::min<qsizetype>(fileNames.size(), 2); ++i) {
        bool ok = false;
        RunGuarded([&] {
            BusyCursor busy;
            Put(static_cast<int>(i), reads.Take(static_cast<std::size_t>(i)), fileNames[i]);
            ok = true;
        });
        loaded = loaded && ok;
    }
    if (!loaded) // no COMPARE follows to take them
        for (PreparedHandOver& prepared : FHandOver)
            prepared = {};
    return loaded;
}

void TPaneFiles::Save(int pane, const QString& fileName)
{
    BusyCursor busy;
    QApplication::processEvents(); // repaint before the write
    SavePaneText(fileName, *Pane(pane), false, core::WriteTarget::UserFile);
}

void TPaneFiles::WriteHandOverFiles(const QString& folder)
{
    // straight from the panes' own storage, without a copy of the texts, the two files at once
    // (a UTF-16 text's gap is moved out of the way here, on the window's thread)
    for (TTextPane* pane : FPanes)
        if (!pane->Text().IsAscii())
            pane->TextView();
    auto write = [&folder](const QString& name, TTextPane* pane) {
        SavePaneText(folder + name, *pane, true, core::WriteTarget::HandOverFile);
    };
    auto second = OnThread([&] { write(QStringLiteral("temp2.txt"), FPanes[1]); });
    try {
        write(QStringLiteral("temp1.txt"), FPanes[0]);
    } catch (...) {
        second.wait(); // the first file's error is the one reported
        throw;
    }
    second.get();
}

std::optional<std::array<core::LinedText, 2>> TPaneFiles::HandOverTexts()
{
    std::optional<core::LinedText> texts[2];
    std::future<std::optional<core::LinedText>> split[2];
    const bool ascii = FPanes[0]->Text().IsAscii() && FPanes[1]->Text().IsAscii();
    for (int side = 0; side < 2; ++side) {
        // made when the file was read, if the pane still holds that text (a block is never
        // changed: the same block and size are the same bytes); taken by one COMPARE
        PreparedHandOver prepared = std::move(FHandOver[side]);
        FHandOver[side] = {};
        if (!ascii)
            continue;
        const core::TextBuffer& text = FPanes[side]->Text();
        if (prepared.text && prepared.block == text.AsciiText().data() && prepared.size == text.AsciiText().size())
            texts[side] = std::move(prepared.text);
        else
            split[side] =
                OnThread([block = text.AsciiBlock(), bytes = text.AsciiText()] { return HandOverText(block, bytes); });
    }
    for (int side = 0; side < 2; ++side)
        if (split[side].valid())
            texts[side] = split[side].get();
    if (!texts[0] || !texts[1])
        return std::nullopt;
    return std::array<core::LinedText, 2>{std::move(*texts[0]), std::move(*texts[1])};
}

void TPaneFiles::Swap()
{
    std::shared_ptr<const core::TextFormat> formats[2];
    const QString names[2] = {NameNow(0, &formats[0]), NameNow(1, &formats[1])};
    const bool unsaved[2] = {FUnsaved[0], FUnsaved[1]};
    for (int pane = 0; pane < 2; ++pane) {
        // what each pane's Undo brings back: its text as saved as it is now
        bool found = false;
        for (Naming& n : FNamings[pane])
            if (n.step.lock().get() == FEffective[pane] && FEffective[pane]) {
                n.unsavedWhenLeft = unsaved[pane];
                found = true;
            }
        if (!found)
            FBaseUnsaved[pane] = unsaved[pane];
    }
    const auto steps = SwapPaneTexts(*FPanes[0], *FPanes[1]);
    if (steps[0]) {
        // each pane's Undo takes its text back, and with it its name
        FNamings[0].push_back({steps[0], names[1], formats[1], unsaved[1]});
        FNamings[1].push_back({steps[1], names[0], formats[0], unsaved[0]});
    }
    // each text is as saved as it was in the other pane
    for (int pane = 0; pane < 2; ++pane)
        FSavedEdit[pane] = unsaved[1 - pane] ? std::uint64_t(-1) : Pane(pane)->EditCount();
    UpdateSources();
}
