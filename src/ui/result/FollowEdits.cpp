#include "ui/result/FollowEdits.h"

#include "ui/SlotGuard.h"
#include "ui/pane/TextPane.h"
#include "ui/result/ResultActions.h"
#include "ui/result/ResultModel.h"
#include "ui/result/ResultView.h"
#include "ui/result/textcompareform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

#include <cstring>
#include <memory>

using namespace textdiff;

PaneTextCopy CopyPaneText(const TTextPane& pane)
{
    const core::TextBuffer& buffer = pane.Text();
    PaneTextCopy copy;
    if (buffer.IsAscii()) {
        // ASCII is valid UTF-8: its bytes are compared as the hand-over files are, no UTF-16 copy
        const std::string_view bytes = buffer.AsciiText();
        std::shared_ptr<char[]> block = std::make_shared_for_overwrite<char[]>(bytes.size() + 1);
        std::memcpy(block.get(), bytes.data(), bytes.size());
        copy.bytes = core::Utf8Text{block, std::string_view(block.get(), bytes.size())};
        copy.ascii = true;
        return copy;
    }
    // copied from both sides of the gap, which stays where the caret is
    copy.text = buffer.Text(0, buffer.Size());
    return copy;
}

core::LinedText LineUp(PaneTextCopy copy)
{
    return copy.ascii ? core::LinedText(std::move(copy.bytes)) : core::LinedText(std::move(copy.text));
}

core::LinedText PaneLinedText(const TTextPane& pane)
{
    return LineUp(CopyPaneText(pane));
}

TFollowEdits::TFollowEdits(TFormTextCompare* form) : QObject(form), FForm(form)
{
    QWidget* row = form->CheckBoxHideUnchanged->parentWidget();
    CheckBox = new QCheckBox(QStringLiteral("Follow edits"), row);
    CheckBox->setChecked(true);
    CheckBox->setToolTip(QStringLiteral("Compare again a moment after a text is edited in its pane"));
    if (QLayout* layout = row->layout())
        layout->addWidget(CheckBox);
    connect(CheckBox, &QCheckBox::toggled, this, [this](bool on) { RunGuarded([&] { Toggled(on); }); });
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] { RunGuarded([&] { Follow(); }); });
}

void TFollowEdits::SetPanes(TTextPane* left, TTextPane* right)
{
    FPanes = {left, right};
    for (int side = 0; side < 2; ++side) {
        if (!FPanes[side])
            continue;
        FTaken[side] = FPanes[side]->EditCount();
        connect(FPanes[side], &TTextPane::textChanged, this, [this, side] { PaneChanged(side); });
    }
}

void TFollowEdits::SetOn(bool on)
{
    const QSignalBlocker block(CheckBox);
    CheckBox->setChecked(on);
    Toggled(on);
}

bool TFollowEdits::On() const
{
    return CheckBox->isChecked();
}

bool TFollowEdits::Pending() const
{
    return FTimer->isActive() || FRunning || FInFlight[0] || FInFlight[1];
}

void TFollowEdits::Toggled(bool on)
{
    if (!on) {
        FTimer->stop(); // the picture stays as it is
        return;
    }
    if (FBehind[0] || FBehind[1])
        FTimer->start(DelayMs);
}

void TFollowEdits::PaneChanged(int side)
{
    TTextPane* pane = FPanes[side];
    if (!pane || pane->EditCount() == FTaken[side] || FForm->Actions()->ChangingPane())
        return; // nothing new, or a copy across, which compares at once
    FBehind[side] = true;
    if (On() && FForm->isVisible()) // a window put away by the program (never by the user) waits
        FTimer->start(DelayMs);     // again from the last change
}

void TFollowEdits::TextsTaken()
{
    FTimer->stop();
    ++FGeneration; // a take whose lines are still being found is older
    FInFlight = {};
    for (int side = 0; side < 2; ++side) {
        if (FPanes[side])
            FTaken[side] = FPanes[side]->EditCount();
        FBehind[side] = false;
    }
}

