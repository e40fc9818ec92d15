#pragma once
// The program block's steps, in the fixed start-up order; app/main.cpp runs them, and the
// start-up benchmark runs the same ones.

#include <QString>

class QApplication;
class TdmData;

namespace startup {

// Names, icon and Qt's German translation of the application object.
void PrepareApplication(QApplication &app);
// The unit initialisations in their fixed order. progFile places the program file elsewhere
// (tests, benchmark); empty = the running executable.
void InitUnits(const QString &progFile = QString());
// The unit finalisations in reverse order.
void DoneUnits();
// Sets the data module's per-database hooks: on opening, the program's options, then the
// competition settings, then the age factors of the competition's folder; on closing, the
// options, then the competition settings.
void InstallDBOptionHooks(TdmData &data);
// Splash, data module, main window, exchange module; the splash is released whatever happens;
// the main window is shown. False when the program must end without its event loop.
bool CreateModules();
// Frees what CreateModules made (the application's windows and modules), in reverse.
void FreeModules();

} // namespace startup
