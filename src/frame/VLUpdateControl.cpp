/*
 * Turns an update-control file into a checked list of files, maps folder prefixes to the running
 * program's folders, and moves downloaded files into place either all together or not at all.
 * parseControl reads the INI text and checks the version, the file count and each [DateiN]
 * section. It hands each target to resolveTarget, which picks the longest leading prefix from
 * Prefixes, refuses path tricks in the text and then asks staysInside, through realPlace, whether
 * links on the way lead out of the folder. installStaged works on files already staged beside
 * their targets and sets old files aside so that every move can be undone. The server address and
 * the request data come from Prog's settings and name.
 */
#include "frame/VLUpdateControl.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/IniFile.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace update {

namespace {

// Pairs a prefix spelling with a pointer to the Folders member it stands for, so one table serves
// ConvertPrefix and resolveTarget for any Folders value.
struct Prefix {
    const char *name;
    QString Folders::*folder;
};

// Two spellings lead to the program folder and two to the template folder. ConvertPrefix applies
// the entries in this order, while resolveTarget chooses among the matching names by their length.
const Prefix Prefixes[] = {
    {"{APP}", &Folders::app},
    {"{APPDIR}", &Folders::app},
    {"{PARENTAPPDIR}", &Folders::parentApp},
    {"{DATADIR}", &Folders::data},
    {"{TEMPLATEDIR}", &Folders::templates},
    {"{FORMULARDIR}", &Folders::templates},
};

// Control files are a few hundred bytes; more than this is not one.
constexpr qsizetype MaxControlBytes = 64 * 1024;
// Upper bound on "Dateien": parseControl refuses any count outside 1 to 100, which also bounds its
// section loop.
constexpr int MaxFiles = 100;

// Chops every trailing "/" but keeps a lone one: "/opt/v//" becomes "/opt/v", and "/" stays "/".
QString withoutTrailingDelimiter(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

// True for any C0 control character (below 0x20) or DEL, such as a line break or a tab hidden in a
// target or source.
bool hasControl(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Wraps s in German low and high quotation marks for the error texts.
QString quoted(const QString &s)
{
    return QStringLiteral("„") + s + QStringLiteral("“");
}

} // namespace

Folders currentFolders()
{
    Folders f;
    f.app = withoutTrailingDelimiter(Prog->ProgDir());
    // The parent of the program folder is trimmed the same way, so a program directly under the
    // root gets "/" as parentApp.
    f.parentApp = withoutTrailingDelimiter(ParentFolder(Prog->ProgDir()));
    f.data = Prog->DataDir();
    f.templates = Prog->TemplateDir();
    return f;
}

// Each table entry replaces at most its first match, case-insensitively, in the string as already
// changed: with app "/opt/v", "{app}\x" becomes "/opt/v\x". Text after the prefix stays as
// written, and nothing here checks where the result lies; resolveTarget does that.
QString ConvertPrefix(const QString &path, const Folders &folders)
{
    QString s = path;
    for (const Prefix &p : Prefixes) {
        const QString name = QString::fromLatin1(p.name);
        const qsizetype at = s.indexOf(name, 0, Qt::CaseInsensitive);
        if (at >= 0)
            s.replace(at, name.size(), folders.*p.folder);
    }
    return s;
}

namespace {

bool isThere(const QFileInfo &info)
{
    // A dangling link does not exist for QFileInfo, yet it still occupies the name; counting it
    // keeps realPlace and installStaged from treating that name as free.
    return info.exists() || info.isSymLink();
}

// The real place of a path whose last parts may not exist yet: the canonical path of its longest
// existing part, with the rest added as written. Empty when a part is a link leading nowhere.
QString realPlace(const QString &path)
{
    // Walks up until some part exists: for "/data/a/b" where only "/data" exists, rest ends as
    // ["a", "b"] and existing as "/data".
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QStringList rest;
    while (!isThere(QFileInfo(existing))) {
        const QFileInfo info(existing);
        // The root is its own path(); reaching it with nothing found gives up.
        if (info.path() == existing)
            return QString();
        rest.prepend(info.fileName());
        existing = info.path();
    }
    // canonicalFilePath is empty for a link whose target is missing, so such a link on the way
    // gives an empty result and a refusal.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    return rest.isEmpty()
               ? canonical
               : QDir::cleanPath(canonical + QLatin1Char('/') + rest.join(QLatin1Char('/')));
}

} // namespace

// Only the folder holding path is resolved. With folder "/opt/v", a path in "/opt/v/lib" passes,
// while "/opt/vx/y" fails because "/" is added to allowed before the prefix test. "/opt/v/lib" as
// a link to "/etc" fails because its real place is compared.
bool staysInside(const QString &path, const QString &folder)
{
    const QString allowed = realPlace(folder);
    const QString parent = realPlace(QFileInfo(path).absolutePath());
    if (allowed.isEmpty() || parent.isEmpty())
        return false;
    return parent == allowed
           || parent.startsWith(allowed.endsWith(QLatin1Char('/')) ? allowed
                                                                   : allowed + QLatin1Char('/'));
}

QString resolveTarget(const QString &target, const Folders &folders, QString *error,
                      QString *folderOut)
{
    const auto refuse = [&]() {
        if (error)
            *error = QStringLiteral("Das Ziel %1 liegt außerhalb der erlaubten Ordner.")
                         .arg(quoted(target));
        return QString();
    };
    // Blanks around the whole target are ignored; control characters inside it are refused below.
    const QString t = target.trimmed();
    // The longest name first: "{APP}" must not take the start of "{APPDIR}".
    const Prefix *leading = nullptr;
    // Among the prefixes the target starts with, the longest name wins; an empty choice means no
    // known prefix and is refused.
    for (const Prefix &p : Prefixes) {
        const QString name = QString::fromLatin1(p.name);
        if (t.startsWith(name, Qt::CaseInsensitive)
            && (!leading || name.size() > qsizetype(qstrlen(leading->name))))
            leading = &p;
    }
    if (!leading || hasControl(t))
        return refuse();
    const QString folder = folders.*leading->folder;
    // A prefix whose folder is unknown (empty) cannot name a place.
    if (folder.isEmpty())
        return refuse();
    QString rest = t.mid(qsizetype(qstrlen(leading->name)));
    // Backslashes count as folder separators, so "{APP}\lib\x" and "{APP}/lib/x" split the same
    // way.
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A second prefix would put one folder inside another; braces have no other use here.
    if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}')))
        return refuse();
    // Empty parts from doubled or leading separators drop out, so "{DATADIR}/a//b" gives ["a",
    // "b"]. A prefix with nothing after it would name the folder itself and is refused.
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return refuse();
    // A part that is "." or "..", only blanks, or holds a colon is refused, so the joined text can
    // neither climb out nor carry a drive-like name.
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.trimmed().isEmpty()
            || part.contains(QLatin1Char(':')))
            return refuse();
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    // The trailing "/" keeps "/opt/v2/x" from passing as inside "/opt/v"; staysInside then repeats
    // the test on the resolved places.
    const QString inside = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // The text stays inside; the folders on the way may still be links that lead elsewhere.
    if (!path.startsWith(inside) || !staysInside(path, base))
        return refuse();
    if (folderOut)
        *folderOut = base;
    return path;
}

