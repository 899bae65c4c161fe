#include "PaneFind.h"

#include "TextPane.h"
#include "ui/FindBar.h"

#include <QLocale>

TPaneFind::TPaneFind(TTextPane* pane, TFindBar* bar, QObject* parent) : QObject(parent), FPane(pane), FBar(bar)
{
    FCountLater.setSingleShot(true);
    FCountLater.setInterval(150);
    connect(&FCountLater, &QTimer::timeout, this, &TPaneFind::Count);
    connect(bar, &TFindBar::PatternChanged, this, [this] {
        FCountLater.start();
        FBar->ShowCount(QString());
    });
    connect(bar, &TFindBar::FindNext, this, [this] { FindNext(false); });
    connect(bar, &TFindBar::FindPrevious, this, [this] { FindNext(true); });
    connect(bar, &TFindBar::Closed, this, [this] { FPane->setFocus(); });
    connect(pane, &TTextPane::textChanged, this, [this] {
        if (FBar->isVisible())
            FCountLater.start();
    });
}

void TPaneFind::Open()
{
    FBar->Open();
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
        const qsizetype before = onHit ? caret - needle.size() - 1 : caret - needle.size();
        at = before >= 0 ? text.lastIndexOf(needle, before, cs) : -1;
        if (at < 0)
            at = text.lastIndexOf(needle, -1, cs);
    }
    if (at < 0) {
        FBar->ShowCount(QStringLiteral("Not found"));
        return false;
    }
    FPane->SetSelection(static_cast<std::size_t>(at), static_cast<std::size_t>(at + needle.size()));
    FPane->EnsureCaretVisible();
    return true;
}
