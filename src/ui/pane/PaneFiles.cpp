#include "ui/pane/PaneFiles.h"

#include "core/files/DocumentImport.h"
#include "core/files/TextSave.h"
#include "platform/FileName.h"
#include "ui/BusyCursor.h"
#include "ui/SlotGuard.h"
#include "ui/dialogs/ImportProgress.h"
#include "ui/pane/PaneEdits.h"
#include "ui/pane/TextPane.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

LoadedPaneText ReadPaneText(const QString& fileName, const std::atomic<bool>* cancel)
{
    const std::string name = platform::FileNameBytes(fileName);
    if (core::IsWordDocumentName(name)) {
        LoadedPaneText read;
        read.text = core::FileToText(name, u"\n", cancel); // converted: the one read that can take long
        return read;
    }
    return core::ReadPaneFile(name); // read once
}

LoadedPaneTextReads::LoadedPaneTextReads(const QStringList& fileNames)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(fileNames.size(), 2); ++i) {
        try {
            FReads.push_back(std::async(std::launch::async, [name = fileNames[i]] { return ReadPaneText(name); }));
        } catch (const std::system_error&) {
            // no thread to be had
            FReads.push_back(std::async(std::launch::deferred, [name = fileNames[i]] { return ReadPaneText(name); }));
        }
    }
}

std::function<LoadedPaneText(const QString&, const std::atomic<bool>*)> TPaneFiles::ReadFile = ReadPaneText;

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

} // namespace

TPaneFiles::TPaneFiles(TTextPane* left, TTextPane* right, QObject* parent) : QObject(parent), FPanes{left, right}
{
    for (TTextPane* pane : FPanes)
        connect(pane, &TTextPane::textChanged, this, &TPaneFiles::UpdateSources); // also an Undo
}

QString TPaneFiles::NameNow(int pane)
{
    if (Pane(pane)->IsEmpty())
        return {}; // an emptied pane holds no file's text
    std::vector<Naming>& namings = FNamings[pane];
    std::erase_if(namings, [](const Naming& n) { return n.step.expired(); }); // forgotten by the pane
    for (auto n = namings.rbegin(); n != namings.rend(); ++n)
        if (const auto step = n->step.lock(); Pane(pane)->IsTakenOver(step.get()))
            return n->name;
    return FBase[pane];
}

void TPaneFiles::UpdateSources()
{
    bool changed = false;
    for (int pane = 0; pane < 2; ++pane) {
        QString name = NameNow(pane);
        if (name != FSources[pane]) {
            FSources[pane] = std::move(name);
            changed = true;
        }
    }
    if (changed)
        emit SourcesChanged();
}

void TPaneFiles::Put(int pane, LoadedPaneText text, const QString& fileName)
{
    pane = pane == 0 ? 0 : 1;
    // the new text in a buffer of its own, then exchanged with the pane's: the old text stays
    // in the pane's undo step, the only one kept (memory for one text more, not for every load)
    auto buffer = std::make_shared<core::TextBuffer>();
    if (text.ascii)
        buffer->AssignAscii(std::move(text.ascii->data), text.ascii->size);
    else
        buffer->Assign(std::move(text.text));
    FBase[pane] = NameNow(pane); // the name of the text that Undo brings back
    FNamings[pane] = {{buffer, fileName}};
    Pane(pane)->TakeTextAsEdit(std::move(buffer), true);
    UpdateSources();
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
    auto second = std::async(std::launch::async, write, QStringLiteral("temp2.txt"), FPanes[1]);
    try {
        write(QStringLiteral("temp1.txt"), FPanes[0]);
    } catch (...) {
        second.wait(); // the first file's error is the one reported
        throw;
    }
    second.get();
}

void TPaneFiles::Swap()
{
    const QString names[2] = {NameNow(0), NameNow(1)};
    const auto steps = SwapPaneTexts(*FPanes[0], *FPanes[1]);
    if (steps[0]) {
        // each pane's Undo takes its text back, and with it its name
        FNamings[0].push_back({steps[0], names[1]});
        FNamings[1].push_back({steps[1], names[0]});
    }
    UpdateSources();
}