TFollowEdits::Place TFollowEdits::PlaceOfRow(int row) const
{
    Place place;
    const TResultModel* model = FForm->Model();
    const int item = row >= 0 ? model->ItemOfRow(row) : -1;
    if (item < 0)
        return place;
    if (model->Compared()) {
        const TCompareRec& r = FForm->Comparison().Records()[static_cast<std::size_t>(item)];
        if (r.Kind != ckAdd)
            place.line[0] = r.oldIndex1;
        if (r.Kind != ckDelete)
            place.line[1] = r.oldIndex2;
        return place;
    }
    for (int side = 0; side < 2; ++side)
        if (static_cast<std::size_t>(item) < FForm->Comparison().Text(side).Count())
            place.line[side] = item;
    return place;
}

int TFollowEdits::RowOfPlace(const Place& place) const
{
    const TResultModel* model = FForm->Model();
    const int items = model->ItemCount();
    if (items <= 0)
        return -1;
    const int side = place.line[0] >= 0 ? 0 : 1;
    const qsizetype line = place.line[side];
    if (line < 0)
        return 0;
    int item = items - 1;
    if (model->Compared()) {
        // the first record that holds the line, or the first after it
        const auto& records = FForm->Comparison().Records();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const TCompareRec& r = records[i];
            const std::int32_t index =
                side == 0 ? (r.Kind == ckAdd ? -1 : r.oldIndex1) : (r.Kind == ckDelete ? -1 : r.oldIndex2);
            if (index >= line) {
                item = static_cast<int>(i);
                break;
            }
        }
    } else {
        item = static_cast<int>(std::min<qsizetype>(line, items - 1));
    }
    return model->RowOfItem(item);
}

namespace {

// Memory for a pane's text, made ready (its pages touched) on a worker, so that the window
// thread only copies into it.
struct Room {
    bool wanted = false, ascii = false;
    std::u16string text;
    std::shared_ptr<char[]> block;
    std::size_t blockSize = 0;
};
using Rooms = std::array<Room, 2>;
constexpr std::size_t Slack = 64 * 1024; // for what is typed meanwhile

} // namespace

void TFollowEdits::Follow()
{
    FTimer->stop();
    // a text still on its way goes again with the newer one, so that no side is lost
    auto rooms = std::make_shared<Rooms>();
    bool any = false;
    for (int side = 0; side < 2; ++side) {
        TTextPane* pane = FPanes[side];
        if (!pane || !(FBehind[side] || FInFlight[side]))
            continue;
        Room& room = (*rooms)[side];
        room.wanted = true;
        room.ascii = pane->Text().IsAscii();
        room.blockSize = pane->Text().Size() + Slack;
        FBehind[side] = false;
        FInFlight[side] = true;
        any = true;
    }
    if (!any)
        return;
    const std::uint64_t generation = ++FGeneration;
    QThreadPool::globalInstance()->start([rooms, generation, self = QPointer<TFollowEdits>(this)] {
        for (Room& room : *rooms) {
            if (!room.wanted)
                continue;
            if (room.ascii) {
                room.block = std::make_shared<char[]>(room.blockSize);
            } else {
                room.text.reserve(room.blockSize);
                room.text.resize(room.blockSize - Slack);
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [rooms, generation, self] {
                if (self)
                    RunGuarded([&] { self->CopyInto(generation, rooms); });
            },
            Qt::QueuedConnection);
    });
}

void TFollowEdits::CopyInto(std::uint64_t generation, const std::shared_ptr<void>& roomsHandle)
{
    if (generation != FGeneration)
        return; // a newer take has them too
    QElapsedTimer spent;
    spent.start();
    auto rooms = std::static_pointer_cast<Rooms>(roomsHandle);
    // the one copy of each text on this thread; the lines are found on a worker
    auto copies = std::make_shared<std::array<std::optional<PaneTextCopy>, 2>>();
    for (int side = 0; side < 2; ++side) {
        Room& room = (*rooms)[side];
        TTextPane* pane = FPanes[side];
        if (!room.wanted || !pane)
            continue;
        const core::TextBuffer& buffer = pane->Text();
        PaneTextCopy copy;
        if (buffer.IsAscii() && room.ascii && buffer.Size() + 1 <= room.blockSize) {
            std::memcpy(room.block.get(), buffer.AsciiText().data(), buffer.Size());
            copy.bytes = core::Utf8Text{room.block, std::string_view(room.block.get(), buffer.Size())};
            copy.ascii = true;
        } else if (!buffer.IsAscii() && !room.ascii) {
            room.text.resize(buffer.Size()); // within the room made, unless much was typed meanwhile
            buffer.Copy(0, buffer.Size(), room.text.data());
            copy.text = std::move(room.text);
        } else {
            copy = CopyPaneText(*pane);
        }
        (*copies)[side] = std::move(copy);
        FTaken[side] = pane->EditCount();
    }
    LastCopyNs = spent.nsecsElapsed();
    QThreadPool::globalInstance()->start([copies, generation, self = QPointer<TFollowEdits>(this)] {
        auto texts = std::make_shared<std::array<std::optional<core::LinedText>, 2>>();
        for (int side = 0; side < 2; ++side)
            if ((*copies)[side])
                (*texts)[side] = LineUp(std::move(*(*copies)[side]));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [texts, generation, self] {
                if (self)
                    RunGuarded([&] { self->Taken(generation, std::move((*texts)[0]), std::move((*texts)[1])); });
            },
            Qt::QueuedConnection);
    });
}

