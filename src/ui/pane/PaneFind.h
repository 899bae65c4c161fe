#pragma once

#include "TextPane.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class TFindBar;

// Find in a text pane: a find bar under the pane that selects the next or previous hit of its
// text (going round the end) and counts the hits. It uses only the pane's public face: its
// text, its caret and selection, and scrolling the caret into view. While the bar is open the
// hits on the lines on screen are highlighted in the pane (looked for only when painted).
class TPaneFind : public QObject {
    Q_OBJECT
public:
    TPaneFind(TTextPane* pane, TFindBar* bar, QObject* parent = nullptr);
    ~TPaneFind() override;

    void Open();
    // selects the next (previous) hit; false when there is none
    bool FindNext(bool backward = false);
    qint64 HitCount() const { return FHits; }
    TFindBar* Bar() const { return FBar; }

private:
    void Count();
    TTextPane::HighlightRanges HitsIn(std::size_t from, std::size_t to) const;

    TTextPane* FPane;
    QPointer<TTextPane> FPaneAlive; // the pane may go first
    TFindBar* FBar;
    QTimer FCountLater; // counting waits for a pause in typing
    qint64 FHits = 0;
    bool FShown = false; // the bar is open: hits are highlighted
};
