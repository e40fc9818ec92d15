#pragma once
// Special folders of the user and the system, all without a trailing "/".

#include <QString>

namespace os {

QString appDataDir();        // the user's application-data folder (~/.local/share)
QString commonAppDataDir();  // application data shared by all users (/usr/local/share or the like)
QString documentsDir();      // the user's documents folder
QString desktopDir();        // the user's desktop
QString applicationsDir();   // the user's start-menu folder (~/.local/share/applications)
QString tempDir();           // the user's temporary folder
QString homeDir();

// Whether the process runs with administrator rights (root). Tests may force an answer.
bool isAdmin();
void setAdminOverride(int value); // -1 = ask the system, 0 = no, 1 = yes

} // namespace os