void TFollowEdits::Taken(std::uint64_t generation, std::optional<core::LinedText> text1,
                         std::optional<core::LinedText> text2)
{
    if (generation != FGeneration)
        return; // a newer take has them too
    FInFlight = {};
    if (!FRunning) {
        // where the view is, by line numbers; kept while comparisons that follow replace each other
        QTableView* grid = FForm->ResultGrid;
        const Place top = PlaceOfRow(grid->rowAt(0));
        const Place current = PlaceOfRow(FForm->CurrentRow());
        const bool hadFocus = FForm->focusWidget() == grid;
        FRunning = true;
        const QMetaObject::Connection finished = connect(
            FForm, &TFormTextCompare::ComparisonFinished, this,
            [this, top, current, hadFocus] { RunGuarded([&] { Restore(top, current, hadFocus); }); },
            Qt::SingleShotConnection);
        FForm->FollowTexts(std::move(text1), std::move(text2));
        if (!FForm->Comparing()) { // nothing to compare (a text without lines)
            disconnect(finished);
            Restore(top, current, hadFocus);
        }
        return;
    }
    FForm->FollowTexts(std::move(text1), std::move(text2));
}

void TFollowEdits::Restore(const Place& top, const Place& current, bool hadFocus)
{
    FRunning = false;
    if (!FForm->Comparing()) {
        QTableView* grid = FForm->ResultGrid;
        const int row = RowOfPlace(current);
        if (row >= 0)
            FForm->View()->SelectRow(row);
        const int topRow = RowOfPlace(top);
        if (topRow >= 0) {
            grid->scrollTo(FForm->Model()->index(topRow, 0), QAbstractItemView::PositionAtTop);
            // again once the grid has laid out its new rows (which scrolls to the selection)
            QTimer::singleShot(0, grid, [grid, index = QPersistentModelIndex(FForm->Model()->index(topRow, 0))] {
                if (index.isValid())
                    grid->scrollTo(index, QAbstractItemView::PositionAtTop);
            });
        }
        if (hadFocus)
            grid->setFocus(Qt::OtherFocusReason);
        // a pane not edited since its text was taken takes copies again
        for (int side = 0; side < 2; ++side)
            if (!FBehind[side] && FForm->Model()->Compared())
                FForm->Actions()->SetCurrent(side);
    }
    emit Followed();
}
