/*
 * Shared helpers for the program's German user interface: splitting and formatting texts, reading
 * gender words, cleaning file and folder names, finding standard folders and joining paths,
 * repairing file permissions, listing files, copying bundled resources to disk, starting programs,
 * keeping window placements, writing desktop launchers, playing sounds, picking the printer and
 * showing a wait cursor. Most of them work through the os and ui service layers rather than the
 * system directly. Two pieces of state live here: SoundOn, which PlayResourceSound checks before
 * every sound, and the once-only flag in ReportSettingsSaved, which SaveWindowPlacement feeds
 * after each save.
 */
#include "frame/VLUtils.h"

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Printers.h"
#include "platform/os/Resources.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/Settings.h"
#include "platform/os/Shell.h"
#include "platform/os/Version.h"
#include "platform/ui/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Switch for all resource sounds: while false, PlayResourceSound returns before looking anything
// up.
bool SoundOn = true;

namespace {
// Case conversion of the word lists: only the letters A to Z change.
QString asciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

// Only ASCII letters change, so "MÄNNLICH" becomes "mÄnnlich"; NormalizeGender's check for
// "männlich" therefore matches only words whose umlaut is already lower case.
QString asciiLower(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

// Trims blanks and control characters at both ends.
QString trimControl(const QString &s)
{
    // Every code up to 32 counts as blank, so tabs, line breaks and spaces all go: "\t M \n" gives
    // "M", and a text of only such characters gives an empty string.
    int b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}
} // namespace

// ---- Texts ----

QString GetToken(const QString &text, QChar sep, int n)
{
    // Fields are counted from 1 and empty fields count too: for "a;b;;c" with ';', field 3 is ""
    // (mid(4,0)), field 4 is "c" (no separator left, so the rest), and field 5 is empty because
    // the search runs out first.
    if (n <= 0 || text.isEmpty())
        return QString();
    qsizetype start = 0;
    for (int field = 1;; ++field) {
        const qsizetype p = text.indexOf(sep, start);
        if (field == n)
            return p < 0 ? text.mid(start) : text.mid(start, p - start);
        if (p < 0)
            return QString();
        start = p + 1;
    }
}

int CountTokens(const QString &text, QChar sep)
{
    // Matches GetToken's counting: "a" has 1 field, ";" has 2 empty ones, and only an empty text
    // has none.
    if (text.isEmpty())
        return 0;
    return int(text.count(sep)) + 1;
}

// The label goes in front of b only when b is added: ("A", "B", ", ", "Tel: ") gives "A, Tel: B",
// an empty a gives "Tel: B", and an empty b gives a unchanged.
QString JoinNonEmpty(const QString &a, const QString &b, const QString &sep, const QString &label)
{
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return label + b;
    return a + sep + label + b;
}

// The second text goes in front: ("x", "y", "-") gives "y-x"; if either is empty the other comes
// back without the separator.
QString PrependText(const QString &a, const QString &b, const QString &sep)
{
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    return b + sep + a;
}

QString IntToStrDef(int value, const QString &def)
{
    return value == 0 ? def : QString::number(value);
}

// A value below min gives the default: (3, 5, "-") gives "-", while (5, 5, "-") gives "5".
QString IntToStrMin(int value, int min, const QString &def)
{
    return value < min ? def : QString::number(value);
}

// Only exactly 1 takes the singular; 0 and negative counts take the plural, e.g. 0 gives "0 "
// followed by the plural.
QString PluralText(int count, const QString &singular, const QString &plural)
{
    if (count == 1)
        return QStringLiteral("1 ") + singular;
    return QString::number(count) + QLatin1Char(' ') + plural;
}

// A text without the separator serves both genders; otherwise field 2 is chosen for "W" or "w" and
// field 1 for any other gender, including an empty one or " W" with a blank.
QString SelectGenderText(const QString &text, const QString &gender, QChar sep)
{
    if (!text.contains(sep))
        return text;
    return GetToken(text, sep, asciiUpper(gender) == QLatin1String("W") ? 2 : 1);
}

// Words from the list (ASCII case ignored) and the lower-cased "männlich" or "j" give "M" after
// blanks are trimmed; every other word, even an empty one, gives "W".
QString NormalizeGender(const QString &word)
{
    const QString w = trimControl(word);
    static const QStringList upperWords = {
        QStringLiteral("M"),    QStringLiteral("JUNGE"), QStringLiteral("MANN"),
        QStringLiteral("KERL"), QStringLiteral("BO>"),   QStringLiteral("ER"),
        QStringLiteral("1"),    QStringLiteral("+"),     QStringLiteral("ADAM")};
    if (upperWords.contains(asciiUpper(w)))
        return QStringLiteral("M");
    const QString lower = asciiLower(w);
    if (lower == QStringLiteral("männlich") || lower == QLatin1String("j"))
        return QStringLiteral("M");
    return QStringLiteral("W");
}

// The pairs are applied in order, each as one replace pass: "a/b:c?" gives "a-bc", and since "__"
// is replaced only once per pass, three underscores in a row become two.
QString SanitizeFileName(const QString &text, bool umlauts)
{
    QString s = text.trimmed();
    static const char *const pairs[][2] = {{"?", ""}, {">", "]"}, {"<", "["},  {"|", ""},
                                           {"*", ""}, {":", ""},  {"\\", "-"}, {"/", "-"},
                                           {"+", ""}, {"__", "_"}};
    for (const auto &p : pairs)
        s.replace(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
    if (umlauts) {
        // With umlauts set, each of the seven letters becomes its two-letter spelling, e.g.
        // "Größe" becomes "Groesse"; the loop bound is the length of both tables.
        static const char16_t from[] = {u'ä', u'Ä', u'ö', u'Ö', u'ü', u'Ü', u'ß'};
        static const char *const to[] = {"ae", "Ae", "oe", "Oe", "ue", "Ue", "ss"};
        for (int i = 0; i < 7; ++i)
            s.replace(QChar(from[i]), QString::fromLatin1(to[i]));
    }
    return s;
}

// Refuses control characters and the listed signs anywhere, and names made only of dots and blanks
// such as ".", ".." or "  "; an empty name has no other character either, so it is refused too.
bool IsValidFolderName(const QString &name)
{
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    bool onlyDotsAndBlanks = true;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || refused.contains(c))
            return false;
        if (c != QLatin1Char('.') && !c.isSpace())
            onlyDotsAndBlanks = false;
    }
    return !onlyDotsAndBlanks;
}

