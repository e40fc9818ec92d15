#pragma once
// Handing URLs, files and folders to the desktop (browser, mail program, file manager).

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace os {

// Opens a URL ("https://...", "mailto:...", "file:///...") with the desktop's program.
bool openUrl(const QUrl &url);
// Accepts a URL text or a local path.
bool openUrlText(const QString &text);
// Opens a folder in the file manager.
bool openFolder(const QString &folder);
// Starts a program detached with its arguments.
bool startProgram(const QString &program, const QStringList &arguments);

// Tests replace the desktop: every open request goes to this function instead (nullptr restores).
void setShellHandler(std::function<bool(const QUrl &)> handler);
void setProgramStarter(std::function<bool(const QString &, const QStringList &)> starter);

} // namespace os
