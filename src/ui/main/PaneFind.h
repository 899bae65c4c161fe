#pragma once

#include <QObject>
#include <QTimer>

class TFindBar;
class TTextPane;

// Find in a text pane: a find bar under the pane that selects the next or previous hit of its
// text (going round the end) and counts the hits. It uses only the pane's public face: its
// text, its caret and selection, and scrolling the caret into view.
class TPaneFind : public QObject {
    Q_OBJECT
public:
    TPaneFind(TTextPane* pane, TFindBar* bar, QObject* parent = nullptr);

    void Open();
    // selects the next (previous) hit; false when there is none
    bool FindNext(bool backward = false);
    qint64 HitCount() const { return FHits; }
    TFindBar* Bar() const { return FBar; }

private:
    void Count();

    TTextPane* FPane;
    TFindBar* FBar;
    QTimer FCountLater; // counting waits for a pause in typing
    qint64 FHits = 0;
};
