#pragma once

#include "core/TextFile.h"
#include "textdiff/Diff.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

// The lines of one text: the text itself, as read (UTF-16), and where each line lies in it.
struct TSourceLines {
    std::u16string text;
    std::vector<core::LineSpan> spans;
    qsizetype Count() const { return static_cast<qsizetype>(spans.size()); }
    std::u16string_view Line(qsizetype i) const
    {
        const core::LineSpan& span = spans[static_cast<std::size_t>(i)];
        return std::u16string_view(text).substr(span.start, span.size);
    }
    void Clear() // gives the memory back
    {
        std::u16string().swap(text);
        std::vector<core::LineSpan>().swap(spans);
    }
};

// Rows of the result grid, read straight from the records and the source lines.
class TResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TResultModel(const textdiff::TDiff& diff, const TSourceLines& source1, const TSourceLines& source2,
                 QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // the text of a cell without copying it; empty for cells that are not written
    QStringView CellText(int row, int column, QString& numberScratch) const;
    // side by side before a comparison, one row per record after it
    void SetCompared(bool compared);
    void SetEmpty();
    bool Compared() const { return FCompared; }
    int RecordCount() const { return FCompared ? FDiff.Count() : 0; }
    bool BothSourcesEmpty() const { return FSource1.Count() == 0 && FSource2.Count() == 0; }

private:
    const textdiff::TDiff& FDiff;
    const TSourceLines& FSource1;
    const TSourceLines& FSource2;
    bool FCompared = false;
    bool FEmpty = true;
};

class TFormTextCompare : public QWidget {
    Q_OBJECT
public:
    explicit TFormTextCompare(QWidget* parent = nullptr);

    void OpenFile1(const QString& filename);
    void OpenFile2(const QString& filename);
    void CompareNow();

    QCheckBox* CheckBoxIgnoreCase;
    QCheckBox* CheckBoxIgnoreWhiteSpace;
    QComboBox* ComboBox1;
    QPushButton* Button1; // Previous
    QPushButton* Button2; // Next
    QTableView* ResultGrid;
    QLabel* StatusPanels[4];

    void Button1Click();
    void Button2Click();
    void CheckBoxIgnoreCaseClick();
    void CheckBoxIgnoreWhiteSpaceClick();
    void ComboBox1Change();
    void Copy1Click();
    void FormResize();

    const textdiff::TDiff& Diff() const { return FDiff; }
    TResultModel* Model() const { return FModel; }
    int CurrentRow() const;
    textdiff::TDiffAlgorithm DiffAlgorithm() const { return FDiffAlgorithm; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;   // closing only hides

private:
    void OpenFile(const QString& filename, bool first);
    void ClearResults(bool first, bool second);
    void RebuildHashes(bool first, bool second);
    void SelectRow(int row);
    void SetBusy(bool busy);

    textdiff::TDiff FDiff;
    TSourceLines source1, source2;
    std::vector<std::uint32_t> hashlist1, hashlist2;
    textdiff::TDiffAlgorithm FDiffAlgorithm = textdiff::algNP;
    TResultModel* FModel;
    QMenu* PopupMenu1;
};

// Paints the grid cells: kind colours, separator lines, highlighted number cells, focus frame.
class TResultGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TResultGridDelegate(const TFormTextCompare& form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TFormTextCompare& FForm;
};

// The fill of a line cell for a record kind.
QColor KindColor(textdiff::TChangeKind kind);
