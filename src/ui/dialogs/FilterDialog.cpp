#include "FilterDialog.h"

#include "core/compare/LineFilters.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string S(const QString& s)
{
    return s.toStdString();
}

bool On(const QTableWidget* table, int row)
{
    const QTableWidgetItem* item = table->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

QString Text(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TFilterDialog::TFilterDialog(const std::vector<core::LineFilter>& lineFilters,
                             const std::vector<core::SubstitutionFilter>& substitutions, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Filters"));
    auto makeTable = [this](const QStringList& heads) {
        auto* table = new QTableWidget(0, static_cast<int>(heads.size()), this);
        table->setHorizontalHeaderLabels(heads);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        for (int c = 1; c < heads.size(); ++c)
            table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setMinimumHeight(110);
        connect(table, &QTableWidget::itemChanged, this, [this] { Check(); });
        return table;
    };
    LineFilterTable = makeTable({QStringLiteral("On"), QStringLiteral("Pattern")});
    SubstitutionTable = makeTable({QStringLiteral("On"), QStringLiteral("Pattern"), QStringLiteral("Replacement")});
    ButtonAddLineFilter = new QPushButton(QStringLiteral("Add"), this);
    ButtonRemoveLineFilter = new QPushButton(QStringLiteral("Remove"), this);
    ButtonAddSubstitution = new QPushButton(QStringLiteral("Add"), this);
    ButtonRemoveSubstitution = new QPushButton(QStringLiteral("Remove"), this);

    auto group = [this](const QString& title, const QString& note, QTableWidget* table, QPushButton* add,
                        QPushButton* remove) {
        auto* box = new QGroupBox(title, this);
        auto* v = new QVBoxLayout(box);
        auto* label = new QLabel(note, box);
        label->setWordWrap(true);
        v->addWidget(label);
        auto* h = new QHBoxLayout;
        h->addWidget(table, 1);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        h->addLayout(buttons);
        v->addLayout(h);
        connect(add, &QPushButton::clicked, this, [this, table] {
            AddRow(table, true, {});
            table->setCurrentCell(table->rowCount() - 1, 1);
            table->editItem(table->item(table->rowCount() - 1, 1));
        });
        connect(remove, &QPushButton::clicked, this, [this, table] {
            if (const int row = table->currentRow(); row >= 0)
                table->removeRow(row);
            Check();
        });
        return box;
    };
    auto* lines = group(QStringLiteral("Line filters"),
                        QStringLiteral("A block of changes whose lines all match one of these is ignored."),
                        LineFilterTable, ButtonAddLineFilter, ButtonRemoveLineFilter);
    auto* subs = group(QStringLiteral("Substitution filters"),
                       QStringLiteral("Each match is replaced in every line before the lines are compared; "
                                      "\\1 to \\9 in a replacement are the pattern's groups."),
                       SubstitutionTable, ButtonAddSubstitution, ButtonRemoveSubstitution);

    auto* test = new QGroupBox(QStringLiteral("Test"), this);
    auto* tv = new QVBoxLayout(test);
    EditTest = new QLineEdit(test);
    EditTest->setPlaceholderText(QStringLiteral("A line to try the filters on"));
    LabelTest = new QLabel(test);
    LabelTest->setWordWrap(true);
    LabelTest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tv->addWidget(EditTest);
    tv->addWidget(LabelTest);
    connect(EditTest, &QLineEdit::textChanged, this, [this] { Check(); });

    LabelError = new QLabel(this);
    LabelError->setWordWrap(true);
    LabelError->setStyleSheet(QStringLiteral("color: #c00000;"));
    LabelError->hide();
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lines, 1);
    layout->addWidget(subs, 1);
    layout->addWidget(test);
    layout->addWidget(LabelError);
    layout->addWidget(Buttons);

    FChecking = true;
    for (const core::LineFilter& f : lineFilters)
        AddRow(LineFilterTable, f.enabled, Q(f.pattern));
    for (const core::SubstitutionFilter& f : substitutions)
        AddRow(SubstitutionTable, f.enabled, Q(f.pattern), Q(f.replacement));
    FChecking = false;
    Check();
    resize(560, 520);
}

void TFilterDialog::AddRow(QTableWidget* table, bool enabled, const QString& pattern, const QString& replacement)
{
    const bool checking = FChecking;
    FChecking = true; // one check for the whole row
    const int row = table->rowCount();
    table->insertRow(row);
    auto* on = new QTableWidgetItem;
    on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    on->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    table->setItem(row, 0, on);
    table->setItem(row, 1, new QTableWidgetItem(pattern));
    if (table->columnCount() > 2)
        table->setItem(row, 2, new QTableWidgetItem(replacement));
    FChecking = checking;
    Check();
}

std::vector<core::LineFilter> TFilterDialog::LineFilters() const
{
    std::vector<core::LineFilter> out;
    for (int row = 0; row < LineFilterTable->rowCount(); ++row)
        if (const QString p = Text(LineFilterTable, row, 1); !p.isEmpty())
            out.push_back({S(p), On(LineFilterTable, row)});
    return out;
}

std::vector<core::SubstitutionFilter> TFilterDialog::Substitutions() const
{
    std::vector<core::SubstitutionFilter> out;
    for (int row = 0; row < SubstitutionTable->rowCount(); ++row)
        if (const QString p = Text(SubstitutionTable, row, 1); !p.isEmpty())
            out.push_back({S(p), S(Text(SubstitutionTable, row, 2)), On(SubstitutionTable, row)});
    return out;
}

QString TFilterDialog::Error() const
{
    return LabelError->isVisible() || !LabelError->text().isEmpty() ? LabelError->text() : QString();
}

void TFilterDialog::Check()
{
    if (FChecking)
        return;
    FChecking = true; // the colours set below change the items
    QString error;
    const bool dark = palette().color(QPalette::Base).lightness() < 128;
    const QColor broken = dark ? QColor(110, 38, 44) : QColor(255, 205, 205);
    auto mark = [&](QTableWidget* table, int row, int column, const std::optional<core::FilterError>& e,
                    const QString& what) {
        QTableWidgetItem* item = table->item(row, column);
        if (item)
            item->setBackground(e ? QBrush(broken) : QBrush());
        if (e && error.isEmpty())
            error = what.arg(row + 1) + QString::fromStdString(e->what());
    };
    for (int row = 0; row < LineFilterTable->rowCount(); ++row) {
        const QString p = Text(LineFilterTable, row, 1);
        mark(LineFilterTable, row, 1, p.isEmpty() ? std::nullopt : core::CheckPattern(S(p)),
             QStringLiteral("Line filter %1: "));
    }
    for (int row = 0; row < SubstitutionTable->rowCount(); ++row) {
        const QString p = Text(SubstitutionTable, row, 1);
        const auto e = p.isEmpty() ? std::nullopt : core::CheckSubstitution(S(p), S(Text(SubstitutionTable, row, 2)));
        mark(SubstitutionTable, row, 1, e && !e->InReplacement() ? e : std::nullopt,
             QStringLiteral("Substitution %1: "));
        mark(SubstitutionTable, row, 2, e && e->InReplacement() ? e : std::nullopt,
             QStringLiteral("Substitution %1: "));
    }
    LabelError->setText(error);
    LabelError->setVisible(!error.isEmpty());
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(error.isEmpty());

    // the test line: which line filters match it, and what the substitutions make of it
    const QString line = EditTest->text();
    if (line.isEmpty() || !error.isEmpty()) {
        LabelTest->setText(error.isEmpty() ? QStringLiteral("Type a line above to see what the filters do to it.")
                                           : QString());
    } else {
        QStringList matching;
        const std::vector<core::LineFilter> filters = LineFilters();
        for (std::size_t i = 0; i < filters.size(); ++i)
            if (filters[i].enabled && core::PatternMatches(filters[i].pattern, S(line)))
                matching << QString::number(i + 1);
        core::CompareOptions options;
        options.substitutions = Substitutions();
        std::string substituted = S(line);
        core::CompiledFilters(options).Substitute(substituted);
        LabelTest->setText(
            (matching.isEmpty()
                 ? QStringLiteral("No line filter matches it.")
                 : QStringLiteral("Matched by line filter %1.").arg(matching.join(QStringLiteral(", ")))) +
            QStringLiteral("\nCompared as: ") + Q(substituted));
    }
    FChecking = false;
}
