// The standard message dialog with captions of our own.

#include "ui/dialogs/CaptionedDialog.h"
#include "support/MessageBoxAnswer.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QString StandardText(QMessageBox::StandardButton which)
{
    QMessageBox plain;
    return plain.addButton(which)->text();
}

} // namespace

TEST(CaptionedDialog, CaptionsGoToTheButtonsInOrder)
{
    struct Case {
        QMessageBox::StandardButtons buttons;
        QStringList captions;
        QStringList expected;
    };
    const Case cases[] = {
        {QMessageBox::Yes | QMessageBox::No, {"Ja", "Nein"}, {"Ja", "Nein"}},
        {QMessageBox::No | QMessageBox::Yes, {"Ja"}, {"Ja", StandardText(QMessageBox::No)}},
        {QMessageBox::Ok | QMessageBox::Cancel, {"A", "B", "C"}, {"A", "B"}},
        {QMessageBox::Cancel | QMessageBox::Ok | QMessageBox::No, {"1", "2", "3"}, {"1", "2", "3"}},
        {QMessageBox::Yes | QMessageBox::No, {}, {StandardText(QMessageBox::Yes), StandardText(QMessageBox::No)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions.join(u',').toStdString());
        const auto box = CreateCaptionedDialog(QStringLiteral("Message"), TMsgDlgType::mtConfirmation, c.buttons,
                                               c.captions, QStringLiteral("Title"));
        EXPECT_EQ(Captions(*box), c.expected);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Title"));
        EXPECT_EQ(box->text(), QStringLiteral("Message"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
    }
    // the third button held is the OK button
    const auto box = CreateCaptionedDialog({}, TMsgDlgType::mtError,
                                           QMessageBox::Ok | QMessageBox::No | QMessageBox::Yes, {"y", "n", "o"}, {});
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("o"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

TEST(CaptionedDialog, ReturnsTheButtonThatClosedIt)
{
    const std::pair<QMessageBox::StandardButton, QMessageBox::StandardButton> cases[] = {
        {QMessageBox::Yes, QMessageBox::Yes},
        {QMessageBox::No, QMessageBox::No},
        {QMessageBox::NoButton, QMessageBox::No}, // Esc
    };
    for (const auto& [click, result] : cases) {
        Seen seen;
        AnswerNextDialog(click, seen);
        EXPECT_EQ(ShowCaptionedDialog(QStringLiteral("Sure?"), TMsgDlgType::mtConfirmation,
                                      QMessageBox::Yes | QMessageBox::No, {"Ja", "Nein"}, QStringLiteral("Frage")),
                  result);
        EXPECT_EQ(seen.buttons, QStringList({"Ja", "Nein"}));
    }
}
