#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The bar above a pane whose file changed on disk: "changed on disk — Reload / Keep".
class TDiskChangeBar : public QFrame {
    Q_OBJECT
public:
    explicit TDiskChangeBar(QWidget* parent = nullptr);
    // shows the bar for the file named
    void ShowFor(const QString& fileName);

    QLabel* Message;
    QPushButton *ReloadButton, *KeepButton;

signals:
    void ReloadClicked();
    void KeepClicked();
};
