/*
 * Keeps the services in force, which are an installed pointer when one is set and otherwise a
 * function-local QtUiServices built on first use. Every helper here goes through Ui(), so
 * installed test services also receive the beeps and error dialogs. Both error functions beep and
 * then show an error task dialog titled with the product name.
 */
#include "platform/ui/UiServices.h"
#include "platform/ui/QtUiServices.h"

#include "platform/Error.h"
#include "platform/os/Version.h"

namespace ui {

namespace {
// Not owned; whoever installs it must keep it alive until it is replaced or reset with nullptr.
UiServices *g_services = nullptr;
QtUiServices &defaultServices()
{
    static QtUiServices services;
    return services;
}
} // namespace

UiServices &Ui()
{
    return g_services ? *g_services : defaultServices();
}

void setUiServices(UiServices *services)
{
    g_services = services;
}

int showTask(const QString &title, const QString &instruction, const QString &content, Icon icon,
             int commonButtons)
{
    TaskDialogSpec dialogRequest;
    dialogRequest.title = title;
    dialogRequest.instruction = instruction;
    dialogRequest.content = content;
    dialogRequest.icon = icon;
    dialogRequest.commonButtons = commonButtons;
    return Ui().taskDialog(dialogRequest);
}

namespace {
void showErrorText(const QString &instruction, const QString &text)
{
    Ui().beep();
    // The text is HTML-escaped because task dialog content is read as HTML-like markup; an error
    // text "a < b" then shows literally.
    showTask(os::productName(), instruction, text.toHtmlEscaped(), Icon::Error);
}
} // namespace

void showError(const QString &instruction, const std::exception &e)
{
    showErrorText(instruction, platform::messageOf(e));
}

void showCurrentError(const QString &instruction)
{
    showErrorText(instruction, platform::messageOfCurrent());
}

} // namespace ui
