#pragma once
// The one error type of the program: every failure that core code reports to its caller is
// thrown as platform::Error or a type derived from it (db::Error of the storage engine,
// report::ReportError of the report engine, EVLError of the frame). It carries the German text
// the user is shown and a code the handlers can react to; the windows show it through UiServices.

#include <QString>
#include <exception>
#include <stdexcept>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message, int code = 0);
    // The German text for the user.
    const QString &message() const { return m_message; }
    // What went wrong, for handlers that react to it; 0 = no particular code.
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

// The German text of any exception: the message of an Error; for anything else (a failure of
// the standard library or of Qt, whose texts are English) a German text of its own.
QString messageOf(const std::exception &e);
// The same for the exception being handled (inside a catch block); also for one that is no
// std::exception at all.
QString messageOfCurrent();

} // namespace platform
