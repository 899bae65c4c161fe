#pragma once

#include "core/compare/CompareOptions.h"

#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Filters": the line filters (a block of changes whose lines all match one is ignored) and the
// substitution filters (pattern -> replacement, applied to each line before comparing), each a
// list whose rows are added, removed and turned on or off. A line typed under "Test" shows
// which line filters match it and what the substitutions make of it. A pattern that does not
// compile is named, with the character where it fails, and OK waits until it is mended.
class TFilterDialog : public QDialog {
    Q_OBJECT
public:
    TFilterDialog(const std::vector<core::LineFilter>& lineFilters,
                  const std::vector<core::SubstitutionFilter>& substitutions, QWidget* parent = nullptr);

    // the lists as edited; rows with an empty pattern are left out
    std::vector<core::LineFilter> LineFilters() const;
    std::vector<core::SubstitutionFilter> Substitutions() const;
    // the first pattern that does not compile, as the dialog shows it; empty when none
    QString Error() const;

    QTableWidget* LineFilterTable;   // On | Pattern
    QTableWidget* SubstitutionTable; // On | Pattern | Replacement
    QPushButton *ButtonAddLineFilter, *ButtonRemoveLineFilter;
    QPushButton *ButtonAddSubstitution, *ButtonRemoveSubstitution;
    QLineEdit* EditTest; // a line to try the filters on
    QLabel* LabelTest;   // what they do to it
    QLabel* LabelError;  // the first broken pattern
    QDialogButtonBox* Buttons;

private:
    void Check();
    void AddRow(QTableWidget* table, bool enabled, const QString& pattern, const QString& replacement = {});
    bool FChecking = false;
};