QString GetWindowsVersionName()
{
    return os::operatingSystemName().trimmed();
}

// ---- Folders ----

QString GetSpecialFolder(int csidl)
{
    // Only the listed codes have a folder here; any other gives an empty string, which
    // BrowseForFolder takes as having no root.
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return os::desktopDir();
    case CSIDL_PERSONAL: return os::documentsDir();
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: return os::appDataDir();
    case CSIDL_COMMON_APPDATA: return os::commonAppDataDir();
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: return os::applicationsDir();
    default: return QString();
    }
}

QString GetAppDataDir()
{
    return GetSpecialFolder(CSIDL_APPDATA);
}

QString GetMyDocumentsDir()
{
    QString d = GetSpecialFolder(CSIDL_PERSONAL);
    if (d.isEmpty())
        d = GetSpecialFolder(CSIDL_PERSONAL);
    return d;
}

// QDir::rootPath() already ends with '/', so this normally gives "/".
QString GetWindowsDir()
{
    return AddPathDelimiter(QDir::rootPath());
}

QString GetTempDir()
{
    return AddPathDelimiter(os::tempDir());
}

// An empty path stays empty rather than becoming "/"; "a/b" becomes "a/b/".
QString AddPathDelimiter(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString ParentFolder(const QString &path)
{
    // For "/a/b" the search in "/a/b/" stops at index 2 and gives "/a/"; "/a" gives "/"; a
    // relative "a" has no delimiter before its end and comes back as "a/".
    const QString p = AddPathDelimiter(path);
    // From the character before the trailing delimiter down to the first one: the root "/"
    // is a parent as well, and the root itself stays the root.
    for (qsizetype k = p.size() - 2; k >= 0; --k)
        if (p.at(k) == QLatin1Char('/'))
            return p.left(k + 1);
    return p;
}

// One trailing slash of the folder and one leading slash of the name are dropped before joining:
// ("/x/", "/y") gives "/x/y"; an empty name gives the folder without its trailing slash.
QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString f = folder;
    if (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (name.isEmpty())
        return f;
    QString n = name;
    if (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return f + QLatin1Char('/') + n;
}

QString BrowseForFolder(int rootCsidl, const QString &title)
{
    // Without a known root folder the dialog is not shown at all and the result is empty.
    const QString root = GetSpecialFolder(rootCsidl);
    if (root.isEmpty())
        return QString();
    return ui::Ui().chooseFolder(title, root);
}

bool ForceFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    // In the program's own folders the new folders are the user's alone.
    return os::makeFolder(path);
}

// Probes by actually writing: the inner block ends the IniFile before the test file is removed,
// and a file already named test.tmp in that folder is removed as well.
bool TestFolderWritable(const QString &folder, bool showMessage)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString testFile = JoinPath(folder, QStringLiteral("test.tmp"));
    bool writable = false;
    {
        os::IniFile ini(testFile);
        writable = ini.writeString(QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("1"));
    }
    if (QFile::exists(testFile))
        QFile::remove(testFile);
    if (!writable && showMessage) {
        ui::showTask(
            QStringLiteral("Achtung"),
            QStringLiteral("Dateizugriff verweigert (ungenügende Zugriffsrechte)"),
            QStringLiteral("Sie haben eine Funktion aufgerufen, die Dateien in einem Ordner ändern "
                           "möchte, für den Sie keine Zugriffsrechte besitzen.<br><br>Die "
                           "gewünschte Änderung kann nicht durchgeführt werden.<br><br><b>Zum "
                           "Ausführen der Funktion muss das Programm von einem Administrator oder "
                           "Windowsbenutzer mit entsprechender Berechtigung gestartet "
                           "werden.</b><br><br><br>")
                + folder,
            ui::Icon::Shield);
    }
    return writable;
}

