#include "application.h"

#include "SlotGuard.h"

#include <QMessageBox>

std::function<void(const QString&)> TApplication::ExceptionSink;

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void TApplication::ShowException(const QString& message)
{
    if (ExceptionSink) {
        ExceptionSink(message);
        return;
    }
    QMessageBox::critical(activeWindow(), QApplication::applicationName(), message);
}
