#include "platform/ui/UiServices.h"
#include "platform/ui/QtUiServices.h"

namespace ui {

namespace {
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
    TaskDialogSpec dialogSpec;
    dialogSpec.title = title;
    dialogSpec.instruction = instruction;
    dialogSpec.content = content;
    dialogSpec.icon = icon;
    dialogSpec.commonButtons = commonButtons;
    return Ui().taskDialog(dialogSpec);
}

} // namespace ui