bool parseControl(const QByteArray &bytes, const QUrl &controlUrl, const Folders &folders,
                  Control *control, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A blank answer gets its own message before the size and NUL tests, which refuse answers that
    // are not text of a sensible size.
    if (bytes.trimmed().isEmpty())
        return fail(QStringLiteral("Die Update-Steuerdatei ist leer."));
    if (bytes.size() > MaxControlBytes || bytes.contains('\0'))
        return fail(QStringLiteral("Die Datei vom Updateserver ist keine Update-Steuerdatei."));
    os::IniFile ini(QString(), false);
    // The INI object is filled from the decoded bytes with setText, not read from a file.
    ini.setText(os::IniFile::decode(bytes));
    const QString section = QStringLiteral("Update");
    const auto missing = [&](const QString &sec, const QString &key) {
        return fail(
            QStringLiteral("In der Update-Steuerdatei fehlt im Abschnitt [%1] der Eintrag %2.")
                .arg(sec, quoted(key)));
    };
    if (!ini.sectionExists(section))
        return fail(QStringLiteral("In der Update-Steuerdatei fehlt der Abschnitt [Update]."));
    Control c;
    c.version = ini.readString(section, QStringLiteral("Version")).trimmed();
    if (c.version.isEmpty())
        return missing(section, QStringLiteral("Version"));
    static const QRegularExpression versionPattern(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){1,3}$"));
    if (!versionPattern.match(c.version).hasMatch())
        return fail(QStringLiteral("Die Versionsangabe %1 der Update-Steuerdatei ist ungültig.")
                        .arg(quoted(c.version)));
    c.news = ini.readString(section, QStringLiteral("Neuigkeiten")).trimmed();
    if (!ini.valueExists(section, QStringLiteral("Dateien")))
        return missing(section, QStringLiteral("Dateien"));
    bool ok = false;
    // The ok flag of toInt refuses text such as "2a" or an empty value.
    const int count = ini.readString(section, QStringLiteral("Dateien")).trimmed().toInt(&ok);
    if (!ok || count < 1 || count > MaxFiles)
        return fail(QStringLiteral("Die Update-Steuerdatei nennt keine gültige Zahl von Dateien."));

    // Exactly 64 hex digits, so fromHex below always yields 32 bytes.
    static const QRegularExpression hexPattern(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    QSet<QString> targets;
    // Sections Datei1 to DateiN are read in order; a missing one is an error, and sections beyond
    // N are never looked at.
    for (int i = 1; i <= count; ++i) {
        const QString sec = QStringLiteral("Datei%1").arg(i);
        if (!ini.sectionExists(sec))
            return fail(
                QStringLiteral("In der Update-Steuerdatei fehlt der Abschnitt [%1].").arg(sec));
        File f;
        f.source = ini.readString(sec, QStringLiteral("Quelle")).trimmed();
        f.target = ini.readString(sec, QStringLiteral("Ziel")).trimmed();
        const QString sum = ini.readString(sec, QStringLiteral("SHA256")).trimmed();
        if (f.source.isEmpty())
            return missing(sec, QStringLiteral("Quelle"));
        if (f.target.isEmpty())
            return missing(sec, QStringLiteral("Ziel"));
        if (sum.isEmpty())
            return missing(sec, QStringLiteral("SHA256"));
        if (!hexPattern.match(sum).hasMatch())
            return fail(
                QStringLiteral("Die Prüfsumme im Abschnitt [%1] ist keine SHA-256-Prüfsumme.")
                    .arg(sec));
        f.sha256 = QByteArray::fromHex(sum.toLatin1());
        // A relative Quelle resolves against controlUrl: "file-2" next to ".../updates/x.inf"
        // becomes ".../updates/file-2". In StrictMode bad characters make the URL invalid instead
        // of being repaired.
        f.url = controlUrl.resolved(QUrl(f.source, QUrl::StrictMode));
        const QString scheme = f.url.scheme().toLower();
        // Only http and https addresses with a host pass, so file: or a bare path is refused.
        if (hasControl(f.source) || !f.url.isValid() || f.url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return fail(
                QStringLiteral(
                    "Die Quelle %1 im Abschnitt [%2] ist keine Adresse auf einem Webserver.")
                    .arg(quoted(f.source), sec));
        QString why;
        f.targetPath = resolveTarget(f.target, folders, &why, &f.folder);
        if (f.targetPath.isEmpty())
            return fail(why);
        // Targets are compared after resolution, so "{APP}\x" and "{APPDIR}/x" collide as well.
        if (targets.contains(f.targetPath))
            return fail(
                QStringLiteral("Zwei Dateien der Update-Steuerdatei haben dasselbe Ziel %1.")
                    .arg(quoted(f.target)));
        targets.insert(f.targetPath);
        c.files.append(f);
    }
    *control = c;
    return true;
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qlonglong x = pa.value(i).toLongLong();
        const qlonglong y = pb.value(i).toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString UpdateServer()
{
    QString server;
    // In portable mode the setting comes from the program's INI file, otherwise from the user
    // registry key.
    if (Prog->PPortableVersion) {
        server = os::IniFile(Prog->ProgIniFile(), false)
                     .readString(QStringLiteral("Programm"), QStringLiteral("Updateserver"));
    } else {
        const os::RegistryKey key(Prog->RegKeyUser + QStringLiteral("\\Programm"));
        server = key.readString(QStringLiteral("Updateserver"));
    }
    server = server.trimmed();
    // A blank setting falls back to https on the program's web host.
    if (server.isEmpty())
        server = QStringLiteral("https://") + TVLProg::WebHost() + QLatin1Char('/');
    // The trailing "/" lets controlFileUrl and postUrl append their paths directly.
    if (!server.endsWith(QLatin1Char('/')))
        server += QLatin1Char('/');
    return server;
}

QUrl controlFileUrl(const QString &server)
{
    return QUrl(server + QStringLiteral("updates/Pistomatikum_update.inf"));
}

QUrl postUrl(const QString &server)
{
    return QUrl(server + QStringLiteral("download_update.php"));
}

QByteArray postData(const QString &programName, const QString &version)
{
    // Percent-encoding keeps "&" or "=" in a name or version from splitting the form fields:
    // "1.2&x" is sent as "1.2%26x".
    return QByteArrayLiteral("PG=") + QUrl::toPercentEncoding(programName)
           + QByteArrayLiteral("&PV=") + QUrl::toPercentEncoding(version);
}

bool installStaged(const QList<StagedFile> &files, QString *error)
{
    struct Moved {
        QString target;
        QString old; // where the old file was set aside; empty when there was none
    };
    QList<Moved> moved;
    QString failure;
    // Targets are handled in turn: the file in the way is set aside, then the staged file moves
    // in. The first failure sets failure and ends the loop.
    for (const StagedFile &f : files) {
        const QFileInfo target(f.targetPath);
        QString old, reason;
        // A file or a link in the way is set aside; a folder stays, and the move then fails.
        if (isThere(target) && (target.isSymLink() || !target.isDir())) {
            // ".alt", or ".alt1", ".alt2" and so on when that name is taken, so an older leftover
            // is never overwritten.
            old = f.targetPath + QStringLiteral(".alt");
            for (int n = 1; isThere(QFileInfo(old)); ++n)
                old = f.targetPath + QStringLiteral(".alt%1").arg(n);
            if (!os::replaceFile(f.targetPath, old, &reason)) {
                failure = os::writeErrorMessage(f.targetPath, reason);
                break;
            }
        }
        if (!os::replaceFile(f.stagedPath, f.targetPath, &reason)) {
            failure = os::writeErrorMessage(f.targetPath, reason);
            // This file is not in moved yet, so its old file is put back here before leaving the
            // loop.
            if (!old.isEmpty())
                os::replaceFile(old, f.targetPath);
            break;
        }
        moved.append(Moved{f.targetPath, old});
    }
    if (failure.isEmpty()) {
        // On success only the set-aside copies are deleted.
        for (const Moved &m : std::as_const(moved))
            if (!m.old.isEmpty())
                QFile::remove(m.old);
        return true;
    }
    // Undone newest first: a target that had no old file is removed, and any other gets its old
    // file back.
    for (qsizetype i = moved.size() - 1; i >= 0; --i) {
        const Moved &m = moved.at(i);
        if (m.old.isEmpty())
            QFile::remove(m.target);
        else
            os::replaceFile(m.old, m.target);
    }
    // Staged files still at their staging names are removed; for files already moved that name no
    // longer exists.
    for (const StagedFile &f : files)
        QFile::remove(f.stagedPath);
    if (error)
        *error = failure;
    return false;
}

QString storagePath(const QString &targetPath, const QString &programFile)
{
    const QFileInfo target(targetPath);
    const QFileInfo program(programFile);
    // Existing paths are compared canonically, so a link or relative path to the running program
    // still counts: a target equal to "/opt/v/prog" gives "/opt/v/prog.neu".
    const QString a = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    const QString b = program.exists() ? program.canonicalFilePath() : program.absoluteFilePath();
    return a == b ? targetPath + QStringLiteral(".neu") : targetPath;
}

} // namespace update
