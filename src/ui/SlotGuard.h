#pragma once

#include "ui/application.h"

#include <exception>
#include <utility>

// Runs a handler and hands any exception it throws to the general error handler, so that no
// exception travels through Qt's signal and event code.
template <class F> void RunGuarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        TApplication::ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        TApplication::ShowException(QStringLiteral("Unknown error"));
    }
}

// A slot for connect(): calls the handler of a window, guarded. Signal arguments are dropped.
template <class T> auto Guarded(T* window, void (T::*handler)())
{
    return [window, handler] { RunGuarded([&] { (window->*handler)(); }); };
}
