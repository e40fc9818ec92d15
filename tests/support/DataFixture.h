#pragma once
// The frame fixture plus the storage globals: the settings store Options, DBStatus with the
// distinct lists, and the data module dmData with its per-database hooks, as the program's
// start-up creates them.
//
//   testsupport::DataFixture fx;               // Prog, Options, DBStatus, dmData
//   fx.openNew("Sportfest 2024");              // DBNew + DBOpen through dmData
//
// Dialogs go to the test's ScriptedUi; create it before the fixture when the test checks them.

#include "support/FrameFixture.h"

#include <QString>

namespace testsupport {

class DataFixture : public FrameFixture {
public:
    explicit DataFixture(bool createDataDir = true);
    ~DataFixture();

    // Creates the competition (year 2024, 10.05.2024) and opens it; whether it is open.
    bool openNew(const QString &name);
    // Opens an existing competition folder below the data folder.
    bool open(const QString &name);
    // The folder of a competition, with "/".
    QString competitionDir(const QString &name) const;
};

} // namespace testsupport
