#pragma once

#include <exception>
#include <utility>

#include <QString>

class QWidget;

namespace quenfold {

// Returns the application's title for a program path: the file name without its folder,
// cut at its first ".", every character after the first in lower case.
QString ApplicationTitle(const QString& programPath);

// Returns the error box text for a failure message: "." is appended when the last
// character comes after "." in code order.
QString ErrorBoxText(const QString& message);

// Returns the message of a failure: what() read as UTF-8; a plain text for lack of memory.
QString FailureMessage(const std::exception& failure);

// Shows the default error box (error icon, OK) for the message, modal, titled with the
// application's title. Returns when the user has closed it.
void ShowDefaultError(const QString& message);

// Runs a handler; a failure that escapes it ends the handler only and is shown in the
// default error box. This is the one place where handler failures are caught, so that no
// exception ever crosses the toolkit's event loop.
template <class Handler>
void RunHandler(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& failure) {
        ShowDefaultError(FailureMessage(failure));
    } catch (...) {
        ShowDefaultError(QStringLiteral("未知错误"));
    }
}

}  // namespace quenfold
