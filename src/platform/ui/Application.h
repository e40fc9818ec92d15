#pragma once
// The program's application object. An error that escapes an event handler (a button's slot, a
// key press) reaches the user as a German error dialog through UiServices instead of ending the
// program and whatever the user had typed with it: the last line of the error policy, behind the
// windows that report their own errors.

#include <QApplication>

#include <functional>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs one event delivery: its result, or false after an escaping error was shown (nothing is
// shown for db::Abort, which means that the user has already been told).
bool deliverGuarded(const std::function<bool()> &deliver);

} // namespace ui
