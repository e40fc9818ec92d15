#pragma once
// A temporary program folder and data folder with the frame's globals (Prog, the date unit),
// as the program's start-up makes them. Later areas add their globals on top.
//
//   testsupport::FrameFixture fx;              // Prog exists, Prog->DataDir() == fx.dataDir()
//   fx.writePasswordFile("admin", "prog");
//
// The program file lies in the temporary folder, so the password file and setup.ini of a test
// never touch the build folder.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class FrameFixture {
public:
    explicit FrameFixture(bool createDataDir = true);
    ~FrameFixture();
    FrameFixture(const FrameFixture &) = delete;
    FrameFixture &operator=(const FrameFixture &) = delete;

    QString root() const;     // the temporary folder, without "/"
    QString progDir() const;  // folder of the program file, with "/"
    QString progFile() const; // <progDir>pistomatikum
    QString dataDir() const;  // <root>/Daten/, with "/"

    // The password file beside the program file.
    void writePasswordFile(const QString &pwAdmin, const QString &pwProg) const;
    // setup.ini beside the program file with SETUP/PV; call before reinitFrame().
    void writeSetupIni(int pv) const;
    // Frees and recreates Prog as the start-up would (after writing setup files).
    void reinitFrame();

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
