/*
 * Adds the storage globals to the frame fixture and removes them in reverse order: the destructor
 * closes and deletes dmData before the data and options units are shut down. openNew() only
 * creates the database, then goes through open(), which tells Prog the file name because DBOpen
 * takes none.
 */
#include "support/DataFixture.h"

#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "storage/Data.h"
#include "ui/Startup.h"

namespace testsupport {

DataFixture::DataFixture(bool createDataDir) : FrameFixture(createDataDir)
{
    InitOptionsUnit();
    InitDataUnit();
    dmData = new TdmData;
    // The hooks are installed as soon as dmData exists, so each database a test opens afterwards
    // already has them.
    startup::InstallDBOptionHooks(*dmData);
}

DataFixture::~DataFixture()
{
    if (dmData) {
        dmData->DBClose();
        delete dmData;
        dmData = nullptr;
    }
    DoneDataUnit();
    DoneOptionsUnit();
}

bool DataFixture::openNew(const QString &name)
{
    if (!dmData->DBNew(name, 2024, 45422.0))
        return false;
    return open(name);
}

bool DataFixture::open(const QString &name)
{
    // DBOpen is given no name, so the file name must be set on Prog first.
    Prog->SetAFileName(name);
    return dmData->DBOpen(false);
}

QString DataFixture::competitionDir(const QString &name) const
{
    return dataDir() + name + QLatin1Char('/');
}

} // namespace testsupport