bool DeleteFolderTree(const QString &folder)
{
    // A blank or missing folder reports false, so false does not tell whether anything was
    // deleted.
    if (folder.trimmed().isEmpty())
        return false;
    QDir d(folder);
    if (!d.exists())
        return false;
    return d.removeRecursively();
}

bool MakeFileWritable(const QString &file)
{
    // Only the file itself: a link is never followed, and a file with a second name (a hard
    // link) may belong elsewhere, so the change must not reach it.
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A file the owner can already write is left alone and reports true; only the owner write bit
    // is added, while the other bits, setuid and sticky included, are kept by masking with 07777.
    if (ok && !(st.st_mode & S_IWUSR)) {
        // Changed through the descriptor, so a file swapped in meanwhile is not the one changed.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        ok = st.st_nlink == 1 && ::chmod(self.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
    }
    ::close(fd);
    return ok;
}

bool MakeFolderWritable(const QString &folder)
{
    const QFileInfo fi(folder);
    if (fi.isSymLink() || !fi.isDir())
        return false;
    // Links are neither listed nor entered: the repair stays inside the folder. In the
    // program's own folders everything found there becomes the user's alone on the way.
    const bool priv = os::isPrivatePath(folder);
    if (priv)
        os::narrowPrivate(folder);
    QDirIterator it(folder,
                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System
                        | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // The result is true only if every file was repaired; putting the call before "&& ok" keeps
    // repairing after the first failure, and folders themselves get only narrowPrivate, never
    // chmod.
    bool ok = true;
    while (it.hasNext()) {
        const QString entry = it.next();
        if (priv)
            os::narrowPrivate(entry);
        if (!it.fileInfo().isDir())
            ok = MakeFileWritable(entry) && ok;
    }
    return ok;
}

void ListFilesRecursive(const QString &folder, const QString &mask, QStringList &list,
                        bool relative, bool noExtension)
{
    // A path in the mask is kept as a prefix, and each subfolder call passes the same base with a
    // longer prefix, so relative entries come out as "sub/name"; names from subfolders always keep
    // their extension.
    const QString base = AddPathDelimiter(folder);
    QString m = mask;
    m.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = m.lastIndexOf(QLatin1Char('/'));
    const QString pathPart = slash >= 0 ? m.left(slash + 1) : QString();
    QString namePart = slash >= 0 ? m.mid(slash + 1) : m;
    // "*.*" means every file, also those without an extension.
    if (namePart == QLatin1String("*.*"))
        namePart = QStringLiteral("*");
    QDir dir(base + pathPart);
    if (!dir.exists())
        return;
    // Links are not followed: the list stays inside the folder, and a link to a parent folder
    // cannot send the walk round for ever.
    const QFileInfoList subs =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                          QDir::Name | QDir::IgnoreCase);
    // Dot folders are skipped even though Hidden is requested.
    for (const QFileInfo &sub : subs) {
        if (sub.fileName().startsWith(QLatin1Char('.')))
            continue;
        ListFilesRecursive(folder, pathPart + sub.fileName() + QLatin1Char('/') + namePart, list,
                           relative, false);
    }
    const QFileInfoList files =
        dir.entryInfoList({namePart}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                          QDir::Name | QDir::IgnoreCase);
    // Each name is inserted at the front after the subfolders are done, so a folder with a.txt,
    // b.txt and sub/c.txt yields [b.txt, a.txt, sub/c.txt], ahead of anything the caller's list
    // already held.
    for (const QFileInfo &f : files) {
        const QString name = noExtension ? f.completeBaseName() : f.fileName();
        list.insert(0, relative ? pathPart + name : base + pathPart + name);
    }
}

