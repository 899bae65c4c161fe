#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QPagedPaintDevice;
class QPrinter;
class QPushButton;
class TFormTextCompare;

// Printing the comparison: on every page a header with the two names and the counters, then
// the rows as the grid shows them (line numbers, the two texts in their kinds' colours; a line
// too long for its column is cut). The whole comparison, or only the changes with
// ContextLines unchanged lines around each block. Print..., Print preview... and Save as PDF...
// are a button's menu in the window's row of actions and in the row's pop-up menu.
class TResultPrint : public QObject {
    Q_OBJECT
public:
    explicit TResultPrint(TFormTextCompare* form);

    void AddToMenu(QMenu* menu);
    // Paints the comparison onto printer's pages; returns the number of pages.
    int PrintTo(QPrinter& printer, bool onlyChanges) const;
    // Writes the comparison as a PDF file; the number of pages.
    int SavePdf(const QString& fileName, bool onlyChanges) const;

    void Print();
    void PrintPreview();
    void SaveAsPdf();

    // The rows printed: a record's index, or -(n + 1) for n unchanged lines left out.
    std::vector<long long> PrintedRows(bool onlyChanges) const;

    static inline int ContextLines = 3;

    QPushButton* ButtonPrint;
    QAction *Print1, *PrintPreview1, *SavePdf1, *OnlyChanges1;

private:
    void UpdateEnabled();
    TFormTextCompare* FForm;
};
