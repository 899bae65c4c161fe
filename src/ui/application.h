#pragma once

#include <QApplication>

#include <functional>

// The application object: an exception that escapes an event handler is shown in a message
// box with its message, and the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;

    static void ShowException(const QString& message);
    // where ShowException sends the message; a message box unless replaced (tests do)
    static std::function<void(const QString&)> ExceptionSink;
};