QByteArray ReadResource(const QString &resourceName)
{
    // Both a missing and an unreadable resource throw EVLError, so callers never get an empty
    // array for a failure.
    const QString path = os::findResource(resourceName);
    if (path.isEmpty())
        throw EVLError(
            QStringLiteral("Die Ressource \"%1\" wurde nicht gefunden.").arg(resourceName));
    QFile src(path);
    if (!src.open(QIODevice::ReadOnly))
        throw EVLError(
            QStringLiteral("Die Ressource \"%1\" kann nicht gelesen werden.").arg(resourceName));
    return src.readAll();
}

void ExtractResourceToFile(const QString &resourceName, const QString &fileName)
{
    // Reading comes first, so a missing resource throws before any folder or file is touched; an
    // existing target is made writable before the safe write replaces it.
    const QByteArray bytes = ReadResource(resourceName);
    ForceFolder(QFileInfo(fileName).absolutePath());
    if (QFile::exists(fileName))
        MakeFileWritable(fileName);
    QString reason;
    if (!os::writeFileSafely(fileName, bytes, &reason))
        throw EVLError(os::withReason(
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName),
            reason));
    // Whatever the resource's own permissions, the copy belongs to the user; in the program's
    // own folders to the user alone.
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ReadUser | QFileDevice::WriteUser
                                        | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    os::narrowPrivate(fileName);
}

void OpenFolderInShell(const QString &folder)
{
    os::openFolder(folder);
}

// Reports failures only by message, with no return value.
void RunProgram(const QString &file, const QString &parameters)
{
    const QFileInfo fi(file);
    // The file manager is asked for a folder given as parameter of "explorer.exe".
    if (fi.fileName().compare(QLatin1String("explorer.exe"), Qt::CaseInsensitive) == 0) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
        const auto m = quoted.match(parameters);
        // The folder is the first quoted text, otherwise the last comma-separated part, so
        // "/select,/home/u/docs" opens "/home/u/docs".
        const QString folder =
            m.hasMatch() ? m.captured(1) : parameters.section(QLatin1Char(','), -1).trimmed();
        if (!os::openFolder(folder))
            ui::Ui().message(QStringLiteral("Kann Programm : ") + file
                             + QStringLiteral(" nicht starten !!! "));
        return;
    }
    if (!fi.exists()) {
        ui::Ui().message(QStringLiteral("Das ausgewählte Programm wurde nicht gefunden.\r\r")
                         + file);
        return;
    }
    bool ok = false;
    // A folder is opened in the file manager, an executable is started with its parameters split
    // like a command line, and any other file is opened through its URL with the default
    // application.
    if (fi.isDir())
        ok = os::openFolder(fi.absoluteFilePath());
    else if (fi.isExecutable())
        ok = os::startProgram(fi.absoluteFilePath(), QProcess::splitCommand(parameters));
    else
        ok = os::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    if (!ok)
        ui::Ui().message(QStringLiteral("Kann Programm : ") + file
                         + QStringLiteral(" nicht starten !!! "));
}

