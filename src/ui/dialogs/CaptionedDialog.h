#pragma once

#include <QMessageBox>
#include <QStringList>

#include <memory>

// What a message dialog is about; it decides the icon.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The standard message dialog for msg with the icon of dlgType, the buttons and caption as its
// title. Counting the buttons present in the order Yes, No, OK, Cancel, Abort, Retry, Ignore,
// No to All, Yes to All, Help, Close (then any others), buttonCaptions[i] becomes the caption of
// the i-th; buttons beyond the end of buttonCaptions keep their standard captions.
std::unique_ptr<QMessageBox> CreateCaptionedDialog(const QString& msg, TMsgDlgType dlgType,
                                                   QMessageBox::StandardButtons buttons,
                                                   const QStringList& buttonCaptions, const QString& caption,
                                                   QWidget* parent = nullptr);

// Shows the dialog above modally; returns the button that closed it (Esc or the window's close
// button give the No or Cancel button, if there is one).
QMessageBox::StandardButton ShowCaptionedDialog(const QString& msg, TMsgDlgType dlgType,
                                                QMessageBox::StandardButtons buttons, const QStringList& buttonCaptions,
                                                const QString& caption, QWidget* parent = nullptr);
