#pragma once

#include <QObject>
#include <QString>

class QLabel;
class TFormTextCompare;

namespace core {
class TextComparison;
}

// What a comparison without a single change says: "The texts are identical" when every line is
// the same, "The texts are identical under the chosen options" when they differ only in what
// the options ignore; empty for texts that differ (or have not been compared).
QString IdenticalText(const core::TextComparison& comparison);

// Says so in a note centred over the grid and in the status bar.
class TIdenticalNote : public QObject {
    Q_OBJECT
public:
    explicit TIdenticalNote(TFormTextCompare* form);

    // after a comparison has been shown
    void Update();
    void Clear();
    QString Text() const;

    QLabel* Note;   // over the grid
    QLabel* Status; // in the status bar

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    void FitStatus();
    TFormTextCompare* FForm;
    QString FText;
};
