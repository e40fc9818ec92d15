/*
 * Routes every open and start request either to a replaceable function or to the desktop. Each
 * public call first checks a process-wide hook and falls back to QDesktopServices or QProcess only
 * when no hook is set. The hooks live in function-local statics, so they exist from their first
 * use. Setting an empty function makes the hook test false again and restores the desktop.
 */
#include "platform/os/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace os {

namespace {
std::function<bool(const QUrl &)> &shellHandler()
{
    static std::function<bool(const QUrl &)> fn;
    return fn;
}
std::function<bool(const QString &, const QStringList &)> &programStarter()
{
    static std::function<bool(const QString &, const QStringList &)> fn;
    return fn;
}
} // namespace

bool openUrl(const QUrl &url)
{
    // An invalid or empty URL is refused before any hook sees it, so a test handler never receives
    // one.
    if (!url.isValid() || url.isEmpty())
        return false;
    if (shellHandler())
        return shellHandler()(url);
    return QDesktopServices::openUrl(url);
}

bool openUrlText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A text starting with "/" or naming an existing path is taken as a local file and made
    // absolute, so an existing relative path resolves against the current directory.
    if (t.startsWith(QLatin1Char('/')) || QFileInfo::exists(t))
        return openUrl(QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath()));
    // Anything else is left to Qt's guess from user input, which turns a bare host name into a web
    // URL.
    QUrl url = QUrl::fromUserInput(t);
    return openUrl(url);
}

bool openFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    return openUrl(QUrl::fromLocalFile(folder));
}

bool startProgram(const QString &program, const QStringList &arguments)
{
    if (programStarter())
        return programStarter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void setShellHandler(std::function<bool(const QUrl &)> handler)
{
    shellHandler() = std::move(handler);
}

void setProgramStarter(std::function<bool(const QString &, const QStringList &)> starter)
{
    programStarter() = std::move(starter);
}

} // namespace os
