/*
 * Implements every UiServices call with Qt's standard dialogs and the program's own task and
 * password dialogs. Each dialog is parented to the currently active window, so it opens modally
 * over the window the user is working in. Cancelling becomes the interface's empty answer: nullopt
 * for text, password and colour prompts, and an empty string or list for file and folder dialogs.
 * Sounds are looked up through os::findResource, and each path gets one QSoundEffect that is kept
 * for the rest of the program.
 */
#include "platform/ui/QtUiServices.h"

#include "platform/os/Resources.h"
#include "platform/widgets/PasswordDialogs.h"
#include "platform/widgets/PasswordGetSQLite.h"
#include "platform/widgets/TaskDialog.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QSoundEffect>
#include <QUrl>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
// Messages come with Windows line breaks ("\r\n", "\r"); the box shows them as line breaks.
QString displayText(const QString &text)
{
    QString t = text;
    // "\r\n" must be replaced before a lone "\r", or each Windows line break would become two;
    // "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
} // namespace

void QtUiServices::message(const QString &text, const QString &title)
{
    // An empty title shows the application name as the caption.
    QMessageBox::information(QApplication::activeWindow(),
                             title.isEmpty() ? QApplication::applicationName() : title,
                             displayText(text));
}

int QtUiServices::taskDialog(const TaskDialogSpec &dialogRequest)
{
    widgets::TaskDialog dlg(dialogRequest, QApplication::activeWindow());
    // The dialog runs modally, and its execute result is the Result of the pressed button,
    // returned unchanged.
    return dlg.execute();
}

bool QtUiServices::askYesNo(const QString &title, const QString &text)
{
    return QMessageBox::question(QApplication::activeWindow(), title, displayText(text),
                                 QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

int QtUiServices::askYesNoCancel(const QString &title, const QString &text)
{
    const auto r = QMessageBox::question(QApplication::activeWindow(), title, displayText(text),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Any answer other than Yes or No, such as Cancel or Escape, counts as ResultCancel.
    return r == QMessageBox::Yes ? ResultYes : r == QMessageBox::No ? ResultNo : ResultCancel;
}

std::optional<QString> QtUiServices::promptText(const QString &title, const QString &label,
                                                const QString &initial)
{
    bool ok = false;
    const QString s = QInputDialog::getText(QApplication::activeWindow(), title, label,
                                            QLineEdit::Normal, initial, &ok);
    // Only a cancelled dialog gives nullopt; an accepted empty text comes back as an empty string.
    if (!ok)
        return std::nullopt;
    return s;
}

std::optional<QString> QtUiServices::promptPassword(const PasswordRequest &request)
{
    QWidget *parent = QApplication::activeWindow();
    // Each kind opens its own dialog; Generic leaves the switch and uses the generic prompt below.
    switch (request.kind) {
    case PasswordKind::Database: {
        widgets::TfrmVLPasswordGetDB dlg(parent);
        dlg.FProgramName = request.caption;
        dlg.FDataBaseName = request.database;
        if (!request.heading.isEmpty())
            dlg.lbHeading->setText(request.heading);
        const QString s = dlg.execute();
        // Cancellation is read from the dialog, not from the text, so an accepted empty password
        // stays different from a cancel.
        if (!dlg.wasAccepted())
            return std::nullopt;
        return s;
    }
    case PasswordKind::NewPassword: {
        widgets::TfrmVLKennwortChange dlg(parent);
        dlg.FProgramName = request.caption;
        dlg.FDataBaseName = request.database;
        dlg.lbTitle->setText(request.heading);
        dlg.lbDataBase->setText(request.database);
        const QString s = dlg.execute();
        if (!dlg.wasAccepted())
            return std::nullopt;
        return s;
    }
    case PasswordKind::File: {
        widgets::TfrmVLPasswordGetSQLite dlg(parent);
        // This dialog receives the caption and file path as arguments, and its acceptance is read
        // through QDialog::result.
        const QString s = dlg.execute(request.caption, request.database);
        if (dlg.result() != QDialog::Accepted)
            return std::nullopt;
        return s;
    }
    case PasswordKind::Generic: break;
    }
    widgets::TfrmVLGetKennwort dlg(parent);
    // The caption only sets the window title here; heading and explanation go to the dialog's
    // text.
    if (!request.caption.isEmpty())
        dlg.setWindowTitle(request.caption);
    const QString s = dlg.execute(request.heading, request.explanation);
    if (!dlg.wasAccepted())
        return std::nullopt;
    return s;
}

QString QtUiServices::openFileName(const FileDialogSpec &dialogRequest)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), dialogRequest.title,
                                        dialogRequest.directory, dialogRequest.filter);
}

QStringList QtUiServices::openFileNames(const FileDialogSpec &dialogRequest)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), dialogRequest.title,
                                         dialogRequest.directory, dialogRequest.filter);
}

QString QtUiServices::saveFileName(const FileDialogSpec &dialogRequest)
{
    // A dialog object is built instead of the static helper, so that a default suffix can be set;
    // with suffix "fr3", a typed name without an extension comes back ending in ".fr3".
    QFileDialog dlg(QApplication::activeWindow(), dialogRequest.title, dialogRequest.directory,
                    dialogRequest.filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    if (!dialogRequest.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(dialogRequest.defaultSuffix);
    // A cancel, or an accept with nothing selected, gives an empty string, as the open dialogs do.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString QtUiServices::chooseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder);
}

std::optional<QColor> QtUiServices::chooseColor(const QString &title, const QColor &initial)
{
    // An invalid initial colour starts the dialog at white; Qt returns an invalid colour on
    // cancel, which becomes nullopt.
    const QColor c = QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white),
                                            QApplication::activeWindow(), title);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::playSound(const QString &name, bool loop)
{
    // One sound at a time: a new one (or an empty name) ends the one playing.
    static QHash<QString, QSoundEffect *> effects;
    // Every effect created so far is stopped first, so an empty or unknown name still silences the
    // sound that is playing.
    for (QSoundEffect *e : std::as_const(effects))
        e->stop();
    const QString path = os::findResource(name);
    if (path.isEmpty())
        return;
    // Without an audio device the program stays silent.
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    // The reference into the hash lets a new path's empty slot be filled once; the effect is
    // parented to the application and reused on later calls.
    QSoundEffect *&effect = effects[path];
    if (!effect) {
        effect = new QSoundEffect(qApp);
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
    }
    // A looping sound repeats until the next playSound call stops it.
    effect->setLoopCount(loop ? int(QSoundEffect::Infinite) : 1);
    effect->play();
}

} // namespace ui
