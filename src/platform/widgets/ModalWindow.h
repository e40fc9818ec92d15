#pragma once
// Windows that live only while they run: the program keeps each in a global pointer (other
// units look at it while the window is up), creates it when its command starts, runs it
// modally and frees it when it closes.
//
//   widgets::runModal(frmDatenblatt, this);                 // execute() and nothing more
//   widgets::runModal(frmLeistungenListe, this, [&](TfrmLeistungenListe &w) {
//       place(w);
//       w.execute();
//       remember(w);
//   });

#include <utility>

class QWidget;

namespace widgets {

// Creates the window (with parent) into global, hands it to run, then frees it and sets global
// back to null, on every path, an exception from run included. Answers what run answers.
template <typename Window, typename Run>
auto runModal(Window *&global, QWidget *parent, Run &&run)
{
    // A window whose creation fails leaves global as it was.
    global = new Window(parent);
    struct Free {
        Window *&window;
        ~Free()
        {
            delete window;
            window = nullptr;
        }
    } free{global};
    return std::forward<Run>(run)(*global);
}

// The same with the window's execute() as the whole run.
template <typename Window>
auto runModal(Window *&global, QWidget *parent)
{
    return runModal(global, parent, [](Window &w) { return w.execute(); });
}

} // namespace widgets
