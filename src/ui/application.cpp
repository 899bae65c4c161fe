#include "application.h"

#include <QMessageBox>

#include <exception>

std::function<void(const QString&)> TApplication::ExceptionSink;

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return false;
}

void TApplication::ShowException(const QString& message)
{
    if (ExceptionSink) {
        ExceptionSink(message);
        return;
    }
    QMessageBox::critical(activeWindow(), QApplication::applicationName(), message);
}