// ---- Settings, shell, sound, printer ----

void SaveWindowPlacement(QWidget *form, const QString &key)
{
    // The form's object name is the value name under the key, so forms without a name are neither
    // saved nor restored.
    if (!form || form->objectName().isEmpty())
        return;
    os::RegistryKey reg(key);
    reg.writeBinary(form->objectName(), form->saveGeometry());
    QString reason;
    ReportSettingsSaved(reg.sync(&reason), reason);
}

void ReportSettingsSaved(bool saved, const QString &reason)
{
    // One failure is said once: the placements and the settings saved at the end of the run
    // go to the same file, and the user needs to hear about a full disk only once.
    static bool told = false;
    // A successful save clears the flag, so a later failure is reported again.
    if (saved) {
        told = false;
        return;
    }
    if (told)
        return;
    told = true;
    ui::Ui().message(os::withReason(
        QStringLiteral("Die Programmeinstellungen konnten nicht gespeichert werden."), reason));
}

void LoadWindowPlacement(QWidget *form, const QString &key)
{
    if (!form || form->objectName().isEmpty())
        return;
    const os::RegistryKey reg(key);
    if (!reg.valueExists(form->objectName()))
        return;
    const QByteArray geometry = reg.readBinary(form->objectName());
    if (geometry.isEmpty() || !form->restoreGeometry(geometry))
        return;
    // A placement saved with a screen that is gone now must not hide the window.
    const QRect g = form->geometry();
    const QRect titleArea(g.topLeft(), QSize(qMax(1, g.width()), 30));
    for (QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(titleArea))
            return;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const QRect area = primary->availableGeometry();
    const QSize size(qMin(g.width(), area.width()), qMin(g.height(), area.height()));
    form->resize(size);
    form->move(area.topLeft()
               + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2));
}

namespace {
// Backslashes are doubled first so the backslashes added for quotes, backticks and dollar signs
// are not doubled again: a"b becomes "a\"b".
QString desktopQuote(const QString &arg)
{
    QString a = arg;
    a.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    a.replace(QLatin1Char('"'), QLatin1String("\\\""));
    a.replace(QLatin1Char('`'), QLatin1String("\\`"));
    a.replace(QLatin1Char('$'), QLatin1String("\\$"));
    return QLatin1Char('"') + a + QLatin1Char('"');
}

bool saveLauncher(const QString &file, const QString &target, const QString &workingFolder,
                  const QString &name)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + name + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + desktopQuote(target) + QLatin1Char('\n');
    // The working folder is written only if it exists as a folder; otherwise the launcher has no
    // Path line.
    if (!workingFolder.isEmpty() && QFileInfo(workingFolder).isDir())
        text += QStringLiteral("Path=") + workingFolder + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\nCategories=Education;Sports;\n");
    if (!os::writeFileSafely(file, text.toUtf8()))
        return false;
    // File managers run only launchers marked executable.
    QFile::setPermissions(file,
                          QFile::permissions(file) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

// Saves linkName.desktop in folder, then "linkName (1)", "linkName (2)"; the saved file or empty.
QString saveWithRetries(const QString &folder, const QString &linkName, const QString &target,
                        const QString &workingFolder, const QString &name)
{
    ForceFolder(folder);
    // Three tries at most, as "name", "name (1)" and "name (2)"; all three failing gives an empty
    // string.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString suffix = attempt == 0 ? QString() : QStringLiteral(" (%1)").arg(attempt);
        const QString file = JoinPath(folder, linkName + suffix + QStringLiteral(".desktop"));
        if (saveLauncher(file, target, workingFolder, name))
            return file;
    }
    return QString();
}
} // namespace

