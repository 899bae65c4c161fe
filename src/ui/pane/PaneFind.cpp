/*
 * Ties a find bar to a text pane. A changed pattern or text restarts a short timer whose timeout
 * counts the hits, the bar's next and previous signals search from the caret, and the pane calls
 * back into HitsIn while painting to learn what to highlight. A found hit becomes the pane's
 * selection, which is also where the following search starts. FShown switches the highlighting on
 * when the bar opens and off when it closes.
 */
#include "PaneFind.h"

#include "TextPane.h"
#include "ui/FindBar.h"

#include <QLocale>

TPaneFind::TPaneFind(TTextPane* pane, TFindBar* bar, QObject* parent)
    : QObject(parent), FPane(pane), FPaneAlive(pane), FBar(bar)
{
    FCountLater.setSingleShot(true);
    // A restart puts the timeout off by another 150 ms, so a burst of typing ends in one count
    // over the text.
    FCountLater.setInterval(150);
    connect(&FCountLater, &QTimer::timeout, this, &TPaneFind::Count);
    connect(bar, &TFindBar::PatternChanged, this, [this] {
        FCountLater.start();
        FBar->ShowCount(QString());
        FPane->UpdateHighlights();
    });
    connect(bar, &TFindBar::FindNext, this, [this] { FindNext(false); });
    connect(bar, &TFindBar::FindPrevious, this, [this] { FindNext(true); });
    connect(bar, &TFindBar::Closed, this, [this] {
        FShown = false;
        FPane->UpdateHighlights();
        FPane->setFocus();
    });
    pane->SetHighlightSource([this](std::size_t from, std::size_t to) { return HitsIn(from, to); });
    connect(pane, &TTextPane::textChanged, this, [this] {
        if (FBar->isVisible())
            FCountLater.start();
    });
}

TPaneFind::~TPaneFind()
{
    // The pane holds a lambda that captures this, so it has to be taken back when the pane
    // outlives this object.
    if (FPaneAlive)
        FPane->SetHighlightSource({});
}

void TPaneFind::Open()
{
    FShown = true;
    FBar->Open();
    FPane->UpdateHighlights();
    Count();
}

void TPaneFind::Count()
{
    FHits = 0;
    const QString needle = FBar->Text();
    if (needle.isEmpty()) {
        FBar->ShowCount(QString());
        return;
    }
    const std::u16string_view view = FPane->TextView();
    const QStringView text(view.data(), static_cast<qsizetype>(view.size()));
    // Overlapping hits count separately, as they are highlighted in HitsIn: "aa" occurs twice in
    // "aaa".
    FHits = text.count(needle, FBar->MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    FBar->ShowCount(FHits == 1 ? QStringLiteral("1 hit")
                               : QStringLiteral("%1 hits").arg(QLocale(QLocale::English).toString(FHits)));
}

bool TPaneFind::FindNext(bool backward)
{
    const QString needle = FBar->Text();
    if (needle.isEmpty())
        return false;
    const std::u16string_view view = FPane->TextView();
    const QStringView text(view.data(), static_cast<qsizetype>(view.size()));
    const Qt::CaseSensitivity cs = FBar->MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // from the caret; a hit that is selected already is passed over
    const auto caret = static_cast<qsizetype>(FPane->CaretPosition());
    const QString selected = FPane->SelectedText();
    const bool onHit = selected.compare(needle, cs) == 0;
    qsizetype at;
    if (!backward) {
        at = text.indexOf(needle, caret, cs);
        if (at < 0)
            at = text.indexOf(needle, 0, cs); // round the end
    } else {
        // The highest start allowed for the hit. In "ab ab" with the second hit selected the caret
        // is 5, so before is 5 - 2 - 1 = 2 and the hit at 0 is found; without the extra 1 the
        // selected hit would come up again. Qt counts a negative start from the end, hence the
        // test below.
        const qsizetype before = onHit ? caret - needle.size() - 1 : caret - needle.size();
        at = before >= 0 ? text.lastIndexOf(needle, before, cs) : -1;
        if (at < 0)
            at = text.lastIndexOf(needle, -1, cs);
    }
    if (at < 0) {
        FBar->ShowCount(QStringLiteral("Not found"));
        return false;
    }
    // The caret lands behind the hit, so the next forward search begins after it.
    FPane->SetSelection(static_cast<std::size_t>(at), static_cast<std::size_t>(at + needle.size()));
    FPane->EnsureCaretVisible();
    return true;
}

TTextPane::HighlightRanges TPaneFind::HitsIn(std::size_t from, std::size_t to) const
{
    TTextPane::HighlightRanges hits;
    const QString needle = FBar->Text();
    if (!FShown || needle.isEmpty() || from >= to)
        return hits;
    // a hit may begin before the part asked for or end after it
    const auto reach = static_cast<std::size_t>(needle.size() - 1);
    // For a needle of three units reach is 2: asked for 100 to 200, the text from 98 to 202 is
    // searched. Near the start of the text begin stays at 0 instead of wrapping below it.
    const std::size_t begin = from > reach ? from - reach : 0;
    const QString part = FPane->TextRange(begin, to + reach - begin);
    const Qt::CaseSensitivity cs = FBar->MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = part.indexOf(needle, 0, cs); at >= 0; at = part.indexOf(needle, at + 1, cs)) {
        const std::size_t hitFrom = begin + static_cast<std::size_t>(at);
        hits.emplace_back(hitFrom, hitFrom + static_cast<std::size_t>(needle.size()));
    }
    return hits;
}
