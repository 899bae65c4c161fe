#include "CaptionedDialog.h"

#include <QPushButton>

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// the order in which the dialog holds its buttons
constexpr QMessageBox::StandardButton ButtonOrder[] = {
    QMessageBox::Yes,     QMessageBox::No,      QMessageBox::Ok,
    QMessageBox::Cancel,  QMessageBox::Abort,   QMessageBox::Retry,
    QMessageBox::Ignore,  QMessageBox::NoToAll, QMessageBox::YesToAll,
    QMessageBox::Help,    QMessageBox::Close,   QMessageBox::Save,
    QMessageBox::SaveAll, QMessageBox::Open,    QMessageBox::Discard,
    QMessageBox::Apply,   QMessageBox::Reset,   QMessageBox::RestoreDefaults,
};

} // namespace

std::unique_ptr<QMessageBox> CreateCaptionedDialog(const QString& msg, TMsgDlgType dlgType,
                                                   QMessageBox::StandardButtons buttons,
                                                   const QStringList& buttonCaptions, const QString& caption,
                                                   QWidget* parent)
{
    auto dialog = std::make_unique<QMessageBox>(IconOf(dlgType), caption, msg, QMessageBox::NoButton, parent);
    dialog->setTextFormat(Qt::PlainText); // a translated text is text, never markup
    qsizetype i = 0;
    for (const QMessageBox::StandardButton which : ButtonOrder) {
        if (!buttons.testFlag(which))
            continue;
        QPushButton* button = dialog->addButton(which);
        if (i < buttonCaptions.size())
            button->setText(buttonCaptions[i]);
        ++i;
    }
    return dialog;
}

QMessageBox::StandardButton ShowCaptionedDialog(const QString& msg, TMsgDlgType dlgType,
                                                QMessageBox::StandardButtons buttons, const QStringList& buttonCaptions,
                                                const QString& caption, QWidget* parent)
{
    const auto dialog = CreateCaptionedDialog(msg, dlgType, buttons, buttonCaptions, caption, parent);
    dialog->exec();
    return dialog->standardButton(dialog->clickedButton());
}
