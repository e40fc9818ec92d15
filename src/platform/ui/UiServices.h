#pragma once
// Every message, question, prompt, file dialog and sound of the program goes through this seam,
// so that database and bulk operations run headless in tests with their exact texts checked.

#include "platform/widgets/DialogTypes.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class QWidget;

namespace ui {

enum class PasswordKind {
    Generic,     // heading + explanation, "OK"/"Abbrechen"
    Database,    // database password: caption, "Datenbank: <name>", "Weiter"/"Abbrechen"
    NewPassword, // new password with confirmation, "Speichern"/"Abbrechen"
    File, // password of an encrypted SQLite file: caption, file in `database`, "Weiter"/"Abbrechen"
};

struct PasswordRequest {
    PasswordKind kind = PasswordKind::Generic;
    QString caption;     // window caption
    QString heading;     // bold heading
    QString explanation; // explanation text; empty = the prompt's standard text
    QString database;    // database line (Database / NewPassword)
};

struct FileDialogSpec {
    QString title;
    QString directory; // start folder (or file path)
    QString filter;    // Qt filter string, e.g. "Formulare (*.fr3)"
    QString defaultSuffix;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // Plain message box with an OK button (caption = program name when title is empty).
    virtual void message(const QString &text, const QString &title = QString()) = 0;
    // Task dialog; returns the Result of the pressed button (ResultCancel when closed).
    virtual int taskDialog(const TaskDialogSpec &dialogRequest) = 0;
    // Simple yes/no question; true on "Ja".
    virtual bool askYesNo(const QString &title, const QString &text) = 0;
    // Yes/No/Cancel question; returns ResultYes, ResultNo or ResultCancel.
    virtual int askYesNoCancel(const QString &title, const QString &text) = 0;
    // Text prompt; nullopt on cancel.
    virtual std::optional<QString> promptText(const QString &title, const QString &label,
                                              const QString &initial = QString()) = 0;
    // Password prompt; nullopt on cancel.
    virtual std::optional<QString> promptPassword(const PasswordRequest &request) = 0;
    // File and folder dialogs; empty text on cancel.
    virtual QString openFileName(const FileDialogSpec &dialogRequest) = 0;
    virtual QStringList openFileNames(const FileDialogSpec &dialogRequest) = 0;
    virtual QString saveFileName(const FileDialogSpec &dialogRequest) = 0;
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
    // Colour dialog starting at initial; nullopt on cancel.
    virtual std::optional<QColor> chooseColor(const QString &title, const QColor &initial) = 0;
    // System beep (MessageBeep).
    virtual void beep() = 0;
    // Built-in sound resource ("FEHLER", "OK"); silent when no audio device exists.
    virtual void playSound(const QString &name, bool loop = false) = 0;
};

// The services in force. Defaults to the Qt implementation; tests install a scripted one.
UiServices &Ui();
// Installs services (not owned); nullptr restores the default Qt implementation.
void setUiServices(UiServices *services);

// Shortcut for the frequent "title + instruction + content + icon + OK" dialog.
int showTask(const QString &title, const QString &instruction, const QString &content, Icon icon,
             int commonButtons = ButtonOk);

// A failure as every window shows it: the system beep, then an error dialog titled with the
// program name, the instruction (may be empty) and the error's German text (platform::messageOf).
void showError(const QString &instruction, const std::exception &e);
// The same inside a catch block for the exception being handled, whatever its type.
void showCurrentError(const QString &instruction);

} // namespace ui
