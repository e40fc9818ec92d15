#pragma once
// Special folders of the user and the system, all without a trailing "/".

#include <QString>

namespace os {

QString appDataDir();       // the user's application-data folder (~/.local/share)
QString commonAppDataDir(); // application data shared by all users (/usr/local/share or the like)
QString documentsDir();     // the user's documents folder
QString desktopDir();       // the user's desktop
QString applicationsDir();  // the user's start-menu folder (~/.local/share/applications)
QString tempDir();          // the user's temporary folder
QString homeDir();

// The program's own folders: the standard data folder and the settings folder. Pupils' data
// lie there, and a school laptop is often shared between accounts, so what the program creates
// below such a root is for the user alone (folders 0700, files 0600) and what it writes into
// there is narrowed to that. A folder the user chose elsewhere keeps the permissions it gives.
void setPrivateDataFolder(const QString &folder); // empty: none
void addPrivateFolder(const QString &folder);
bool isPrivatePath(const QString &path);
// Takes the rights of group and others from path (a file or folder, never through a link) and
// from every folder between the private root and it. Nothing happens outside a private root.
void narrowPrivate(const QString &path);
// The mode a new file at path is created with: 0600 below a private root, else 0666 (the
// umask applies).
unsigned newFileMode(const QString &path);
// Creates path with its missing parents, as QDir::mkpath; below a private root the new folders
// are 0700 and the existing ones are narrowed. Whether path is a folder afterwards.
bool makeFolder(const QString &path);

// Whether the process runs with administrator rights (root). Tests may force an answer.
bool isAdmin();
void setAdminOverride(int value); // -1 = ask the system, 0 = no, 1 = yes

} // namespace os
