/*
 * Builds platform::Error and turns any exception, including the one being handled, into the German
 * text shown to the user.
 */
#include "platform/Error.h"

#include <new>

namespace platform {

// The QString is kept alongside what(), so the German text needs no conversion back.
Error::Error(const QString &message, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
{}

QString messageOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Error *>(&e))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    return QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
}

QString messageOfCurrent()
{
    try {
        // Rethrowing lets the catch clauses sort the exception; outside a handler, this calls
        // std::terminate.
        throw;
    } catch (const std::exception &e) {
        return messageOf(e);
    } catch (...) {
        return QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
    }
}

} // namespace platform
