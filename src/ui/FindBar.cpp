#include "FindBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TFindBar::TFindBar(bool sides, QWidget* parent) : QWidget(parent)
{
    // with sides (the result window's) one row; a pane's bar in two, so that it fits its column
    // (half the window) and never widens it
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(3, 2, 3, 2);
    rows->setSpacing(2);
    auto* h = new QHBoxLayout;
    h->setSpacing(4);
    rows->addLayout(h);
    QHBoxLayout* second = h;
    if (!sides) {
        second = new QHBoxLayout;
        second->setSpacing(4);
        rows->addLayout(second);
    }
    h->addWidget(new QLabel(QStringLiteral("Find:")));
    Edit = new QLineEdit;
    Edit->setAccessibleName(QStringLiteral("Text to find"));
    Edit->setClearButtonEnabled(true);
    // the clear button inside the field shows only its icon; its name is for screen readers
    for (QToolButton* button : Edit->findChildren<QToolButton*>()) {
        button->setAccessibleName(QStringLiteral("Clear the text to find"));
        button->setToolTip(QStringLiteral("Clear the text to find"));
    }
    Edit->setMinimumWidth(80);
    Edit->setToolTip(QStringLiteral("Text to find (Ctrl+F)"));
    h->addWidget(Edit, 2);
    SidesBox = new QComboBox;
    SidesBox->addItems({QStringLiteral("Both sides"), QStringLiteral("Left side"), QStringLiteral("Right side")});
    SidesBox->setToolTip(QStringLiteral("Where to look"));
    SidesBox->setVisible(sides);
    h->addWidget(SidesBox);
    CheckBoxMatchCase = new QCheckBox(QStringLiteral("Match case"));
    CheckBoxMatchCase->setToolTip(QStringLiteral("Letter case must match"));
    second->addWidget(CheckBoxMatchCase);
    // the arrows and the cross show no words: their names are for screen readers
    ButtonPrevious = new QToolButton;
    ButtonPrevious->setArrowType(Qt::UpArrow);
    ButtonPrevious->setToolTip(QStringLiteral("Previous hit (Shift+F3)"));
    ButtonPrevious->setAccessibleName(QStringLiteral("Previous hit"));
    ButtonNext = new QToolButton;
    ButtonNext->setArrowType(Qt::DownArrow);
    ButtonNext->setToolTip(QStringLiteral("Next hit (F3, Enter)"));
    ButtonNext->setAccessibleName(QStringLiteral("Next hit"));
    second->addWidget(ButtonPrevious);
    second->addWidget(ButtonNext);
    CountLabel = new QLabel;
    if (sides)
        CountLabel->setMinimumWidth(CountLabel->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000 hits")));
    else
        CountLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // what fits of it
    second->addWidget(CountLabel, 1);
    ButtonClose = new QToolButton;
    ButtonClose->setText(QStringLiteral("\u00D7"));
    ButtonClose->setAutoRaise(true);
    ButtonClose->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    ButtonClose->setAccessibleName(QStringLiteral("Close the find bar"));
    h->addWidget(ButtonClose);

    connect(Edit, &QLineEdit::textChanged, this, &TFindBar::PatternChanged);
    connect(Edit, &QLineEdit::returnPressed, this, &TFindBar::FindNext);
    connect(SidesBox, &QComboBox::currentIndexChanged, this, &TFindBar::PatternChanged);
    connect(CheckBoxMatchCase, &QCheckBox::toggled, this, &TFindBar::PatternChanged);
    connect(ButtonNext, &QToolButton::clicked, this, &TFindBar::FindNext);
    connect(ButtonPrevious, &QToolButton::clicked, this, &TFindBar::FindPrevious);
    connect(ButtonClose, &QToolButton::clicked, this, [this] {
        hide();
        emit Closed();
    });
}

QString TFindBar::Text() const
{
    return Edit->text();
}

bool TFindBar::MatchCase() const
{
    return CheckBoxMatchCase->isChecked();
}

int TFindBar::Sides() const
{
    switch (SidesBox->currentIndex()) {
    case 1:
        return 1;
    case 2:
        return 2;
    default:
        return 3;
    }
}

void TFindBar::Open()
{
    show();
    Edit->setFocus(Qt::ShortcutFocusReason);
    Edit->selectAll();
}

void TFindBar::ShowCount(const QString& text)
{
    CountLabel->setText(text);
}

void TFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        ButtonClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
