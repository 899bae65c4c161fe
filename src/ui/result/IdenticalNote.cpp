/*
 * Tells the user when a finished comparison found no differences, in a label centred over the
 * result grid and in the status bar. Update asks IdenticalText for the wording and either shows
 * both labels or clears them. FText keeps the full wording, from which the status label's
 * shortened text is made again at each resize; the event filter also keeps the note centred as the
 * grid's viewport changes size.
 */
#include "ui/result/IdenticalNote.h"

#include "core/compare/TextComparison.h"
#include "ui/result/textcompareform.h"

#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>

QString IdenticalText(const core::TextComparison& comparison)
{
    if (!comparison.Compared())
        return {};
    const textdiff::TDiffStats s = comparison.Stats();
    // An empty result means there is nothing to announce, and Update then clears the note.
    if (s.modifies != 0 || s.adds != 0 || s.deletes != 0)
        return {};
    const core::LinedText& a = comparison.Text(0);
    const core::LinedText& b = comparison.Text(1);
    // Equal counts come first, so that i is a valid line in both texts. No differences in the
    // statistics does not settle it: the options may have let unequal lines match.
    bool same = a.Count() == b.Count();
    // Two texts stored alike are compared in that form; only a mixed pair goes through LineText.
    for (std::size_t i = 0; same && i < a.Count(); ++i)
        same = a.IsUtf8() && b.IsUtf8()     ? a.Utf8Line(i) == b.Utf8Line(i)
               : !a.IsUtf8() && !b.IsUtf8() ? a.Line(i) == b.Line(i)
                                            : a.LineText(i) == b.LineText(i);
    return same ? QStringLiteral("The texts are identical")
                : QStringLiteral("The texts are identical under the chosen options");
}

TIdenticalNote::TIdenticalNote(TFormTextCompare* form) : QObject(form), FForm(form)
{
    QWidget* viewport = form->ResultGrid->viewport();
    Note = new QLabel(viewport);
    Note->setAttribute(Qt::WA_TransparentForMouseEvents); // the rows under it stay clickable
    Note->setAlignment(Qt::AlignCenter);
    Note->setTextFormat(Qt::PlainText);
    QFont font = form->font();
    font.setPixelSize(16);
    font.setBold(true);
    Note->setFont(font);
    Note->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 224, 235); color: #202020;"
                                       " border: 1px solid #a0a080; border-radius: 6px; padding: 10px 18px; }"));
    Note->hide();
    viewport->installEventFilter(this);
    Status = new QLabel(form->StatusBar1);
    Status->setTextFormat(Qt::PlainText);
    Status->setContentsMargins(6, 0, 6, 0);
    // always there (empty unless identical) and never wider than the room left: the window's
    // size stays as it was
    Status->setMinimumWidth(1);
    // Ignored keeps the text's length out of the layout, so setting the text in FitStatus does not
    // widen the label.
    Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Status->installEventFilter(this);
    form->StatusBar1->addWidget(Status, 1);
}

QString TIdenticalNote::Text() const
{
    return FText;
}

void TIdenticalNote::Update()
{
    const QString text = IdenticalText(FForm->Comparison());
    if (text.isEmpty()) {
        Clear();
        return;
    }
    Note->setText(text);
    // Must be set before FitStatus, which reads it.
    FText = text;
    Status->setToolTip(text);
    FitStatus();
    Note->adjustSize();
    Place();
    Note->show();
    Note->raise();
}

void TIdenticalNote::Clear()
{
    Note->hide();
    FText.clear();
    Status->clear();
    Status->setToolTip({});
}

void TIdenticalNote::Place()
{
    const QWidget* viewport = FForm->ResultGrid->viewport();
    // On a small viewport the note shrinks to fit, so its corner never gets negative coordinates.
    const QSize size = Note->sizeHint().boundedTo(viewport->size());
    Note->setGeometry(
        QRect(QPoint((viewport->width() - size.width()) / 2, (viewport->height() - size.height()) / 2), size));
}

void TIdenticalNote::FitStatus()
{
    // Shortened from FText, not from the label's own text, so the words return when the label
    // widens.
    Status->setText(
        Status->fontMetrics().elidedText(FText, Qt::ElideRight, std::max(0, Status->contentsRect().width())));
}

bool TIdenticalNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Status && event->type() == QEvent::Resize)
        FitStatus();
    if (event->type() == QEvent::Resize && watched == FForm->ResultGrid->viewport() && Note->isVisible())
        Place();
    // The events are only observed; the widgets still handle them.
    return QObject::eventFilter(watched, event);
}
