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
    TaskDialogSpec spec;
    spec.title = title;
    spec.instruction = instruction;
    spec.content = content;
    spec.icon = icon;
    spec.commonButtons = commonButtons;
    return Ui().taskDialog(spec);
}

} // namespace ui
