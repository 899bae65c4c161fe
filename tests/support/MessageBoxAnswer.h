#pragma once

// Answering the message dialogs that a widget test runs into.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace testsupport {

// What a message dialog showed.
struct Seen {
    QString title, text;
    QStringList buttons; // Yes, No, OK, Cancel, as far as present
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The captions of the Yes, No, OK and Cancel buttons, as far as the dialog has them.
inline QStringList Captions(const QMessageBox& box)
{
    QStringList captions;
    for (const QMessageBox::StandardButton which :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        if (const QAbstractButton* b = box.button(which))
            captions << b->text();
    return captions;
}

// Once the next message dialog is shown, notes what it shows and closes it with the button
// `which` (NoButton: with Esc).
inline void AnswerNextDialog(QMessageBox::StandardButton which, Seen& seen)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, which, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = Captions(*box);
        if (which == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(which)->click();
    });
    poll->start();
}

} // namespace testsupport