bool CreateShellShortcut(const QString &target, const QString &workingFolder, const QString &name,
                         const QString &subFolder, int location, bool quiet)
{
    // The name, or else the target's file name, loses slashes and everything from its last dot,
    // unless that dot is the first character: "prog.sh" gives "prog", ".hidden" stays.
    QString linkName = name.isEmpty() ? QFileInfo(target).fileName() : name;
    linkName.replace(QLatin1Char('/'), QLatin1Char('-'));
    const qsizetype dot = linkName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        linkName.truncate(dot);

    QString folder;
    QString description;
    // Start menu and programs both use the applications folder; quick launch and send-to leave the
    // folder empty and end below with a message and false; any other value means the desktop.
    switch (location) {
    case SHORTCUT_STARTMENU:
        folder = os::applicationsDir();
        description = QStringLiteral("Start Menu");
        break;
    case SHORTCUT_PROGRAMS:
        folder = os::applicationsDir();
        description = QStringLiteral("\"Start | Programs\" menu");
        break;
    case SHORTCUT_QUICKLAUNCH: description = QStringLiteral("Quick Launch (SysTray) area"); break;
    case SHORTCUT_SENDTO: description = QStringLiteral("SendTo menu"); break;
    default:
        folder = os::desktopDir();
        description = QStringLiteral("Desktop");
        break;
    }
    const QString desktop = os::desktopDir();
    // Quick launch and send-to have no counterpart on this desktop.
    if (folder.isEmpty()) {
        ui::Ui().message(QStringLiteral("Could not determine where to create new shortcut!"));
        return false;
    }

    QString message = QStringLiteral("Added shortcut \"%1\" to the %2").arg(linkName, description);
    // The subfolder is used only if it already exists; otherwise the launcher goes straight into
    // the folder and the message says so.
    if (!subFolder.isEmpty()
        && (location == SHORTCUT_DESKTOP || location == SHORTCUT_SENDTO
            || location == SHORTCUT_PROGRAMS)) {
        const QString sub = JoinPath(folder, subFolder);
        if (QFileInfo(sub).isDir()) {
            folder = sub;
            message += QStringLiteral(" in the subfolder \"%1\"").arg(subFolder);
        } else {
            message = QStringLiteral("\"%1\" is not a subfolder of the %2. Added the shortcut "
                                     "directly instead.")
                          .arg(subFolder, description);
        }
    }
    const QString saved = saveWithRetries(folder, linkName, target, workingFolder, linkName);
    if (saved.isEmpty())
        message = QStringLiteral("Could not create shortcut to ") + target;
    // A failure is always shown, a success only when not quiet.
    if (saved.isEmpty() || !quiet)
        ui::Ui().message(message);
    bool result = !saved.isEmpty();

    // The desktop offer comes only when the first launcher went elsewhere; the result is true if
    // either launcher was saved.
    if (!desktop.isEmpty() && QDir::cleanPath(desktop) != QDir::cleanPath(folder)) {
        if (ui::Ui().askYesNo(
                os::productName(),
                QStringLiteral("Möchten Sie auch ein Symbol auf dem Desktop einfügen?"))) {
            const QString second =
                saveWithRetries(desktop, linkName, target, workingFolder, linkName);
            const QString msg = second.isEmpty()
                                    ? QStringLiteral("Could not create d")
                                          + QStringLiteral("esktop shortcut to ") + target
                                    : QStringLiteral("D") + QStringLiteral("esktop shortcut to ")
                                          + target + QStringLiteral(" successfully created!");
            if (second.isEmpty() || !quiet)
                ui::Ui().message(msg);
            result = result || !second.isEmpty();
        }
    }
    return result;
}

void PlayResourceSound(const QString &name, bool loop)
{
    // With sounds off, or no resource of that name, nothing plays and nothing is reported.
    if (!SoundOn)
        return;
    const QString path = os::findResource(name);
    if (path.isEmpty())
        return;
    // The services play by the resource's own name, so "Fehler" plays "FEHLER".
    ui::Ui().playSound(QFileInfo(path).completeBaseName(), loop);
}

void SetDefaultPrinter(const QString &name)
{
    // The program default is cleared first, so a name that matches no installed printer leaves no
    // program default at all.
    os::setProgramDefaultPrinter(QString());
    for (const QString &p : os::printerNames())
        if (p == name)
            os::setProgramDefaultPrinter(p);
}

// The override cursor is set only when a GUI application runs; m_on records that, so the
// destructor restores exactly the one cursor this object pushed.
WaitCursor::WaitCursor()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (m_on)
        QGuiApplication::restoreOverrideCursor();
}
