#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// A find bar: the text, match case, the sides to look on (when the owner has sides), the
// previous and next buttons and a line telling how many hits there are. It only reports what
// the user asks for; its owner looks and answers with ShowCount.
class TFindBar : public QWidget {
    Q_OBJECT
public:
    // sides: whether the bar offers "Both sides" / "Left side" / "Right side"
    explicit TFindBar(bool sides, QWidget* parent = nullptr);

    QString Text() const;
    bool MatchCase() const;
    // 1 left, 2 right, 3 both
    int Sides() const;
    // shows the bar with its text selected and the focus in it
    void Open();
    void ShowCount(const QString& text);

    QLineEdit* Edit;
    QComboBox* SidesBox;
    QCheckBox* CheckBoxMatchCase;
    QToolButton *ButtonPrevious, *ButtonNext, *ButtonClose;
    QLabel* CountLabel;

signals:
    void PatternChanged();
    void FindNext();
    void FindPrevious();
    void Closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
