// Translated texts are shown as they are written: markup in a language file is text.

#include "ui/dialogs/CaptionedDialog.h"
#include "ui/dialogs/about.h"
#include "ui/dialogs/feedback.h"
#include "ui/dialogs/newversion.h"

#include "core/app/Translation.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A language whose every translation holds markup.
class MarkupLanguage {
public:
    // Writes a language list that maps 1031 to a text file, then that file with one
    // {key}translation line per text, and loads both. The files have to be complete before the
    // load.
    MarkupLanguage()
    {
        write("LanguageCodes.csv", "1031,Test.lang.txt\n");
        QByteArray lines;
        for (const char* key :
             {"We would really appreciate your feedback.", "What did you like or dislike?",
              "Include my e-mail:", "I like it!", "I dislike it!", "UPDATE AVAILABLE", "Click to download", "Failure",
              "Invalid e-mail address!", "File not found!", "License"})
            lines += QByteArray("{") + key + "}<b>" + key + "</b><img src=\"x\">\n";
        write("Test.lang.txt", lines);
        core::LoadLanguageFrom(dir.path(), 1031);
    }
    // The folder named here was never made. The body runs while dir still exists, since members
    // are destroyed after it.
    ~MarkupLanguage() { core::LoadLanguageFrom(dir.filePath(QStringLiteral("none")), 1031); }

private:
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this method; the
    // constructor goes on.
    void write(const char* name, const QByteArray& text)
    {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
};

// The text format of the next message box shown, which is then closed.
Qt::TextFormat FormatOfNextMessageBox(const std::function<void()>& show)
{
    // Stays AutoText when no visible box is found, so a check for PlainText then fails instead of
    // passing by accident.
    Qt::TextFormat format = Qt::AutoText;
    // Has to be armed before show(): a modal box runs its own event loop, in which the timer
    // fires, and show() comes back only once the box is closed.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                format = box->textFormat();
                // Ends the box's event loop; without it show() would wait for a user.
                box->done(0);
            }
    });
    show();
    return format;
}

} // namespace

TEST(TranslatedText, MarkupInATranslationIsShownAsText)
{
    // before: the labels and message boxes took a translation with markup for rich text
    MarkupLanguage language;
    TFeedbackForm feedback(QStringLiteral("Velquist"), QStringLiteral("QUILLON - Velquist"), QStringLiteral("1.3"),
                           QStringLiteral("127.0.0.1:9"));
    TNewVer notice(QStringLiteral("Velquist"), QStringLiteral("2.0"), QStringLiteral("http://x/"), QStringLiteral("x"));
    // The like and dislike texts have no member of their own here: value(1) takes the second
    // QLabel in the panel, or a null pointer if there are fewer than two.
    const struct {
        const char* what;
        QLabel* label;
    } labels[] = {
        {"feedback Label1", feedback.Label1},
        {"feedback Label2", feedback.Label2},
        {"feedback Label3", feedback.Label3},
        {"feedback like", feedback.Panel4->findChildren<QLabel*>().value(1)},
        {"feedback dislike", feedback.Panel5->findChildren<QLabel*>().value(1)},
        {"notice Label1", notice.Label1},
        {"notice Label2", notice.Label2},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.what);
        // Stops before a null label is used.
        ASSERT_NE(l.label, nullptr);
        // Proves that the translation was loaded; an untranslated text has no markup, and the
        // format check alone would say little.
        EXPECT_TRUE(l.label->text().startsWith(QStringLiteral("<b>"))) << l.label->text().toStdString();
        EXPECT_EQ(l.label->textFormat(), Qt::PlainText);
    }
    // This box is only built, not shown, so its format can be read directly.
    const std::unique_ptr<QMessageBox> question =
        CreateCaptionedDialog(core::Translate(QStringLiteral("Failure")), TMsgDlgType::mtConfirmation,
                              QMessageBox::Yes | QMessageBox::No, {}, QStringLiteral("Confirmation"));
    EXPECT_EQ(question->textFormat(), Qt::PlainText);
    // ShowMessage and ShowError open their boxes themselves, so the format is read while the box
    // is up.
    EXPECT_EQ(FormatOfNextMessageBox([&] {
                  TFeedbackForm::ShowMessage(&feedback, core::Translate(QStringLiteral("Invalid e-mail address!")),
                                             core::Translate(QStringLiteral("Failure")), QMessageBox::Critical);
              }),
              Qt::PlainText);
    EXPECT_EQ(FormatOfNextMessageBox([&] {
                  TAboutBox::ShowError(nullptr, core::Translate(QStringLiteral("File not found!")),
                                       core::Translate(QStringLiteral("License")));
              }),
              Qt::PlainText);
}
