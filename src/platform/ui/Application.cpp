#include "platform/ui/Application.h"

#include "platform/db/Error.h"
#include "platform/ui/UiServices.h"

namespace ui {

bool Application::notify(QObject *receiver, QEvent *event)
{
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool deliverGuarded(const std::function<bool()> &deliver)
{
    // An error dialog runs an event loop of its own; an error escaping an event delivered
    // there (a repaint failing again) is not shown a second time over the first.
    static bool showing = false;
    try {
        return deliver();
    } catch (const db::Abort &) {
        // The silent exception: whoever raised it has told the user.
    } catch (...) {
        if (!showing) {
            showing = true;
            showCurrentError(QStringLiteral("Der Vorgang wurde wegen eines Fehlers abgebrochen"));
            showing = false;
        }
    }
    return false;
}

} // namespace ui
