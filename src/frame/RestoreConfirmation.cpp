/*
 * Builds the restore question as a task dialog whose rich-text body names the backup file, the
 * database or databases and the current data folder, then reports whether the first custom button
 * was chosen. The single-name overload wraps its name in a one-element list, so both overloads
 * share one text builder and one dialog spec.
 */
#include "frame/RestoreConfirmation.h"

#include "frame/VLProg.h"
#include "platform/ui/UiServices.h"

bool ConfirmDatabaseRestore(const QString &backupFile, const QString &databaseName)
{
    return ConfirmDatabaseRestore(backupFile, QStringList{databaseName});
}

bool ConfirmDatabaseRestore(const QString &backupFile, const QStringList &databaseNames)
{
    // Only the count picks the wording: one name, or an empty list, gives the singular texts, and
    // two or more give the plural ones.
    const bool several = databaseNames.size() > 1;
    ui::TaskDialogSpec d;
    d.title = Prog->PName;
    d.icon = ui::Icon::Warning;
    // No standard buttons are shown, only the two custom ones below, as command links.
    d.commonButtons = 0;
    d.commandLinks = true;
    d.instruction = QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?");
    // The names are joined with <BR> inside a single bold block, one name per line.
    d.content =
        QStringLiteral("Die ausgewählte Sicherungsdatei ") + QLatin1Char('"') + backupFile
        + QLatin1Char('"')
        + (several ? QStringLiteral(" enthält die Datenbanken mit den Namen:<BR><BR><B>")
                   : QStringLiteral(" enthält die Datenbank mit dem Namen:<BR><BR><B>"))
        + databaseNames.join(QStringLiteral("<BR>")) + QStringLiteral("</B><BR><BR>")
        + (several
               ? QStringLiteral(
                   "Möchten Sie diese Datenbanken im aktuellen Datenordner wiederherstellen?<BR><BR>")
               : QStringLiteral(
                   "Möchten Sie diese Datenbank im aktuellen Datenordner wiederherstellen?<BR><BR>"))
        + QStringLiteral("<B>") + Prog->DataDir() + QStringLiteral("</B><BR><BR>")
        + (several
               ? QStringLiteral(
                     "Die Datenbanken werden aus der Sicherungsdatei ausgelesen und in den "
                     "Datenordner kopiert.<BR><BR>")
                     + QStringLiteral(
                         "Falls im Datenordner bereits Datenbanken mit den gleichen Namen "
                         "vorhanden sind, werden diese gelöscht und durch die Versionen aus "
                         "der Sicherungsdatei ersetzt.")
               : QStringLiteral("Die Datenbank wird aus der Sicherungsdatei ausgelesen und in den "
                                "Datenordner kopiert.<BR><BR>")
                     + QStringLiteral(
                         "Falls im Datenordner bereits eine Datenbank mit dem gleichen Namen "
                         "vorhanden ist, wird diese gelöscht und durch die Version aus der "
                         "Sicherungsdatei ersetzt."));
    d.customButtons = {QStringLiteral("Datenbank wiederherstellen"), QStringLiteral("Abbrechen")};
    // ResultCustom1 answers the first custom button, "Datenbank wiederherstellen"; choosing
    // "Abbrechen" or closing the dialog in any other way gives false.
    return ui::Ui().taskDialog(d) == ui::ResultCustom1;
}
