/*
 * Makes and checks ZIP backups of a competition folder. ZipBackupEntries collects the folder's
 * files pattern by pattern as entries named "<database>/<path>", and CreateZipBackup hands them to
 * archive::createZip. Before a restore, the reader functions take the database and its folders
 * from the entry names, and ZipBackupSizeRefusal refuses an archive whose declared unpacked size
 * exceeds ZipBackupMostBytes. The name readers share pathElements, which splits at "/" and "\"
 * alike, so old Windows backups give the same folders as new ones. ZipProgressCallbacks turns two
 * progress bars and a cancel flag into archive callbacks. The remaining functions report a stopped
 * backup, and turn each restore that archive::finishInterruptedSwaps finished or undid into one
 * task dialog.
 */
#include "frame/VLZipBackup.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/ui/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>

namespace {

// The parts of a stored name; old backups from Windows separate them with "\".
QStringList pathElements(const QString &name)
{
    // Static, so the expression is compiled once; the class holds "/" and a single backslash,
    // escaped once for C++ and once more for the regular expression.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // SkipEmptyParts drops leading, doubled and trailing separators, and "." parts go below, so
    // "./Wk//Formulare\a.fr3" gives Wk, Formulare, a.fr3.
    QStringList parts = name.split(separators, Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// The folder an entry lies in, below the data folder; empty for a file at the top.
QString topFolder(const archive::Entry &e)
{
    const QStringList parts = pathElements(e.name);
    // A directory entry counts all its parts as folders, a file entry all but the last: "Wk/a.dat"
    // gives 1 and so "Wk", "a.dat" gives 0 and so an empty name, a directory entry "Wk/" gives 1
    // and so "Wk".
    const int folders = e.isDir ? int(parts.size()) : int(parts.size()) - 1;
    return folders > 0 ? parts.first() : QString();
}

// The competitions whose files an interrupted restore moved: the first folder below the data
// folder of each path.
QStringList touchedCompetitions(const archive::InterruptedSwap &swap, const QString &dataDir)
{
    QStringList names;
    const QDir data(dataDir);
    for (const QString &path : swap.paths) {
        // Each moved path is joined to the swap's target and made relative to the data folder, and
        // its first section is the competition: target "<data>/Wk" and path "Formulare/a.fr3" give
        // "Wk/Formulare/a.fr3" and so "Wk".
        const QString name = data.relativeFilePath(swap.target + QLatin1Char('/') + path)
                                 .section(QLatin1Char('/'), 0, 0);
        // A path outside the data folder begins with ".." and is dropped; each name is kept once,
        // in the order it was first seen.
        if (!name.isEmpty() && name != QLatin1String("..") && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

// ZipBackupEntries walks the patterns one after another, so this order is the order of the files
// in the archive.
const QStringList &ZipBackupPatterns()
{
    static const QStringList patterns = {
        QStringLiteral("*.dat"), QStringLiteral("*.blb"), QStringLiteral("*.idx"),
        QStringLiteral("*.xml"), QStringLiteral("*.ini"), QStringLiteral("*.fr3"),
        QStringLiteral("*.frm"), QStringLiteral("*.doc"), QStringLiteral("*.bmp"),
        QStringLiteral("*.jpg"), QStringLiteral("*.wmf"), QStringLiteral("*.png"),
        QStringLiteral("*.txt"), QStringLiteral("*.rtf"), QStringLiteral("*.tbs"),
        QStringLiteral("*.stv"), QStringLiteral("*.nqz"), QStringLiteral("*.nql"),
        QStringLiteral("*.skl"), QStringLiteral("*.pdf")};
    return patterns;
}

const QStringList &ExitBackupPatterns()
{
    // Built once, on the first call, from a copy of the full list, so both lists have the same
    // order and differ only in "*.png".
    static const QStringList patterns = [] {
        QStringList p = ZipBackupPatterns();
        p.removeAll(QStringLiteral("*.png"));
        return p;
    }();
    return patterns;
}

QString ZipBackupFileName(const QString &prefix, const QString &databaseName, const QDateTime &at)
{
    // The format has minutes as the smallest unit, so two backups of one database with the same
    // prefix in the same minute get the same name.
    return prefix + databaseName + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd_HHmm"))
           + QStringLiteral(".zip");
}

QVector<archive::NewEntry> ZipBackupEntries(const QString &dataDir, const QString &databaseName,
                                            const QStringList &patterns)
{
    // The folder has no trailing "/", because each relative name is appended after its own "/"
    // below.
    const QString folder = AddPathDelimiter(dataDir) + databaseName;
    QVector<archive::NewEntry> entries;
    for (const QString &pattern : patterns) {
        QStringList files;
        // With relative set and noExtension cleared, each name is the path below the folder with
        // its extension, so the same text completes both the disk path and the entry name.
        ListFilesRecursive(folder, pattern, files, true, false);
        // The listing puts each file on top; the archive takes them in the folder's own order.
        for (auto it = files.crbegin(); it != files.crend(); ++it)
            entries.append(
                {folder + QLatin1Char('/') + *it, databaseName + QLatin1Char('/') + *it});
    }
    return entries;
}

int CreateZipBackup(const QString &zipFile, const QString &dataDir, const QString &databaseName,
                    const QStringList &patterns, const QString &comment,
                    const archive::Callbacks &callbacks)
{
    const QVector<archive::NewEntry> entries = ZipBackupEntries(dataDir, databaseName, patterns);
    // When nothing matches, createZip is never called, so no archive file comes into being.
    if (entries.isEmpty())
        return 0;
    archive::createZip(zipFile, entries, comment, callbacks);
    // The count of the entries handed over; when createZip throws, the function leaves without
    // returning it.
    return int(entries.size());
}

QString ZipBackupDatabaseName(const archive::ZipReader &reader)
{
    // Only the first entry is looked at: when it is a file at the top, the name is empty even if
    // later entries lie in folders.
    return reader.entries().isEmpty() ? QString() : topFolder(reader.entries().first());
}

QStringList ZipBackupFolders(const archive::ZipReader &reader)
{
    QStringList folders;
    for (const archive::Entry &e : reader.entries()) {
        const QString f = topFolder(e);
        // Entries at the top give an empty folder and are skipped; contains keeps each folder
        // once, in the order of its first entry.
        if (!f.isEmpty() && !folders.contains(f))
            folders.append(f);
    }
    return folders;
}

bool ZipBackupUsable(const archive::ZipReader &reader)
{
    // Both conditions must hold: without a database name a restore has no target, and a non-empty
    // refusedEntry means the reader judged some entry name unfit.
    return !ZipBackupDatabaseName(reader).isEmpty() && reader.refusedEntry().isEmpty();
}

QString ZipBackupSizeRefusal(const archive::ZipReader &reader)
{
    // The total the entries declare, known from the archive's directory before anything is
    // extracted.
    const qint64 whole = reader.unpackedSize();
    // A total of exactly ZipBackupMostBytes is still accepted; only a larger one is refused.
    if (whole <= ZipBackupMostBytes)
        return QString();
    return QStringLiteral(
               "Die Sicherungsdatei \"%1\" wird nicht wiederhergestellt: Ihre Dateien "
               "wären entpackt zusammen %2 groß. Eine Datensicherung ist entpackt "
               "höchstens %3 groß: Selbst ein Wettkampf mit 100.000 Teilnehmern, deren "
               "Felder ganz ausgefüllt sind, belegt keine 600 MB, ein Formular höchstens "
               "8 MB. Es wurde nichts verändert.")
        .arg(QDir::toNativeSeparators(reader.fileName()), archive::sizeText(whole),
             archive::sizeText(ZipBackupMostBytes));
}

archive::Callbacks ZipProgressCallbacks(QProgressBar *fileBar, QProgressBar *overallBar,
                                        const bool *cancel, int *files)
{
    archive::Callbacks cb;
    // The bars are captured as pointers, so they must outlive the ZIP job. processEvents lets the
    // window handle a click on "Abbrechen" between steps, and that click is what can set *cancel.
    cb.progress = [fileBar, overallBar](int filePercent, int overallPercent) {
        fileBar->setValue(filePercent);
        overallBar->setValue(overallPercent);
        QCoreApplication::processEvents();
    };
    // The flag is read at each question, so a cancel set during the processed events is seen at
    // the next step.
    cb.cancel = [cancel] { return *cancel; };
    // Without a counter no done callback is set, and stored or extracted files are not counted.
    if (files)
        cb.done = [files](const QString &) { ++*files; };
    return cb;
}

void ShowZipBackupCancelled(const QString &reason)
{
    QString content = QStringLiteral(
        "Die Datensicherung wurde abgebrochen. Es wurde keine vollständige Sicherungsdatei "
        "erstellt.<br><br>Bitte wiederholen Sie den Vorgang oder öffnen Sie den Datenordner "
        "im Dateimanager und sichern Sie die Dateien von Hand");
    // The reason is escaped because the content is rich text joined with <br>.
    if (!reason.isEmpty())
        content += QStringLiteral("<br><br>") + reason.toHtmlEscaped();
    ui::showTask(Prog->PName, QStringLiteral("Fehler: Datensicherung abgebrochen"), content,
                 ui::Icon::Warning);
}

void FinishInterruptedRestores(const QString &dataDir)
{
    // An empty or missing data folder returns before the archive layer is asked, so no dialog
    // appears.
    if (dataDir.isEmpty() || !QFileInfo(dataDir).isDir())
        return;
    // Each interrupted restore found is reported in its own dialog, one after another.
    for (const archive::InterruptedSwap &swap : archive::finishInterruptedSwaps(dataDir))
        ReportInterruptedRestore(swap, dataDir);
}

void ReportInterruptedRestore(const archive::InterruptedSwap &swap, const QString &dataDir)
{
    const QStringList names = touchedCompetitions(swap, dataDir);
    QStringList shownNames;
    for (const QString &name : names)
        shownNames << QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>");
    // The heading is singular or plural by the number of names; with no names it is left out, and
    // the message begins with the sentence about the interruption.
    const QString which =
        names.isEmpty()
            ? QString()
            : (names.size() == 1 ? QStringLiteral("Datenbank: ") : QStringLiteral("Datenbanken: "))
                  + shownNames.join(QStringLiteral(", ")) + QStringLiteral("<br><br>");
    const QString folder = QStringLiteral("<b>")
                           + QDir::toNativeSeparators(swap.stagingFolder).toHtmlEscaped()
                           + QStringLiteral("</b>");
    const QString cutShort =
        QStringLiteral("Eine Wiederherstellung aus einer Sicherungsdatei wurde unterbrochen, ");
    // NewKept is reported as information and the other outcomes as warnings; Unusable gives
    // neither competition names nor the sentence about the interruption, because its record of
    // files could not be read.
    switch (swap.outcome) {
    case archive::InterruptedSwap::NewKept:
        ui::showTask(
            Prog->PName, QStringLiteral("Unterbrochene Wiederherstellung abgeschlossen"),
            which + cutShort
                + QStringLiteral(
                    "als alle Dateien der Sicherungsdatei schon an ihrem Platz waren. Sie wurde "
                    "jetzt abgeschlossen: Die Datenbank enthält die Daten der Sicherungsdatei, die "
                    "ersetzten bisherigen Dateien wurden gelöscht."),
            ui::Icon::Information);
        break;
    case archive::InterruptedSwap::OldPutBack:
        ui::showTask(
            Prog->PName, QStringLiteral("Unterbrochene Wiederherstellung rückgängig gemacht"),
            which + cutShort
                + QStringLiteral(
                    "bevor alle Dateien der Sicherungsdatei an ihrem Platz waren. Sie wurde "
                    "rückgängig gemacht: Alle bisherigen Dateien sind wieder an ihrem Platz, die "
                    "Datenbank ist so wie vor der Wiederherstellung.<br><br>Wiederholen Sie die "
                    "Wiederherstellung, wenn Sie die Daten der Sicherungsdatei benötigen."),
            ui::Icon::Warning);
        break;
    case archive::InterruptedSwap::NotPutBack: {
        QStringList stuck;
        // The files that could not be put back are listed one per line, with the system's
        // separators, each escaped for the rich text.
        for (const QString &file : swap.stuck)
            stuck << QDir::toNativeSeparators(file).toHtmlEscaped();
        ui::showTask(
            Prog->PName, QStringLiteral("Unterbrochene Wiederherstellung nicht rückgängig gemacht"),
            which + cutShort
                + QStringLiteral(
                    "bevor alle Dateien der Sicherungsdatei an ihrem Platz waren. An diesen "
                    "Stellen konnte der bisherige Stand nicht wiederhergestellt werden:<br><br>")
                + stuck.join(QStringLiteral("<br>"))
                + QStringLiteral("<br><br>Die bisherigen Dateien liegen noch im Ordner ") + folder
                + QStringLiteral(". Beim nächsten Start des Programms und beim nächsten Öffnen "
                                 "der Datenbank wird es erneut versucht."),
            ui::Icon::Warning);
        break;
    }
    case archive::InterruptedSwap::Unusable:
        ui::showTask(
            Prog->PName, QStringLiteral("Unterbrochene Wiederherstellung gefunden"),
            QStringLiteral("Im Datenordner liegt der Ordner ") + folder
                + QStringLiteral(
                    " einer unterbrochenen Wiederherstellung. Seine Aufzeichnung der Dateien kann "
                    "nicht gelesen werden, daher wurde nichts verändert.<br><br>Der Ordner kann "
                    "bisherige Dateien einer Datenbank enthalten: Löschen Sie ihn erst, wenn Sie "
                    "diese nicht mehr benötigen."),
            ui::Icon::Warning);
        break;
    }
}
