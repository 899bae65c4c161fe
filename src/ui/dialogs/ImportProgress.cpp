#include "ImportProgress.h"

#include "core/files/DocumentImport.h"
#include "ui/BusyCursor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <memory>
#include <mutex>

TReadOutcome RunWithProgress(QWidget* parent, const QString& label,
                             std::function<void(const std::atomic<bool>& cancel)> work, QString* error)
{
    struct State {
        std::atomic<bool> cancel{false};
        std::mutex lock;
        bool done = false, failed = false;
        QString error;
        QPointer<QEventLoop> wait; // read on the calling thread only
    };
    const auto state = std::make_shared<State>();
    auto ended = [&state] {
        std::lock_guard<std::mutex> hold(state->lock);
        return state->done;
    };
    QThreadPool::globalInstance()->start([state, work = std::move(work)] {
        bool failed = false;
        QString why;
        try {
            work(state->cancel);
        } catch (const std::exception& e) {
            failed = true;
            why = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failed = true;
            why = QStringLiteral("unknown error");
        }
        {
            std::lock_guard<std::mutex> hold(state->lock);
            state->done = true;
            state->failed = failed;
            state->error = why;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                if (state->wait)
                    state->wait->quit();
            },
            Qt::QueuedConnection);
    });

    BusyCursor busy;
    { // a short read ends here, without a window
        QEventLoop first;
        state->wait = &first;
        QTimer::singleShot(ImportProgressDelayMs, &first, &QEventLoop::quit);
        if (!ended())
            first.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!ended()) {
        QProgressDialog progress(parent);
        progress.setObjectName(QStringLiteral("ImportProgress"));
        progress.setWindowTitle(QStringLiteral("Loading"));
        auto* text = new QLabel;
        text->setTextFormat(Qt::PlainText); // a file name is no markup
        text->setText(label);
        progress.setLabel(text);
        progress.setRange(0, 0); // no share known: a busy bar
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setMinimumDuration(0);
        QEventLoop second;
        state->wait = &second;
        QObject::connect(&progress, &QProgressDialog::canceled, &second, [&] {
            state->cancel = true;
            second.quit();
        });
        QApplication::setOverrideCursor(Qt::ArrowCursor); // the Cancel button is there to click
        progress.show();
        if (!ended())
            second.exec();
        QApplication::restoreOverrideCursor();
        state->wait = nullptr;
        if (state->cancel)
            return TReadOutcome::roCancelled;
    }
    std::lock_guard<std::mutex> hold(state->lock);
    if (state->cancel)
        return TReadOutcome::roCancelled;
    if (state->failed) {
        if (error)
            *error = state->error;
        return TReadOutcome::roFailed;
    }
    return TReadOutcome::roRead;
}

TDocumentRead ReadDocumentWithProgress(QWidget* parent, const QString& fileName)
{
    const auto text = std::make_shared<std::u16string>();
    const std::string name = QFile::encodeName(fileName).toStdString();
    TDocumentRead read;
    read.Outcome = RunWithProgress(
        parent, QStringLiteral("Reading \"%1\"...").arg(QFileInfo(fileName).fileName()),
        [text, name](const std::atomic<bool>& cancel) { *text = core::FileToText(name, u"\n", &cancel); }, &read.Error);
    if (read.Outcome == TReadOutcome::roRead)
        read.Text = std::move(*text);
    return read;
}
