#pragma once

#include "core/TextComparison.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class TResultModel;

// The result window: both texts aligned row by row, with counters, previous/next change, row
// copy and the comparison options.
class TFormTextCompare : public QWidget {
    Q_OBJECT
public:
    explicit TFormTextCompare(QWidget* parent = nullptr);

    // Sets the check boxes and the algorithm without comparing.
    void SetOptions(const core::CompareOptions& options);
    void OpenFile1(const QString& filename);
    void OpenFile2(const QString& filename);
    void CompareNow();
    // Sets "Show changes within lines" without telling ShowLineChangesChanged.
    void SetShowLineChanges(bool show);
    // Called when the user switches "Show changes within lines".
    std::function<void(bool)> ShowLineChangesChanged;

    QCheckBox* CheckBoxIgnoreCase;
    QCheckBox* CheckBoxIgnoreWhiteSpace;
    QCheckBox* CheckBoxShowLineChanges;
    QComboBox* ComboBox1;
    QPushButton* Button1; // Previous
    QPushButton* Button2; // Next
    QTableView* ResultGrid;
    QLabel* StatusPanels[4];
    QAction* Copy1;

    void Button1Click();
    void Button2Click();
    void CheckBoxIgnoreCaseClick();
    void CheckBoxIgnoreWhiteSpaceClick();
    void ComboBox1Change();
    void CheckBoxShowLineChangesClick();
    void Copy1Click();
    void FormResize();

    const core::TextComparison& Comparison() const { return *FComparison; }
    TResultModel* Model() const { return FModel; }
    int CurrentRow() const;
    textdiff::TDiffAlgorithm DiffAlgorithm() const { return FComparison->Options().algorithm; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // closing only hides

private:
    void OpenFile(const QString& filename, int side);
    void ClearResults();
    void Recompare();
    void SelectRow(int row);
    void SetBusy(bool busy);

    std::shared_ptr<core::TextComparison> FComparison;
    TResultModel* FModel;
    QMenu* PopupMenu1;
};
