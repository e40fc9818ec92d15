// The program block: start-up in its fixed order, the event loop, and the end.

#include "frame/VLProg.h"
#include "platform/ui/Application.h"
#include "ui/Startup.h"

int main(int argc, char **argv)
{
    // The application object (the platform is ready before the first unit uses it).
    ui::Application app(argc, argv);
    startup::PrepareApplication(app);
    // The unit initialisations.
    startup::InitUnits();
    int rc = 0;
    // After an update run with administrator rights: only the restart message, then the end.
    if (!Prog->RestartAfterUpdate()) {
        // Splash, data module, main window, exchange module; splash released.
        if (startup::CreateModules())
            rc = app.exec(); // the event loop, until the main window closes
        startup::FreeModules();
    }
    // The unit finalisations in reverse order.
    startup::DoneUnits();
    return rc;
}
