/*
 * Provides a temporary program folder and data folder and builds the frame globals. reinitFrame()
 * is the single place that builds them, both from the constructor and when a test calls it again
 * after writing setup files. The destructor frees Prog and clears any terminate request.
 */
#include "support/FrameFixture.h"

#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/IniFile.h"

#include <QDir>

namespace testsupport {

FrameFixture::FrameFixture(bool createDataDir)
{
    // The program folder is always created because the password file and setup.ini are written
    // there; the data folder is optional.
    QDir().mkpath(progDir());
    if (createDataDir)
        QDir().mkpath(dataDir());
    reinitFrame();
}

FrameFixture::~FrameFixture()
{
    DoneProgUnit();
    ResetTerminateRequest();
}

QString FrameFixture::root() const
{
    return m_dir.path();
}

QString FrameFixture::progDir() const
{
    return m_dir.path() + QStringLiteral("/Programm/");
}

QString FrameFixture::progFile() const
{
    return progDir() + QStringLiteral("pistomatikum");
}

QString FrameFixture::dataDir() const
{
    return m_dir.path() + QStringLiteral("/Daten/");
}

void FrameFixture::writePasswordFile(const QString &pwAdmin, const QString &pwProg) const
{
    // A local TVLProg aimed at the same program file writes the password file, instead of going
    // through the global Prog.
    TVLProg p;
    p.SetProgFile(progFile());
    p.PWAdmin = pwAdmin;
    p.PWProg = pwProg;
    p.PWSave();
}

void FrameFixture::writeSetupIni(int pv) const
{
    os::IniFile ini(progDir() + QStringLiteral("setup.ini"));
    ini.writeInteger(QStringLiteral("SETUP"), QStringLiteral("PV"), pv);
}

void FrameFixture::reinitFrame()
{
    // Clears any terminate request left over before the globals are built.
    ResetTerminateRequest();
    ApplyGermanFormatDefaults();
    InitProgUnit(progFile());
    InitDateUnit();
    // Set after InitDateUnit, so it overrides whatever that call sets.
    DefaultDateFormat = QStringLiteral("dd.mm.yyyy");
    // Placed after InitProgUnit, which creates the Prog this call uses.
    Prog->SetDataDir(dataDir());
}

} // namespace testsupport
