#include "ui/pane/PaneFiles.h"

#include "core/files/DocumentImport.h"
#include "core/files/TextSave.h"
#include "platform/FileName.h"
#include "ui/BusyCursor.h"
#include "ui/SlotGuard.h"
#include "ui/pane/PaneEdits.h"
#include "ui/pane/TextPane.h"

#include <QApplication>

#include <algorithm>
#include <memory>
#include <system_error>

LoadedPaneText ReadPaneText(const QString& fileName)
{
    const std::string name = platform::FileNameBytes(fileName);
    LoadedPaneText read;
    read.ascii = core::FileToAsciiText(name);
    if (!read.ascii)
        read.text = core::FileToText(name, u"\n");
    return read;
}

LoadedPaneTextReads::LoadedPaneTextReads(const QStringList& fileNames)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(fileNames.size(), 2); ++i) {
        try {
            FReads.push_back(std::async(std::launch::async, ReadPaneText, fileNames[i]));
        } catch (const std::system_error&) {
            FReads.push_back(std::async(std::launch::deferred, ReadPaneText, fileNames[i])); // no thread to be had
        }
    }
}

std::function<LoadedPaneText(const QString&)> TPaneFiles::ReadFile = ReadPaneText;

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
    for (int pane = 0; pane < 2; ++pane)
        connect(FPanes[pane], &TTextPane::textChanged, this, [this, pane] {
            if (Pane(pane)->IsEmpty() && !FSources[pane].isEmpty())
                SetSource(pane, QString()); // an emptied pane holds no file's text
        });
}

void TPaneFiles::SetSource(int pane, const QString& file)
{
    if (FSources[pane] == file)
        return;
    FSources[pane] = file;
    emit SourcesChanged();
}

void TPaneFiles::ForgetSources()
{
    SetSource(0, QString());
    SetSource(1, QString());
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
    Pane(pane)->TakeTextAsEdit(std::move(buffer), true);
    SetSource(pane == 0 ? 0 : 1, fileName);
}

void TPaneFiles::Load(int pane, const QString& fileName)
{
    BusyCursor busy;
    LoadedPaneText text = ReadFile(fileName); // whole, before the pane changes
    Put(pane, std::move(text), fileName);
}

void TPaneFiles::Drop(int pane, const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        Load(pane, name);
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
    const QString names[2] = {FSources[0], FSources[1]}; // an emptied pane forgets its own at once
    SwapPaneTexts(*FPanes[0], *FPanes[1]);
    FSources[0] = names[1];
    FSources[1] = names[0];
    emit SourcesChanged();
}
