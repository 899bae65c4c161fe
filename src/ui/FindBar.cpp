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
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(3, 2, 3, 2);
    h->setSpacing(4);
    h->addWidget(new QLabel(QStringLiteral("Find:")));
    Edit = new QLineEdit;
    Edit->setClearButtonEnabled(true);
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
    h->addWidget(CheckBoxMatchCase);
    ButtonPrevious = new QToolButton;
    ButtonPrevious->setArrowType(Qt::UpArrow);
    ButtonPrevious->setToolTip(QStringLiteral("Previous hit (Shift+F3)"));
    ButtonNext = new QToolButton;
    ButtonNext->setArrowType(Qt::DownArrow);
    ButtonNext->setToolTip(QStringLiteral("Next hit (F3, Enter)"));
    h->addWidget(ButtonPrevious);
    h->addWidget(ButtonNext);
    CountLabel = new QLabel;
    CountLabel->setMinimumWidth(CountLabel->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000 hits")));
    h->addWidget(CountLabel, 1);
    ButtonClose = new QToolButton;
    ButtonClose->setText(QStringLiteral("\u00D7"));
    ButtonClose->setAutoRaise(true);
    ButtonClose->setToolTip(QStringLiteral("Close the find bar (Esc)"));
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
