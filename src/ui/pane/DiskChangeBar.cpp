/*
 * Builds a strip holding a message and two buttons, for a file whose contents on disk have
 * changed. It starts hidden; ShowFor puts the file's name in and reveals it, and may be called
 * again while the bar is showing. Clicks are only passed on as ReloadClicked and KeepClicked: the
 * bar neither reads the file nor hides itself.
 */
#include "ui/pane/DiskChangeBar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TDiskChangeBar::TDiskChangeBar(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // Without this a child widget leaves its background unpainted and the Window colour below
    // would not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    // a quiet yellow, as notices are shown above an editor's text
    colours.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC2));
    colours.setColor(QPalette::WindowText, QColor(0x3A, 0x30, 0x00));
    setPalette(colours);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(4);
    Message = new QLabel;
    // A file name may contain characters that look like markup; they are shown as they are.
    Message->setTextFormat(Qt::PlainText);
    Message->setWordWrap(true); // a narrow column takes it on two lines
    Message->setMinimumWidth(0);
    Message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ReloadButton = new QPushButton(QStringLiteral("Reload"));
    KeepButton = new QPushButton(QStringLiteral("Keep"));
    for (QPushButton* button : {ReloadButton, KeepButton})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ReloadButton->setToolTip(QStringLiteral("Read the file again (Ctrl+Z brings this text back)"));
    KeepButton->setToolTip(QStringLiteral("Keep this text; saving it asks before it overwrites the file"));
    row->addWidget(Message, 1);
    row->addWidget(ReloadButton);
    row->addWidget(KeepButton);
    connect(ReloadButton, &QPushButton::clicked, this, &TDiskChangeBar::ReloadClicked);
    connect(KeepButton, &QPushButton::clicked, this, &TDiskChangeBar::KeepClicked);
    // An explicitly hidden child stays hidden when its parent is shown.
    hide();
}

void TDiskChangeBar::ShowFor(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    Message->setText(name + QStringLiteral(" changed on disk"));
    Message->setToolTip(fileName);
    setAccessibleName(Message->text());
    show();
}
