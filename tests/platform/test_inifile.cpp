/*
 * Exercises os::IniFile, an in-memory INI document tied to one file. Reads match section and key
 * names regardless of case and return the raw text after the '='. Writes keep the file's order,
 * comments and line ends, and a failed write leaves the old bytes on disk. With the second
 * constructor argument false, changes stay in memory until save(), and the Windows1252 mode
 * decides how text without a byte-order mark is read and stored. The last test covers
 * os::RegistryKey, which splits a key path into the organisation, application and group of a
 * QSettings store.
 */
#include "platform/os/IniFile.h"
#include "platform/os/Settings.h"
#include "support/FailingWriter.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSettings>

class TestIniFile : public QObject {
    Q_OBJECT
    static void writeBytes(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readBytes(const QString &file)
    {
        QFile f(file);
        // A missing or unreadable file gives empty bytes, so a comparison with the expected
        // content fails instead of reading garbage.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
private Q_SLOTS:
    void caseInsensitiveAndRaw()
    {
        QTemporaryDir tmp;
        const QString file = tmp.path() + "/setup.ini";
        // CRLF line ends, a comment line, a blank line, quotes, backslashes and spaces around '='
        // all appear here; the reads below show that the value after '=' comes back verbatim.
        writeBytes(file, "; Kommentar\r\n[SETUP]\r\nPV=1\r\nListe=a, b, \"c\"\r\n"
                         "Pfad=C:\\Daten\\neu\r\n\r\n[Andere]\r\nx = 5 \r\n");
        os::IniFile ini(file);
        QCOMPARE(ini.readInteger("setup", "pv"), 1);
        QCOMPARE(ini.readString("Setup", "LISTE"), QString("a, b, \"c\""));
        QCOMPARE(ini.readString("SETUP", "Pfad"), QString("C:\\Daten\\neu"));
        // The spaces on both sides of the value stay in the string, yet readInteger below still
        // parses " 5 " as 5.
        QCOMPARE(ini.readString("andere", "X"), QString(" 5 "));
        QCOMPARE(ini.readInteger("andere", "x"), 5);
        QCOMPARE(ini.readString("SETUP", "fehlt", "std"), QString("std"));
        // "a, b, \"c\"" is no number, so the default 7 comes back instead of a partial parse.
        QCOMPARE(ini.readInteger("SETUP", "Liste", 7), 7);
        QVERIFY(ini.sectionExists("andere"));
        QVERIFY(!ini.sectionExists("nix"));
        QVERIFY(ini.valueExists("setup", "pfad"));
        // sections() and sectionKeys() give the names as spelled in the file and in file order,
        // whatever case the query used.
        QCOMPARE(ini.sections(), QStringList({"SETUP", "Andere"}));
        QCOMPARE(ini.sectionKeys("setup"), QStringList({"PV", "Liste", "Pfad"}));
    }

    void failedWriteKeepsTheOldFile_data() { testsupport::FailingDisk::addRows(); }
    void failedWriteKeepsTheOldFile()
    {
        testsupport::FailingDisk disk;
        // An empty folder means this machine cannot set up a failing disk, so the row is skipped
        // with the helper's reason.
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString file = disk.folder() + "/kennwort.vll";
        os::IniFile ini(file);
        QVERIFY(ini.writeString("Kennwort", "PWAdmin", "alt"));
        const QByteArray old = readBytes(file);
        // From here on, writes to the folder fail. Both the immediate writeString and an explicit
        // save() must report false and leave the file exactly as the first write made it.
        disk.fail();
        QVERIFY(!ini.writeString("Kennwort", "PWAdmin", "neu und viel länger als vorher"));
        // false: the change stays in memory, and only save() touches the disk.
        os::IniFile manual(file, false);
        manual.writeString("Kennwort", "PWProg", "x");
        QVERIFY(!manual.save());
        QCOMPARE(readBytes(file), old);
    }

    void writeKeepsOrderAndComments()
    {
        QTemporaryDir tmp;
        const QString file = tmp.path() + "/w.ini";
        // The expected text below shows where new entries go. The new key x follows the last key
        // of [A] and comes before its blank line, and the new section [C] is appended at the very
        // end.
        writeBytes(file, "; oben\n[A]\nz=1\n; mitten\ny=2\n\n[B]\nk=v\n");
        os::IniFile ini(file);
        // "a" and "Y" match [A] and y without regard to case, so the value is replaced on its own
        // line and the file keeps the spelling y.
        QVERIFY(ini.writeString("a", "Y", "neu"));
        QVERIFY(ini.writeString("A", "x", "3"));
        QVERIFY(ini.writeString("C", "erst", "1"));
        QCOMPARE(QString::fromUtf8(readBytes(file)),
                 QString("; oben\n[A]\nz=1\n; mitten\ny=neu\nx=3\n\n[B]\nk=v\n[C]\nerst=1\n"));
        QVERIFY(ini.deleteKey("A", "z"));
        QVERIFY(ini.eraseSection("b"));
        // A second instance rereads the file, which proves that deleteKey and eraseSection were
        // written through and not just changed in memory.
        os::IniFile again(file);
        QCOMPARE(again.sectionKeys("A"), QStringList({"y", "x"}));
        QVERIFY(!again.sectionExists("B"));
    }

    void typedValues()
    {
        QTemporaryDir tmp;
        os::IniFile ini(tmp.path() + "/t.ini");
        // true is stored as the text "1", as the readString below shows.
        QVERIFY(ini.writeBool("S", "an", true));
        QVERIFY(ini.writeBool("S", "aus", false));
        QVERIFY(ini.writeInteger("S", "zahl", -42));
        QVERIFY(ini.writeFloat("S", "wert", 12.5));
        QCOMPARE(ini.readString("S", "an"), QString("1"));
        QVERIFY(ini.readBool("S", "an"));
        QVERIFY(!ini.readBool("S", "aus", true));
        // A missing key gives the default that was passed.
        QVERIFY(ini.readBool("S", "fehlt", true));
        QCOMPARE(ini.readInteger("S", "zahl"), -42);
        QCOMPARE(ini.readFloat("S", "wert"), 12.5);
        QCOMPARE(ini.readString("S", "wert"), QString("12,5")); // German decimal comma
        // Text given through setText is read like file content. readInteger accepts a 0x prefix
        // (0x1F is 31), and readFloat accepts a decimal point as well as the comma it writes.
        ini.setText("[S]\nhex=0x1F\npunkt=3.25\n");
        QCOMPARE(ini.readInteger("S", "hex"), 31);
        QCOMPARE(ini.readFloat("S", "punkt"), 3.25);
    }

    void encodings()
    {
        QTemporaryDir tmp;
        const QString legacy = tmp.path() + "/alt.ini";
        // No byte-order mark, and bytes that are not valid UTF-8, so the file is marked legacy and
        // decoded as the single-byte text compared below.
        writeBytes(legacy, "[Schule]\nName=Gymnasium M\xfc"
                           "nchen \x80\n");
        os::IniFile a(legacy);
        QVERIFY(a.wasLegacyEncoded());
        QCOMPARE(a.readString("schule", "name"), QString::fromUtf8("Gymnasium München €"));
        const QString utf = tmp.path() + "/neu.ini";
        // A leading UTF-8 byte-order mark makes the file count as UTF-8.
        writeBytes(utf, "\xef\xbb\xbf[Schule]\nName=Stra\xc3\x9f"
                        "e\n");
        os::IniFile b(utf);
        QVERIFY(!b.wasLegacyEncoded());
        QCOMPARE(b.readString("Schule", "Name"), QString::fromUtf8("Straße"));
        // Rewriting a legacy file stores UTF-8.
        QVERIFY(a.writeString("Schule", "Ort", "Köln"));
        // The whole file is rewritten in UTF-8 without a byte-order mark, and the line read from
        // the legacy file is re-encoded too.
        QCOMPARE(readBytes(legacy), QByteArray("[Schule]\nName=Gymnasium M\xc3\xbc"
                                               "nchen \xe2\x82\xac\nOrt=K\xc3\xb6ln\n"));
    }

    // The files shared with the Windows programs: bytes that happen to be valid UTF-8 are still
    // windows-1252 without a byte-order mark; a letter windows-1252 lacks switches to UTF-8 with
    // one, and the file reads back the same either way.
    void windowsEncoding()
    {
        QTemporaryDir tmp;
        const QString file = tmp.path() + "/schule.ini";
        const auto mode = os::IniFile::Encoding::Windows1252;
        // These bytes are valid UTF-8, but in Windows1252 mode without a byte-order mark each byte
        // is read as one windows-1252 character, which gives the garbled name compared next.
        writeBytes(file, "[SCHULE]\r\nOrt=M\xc3\xbc"
                         "nchen\r\n");
        os::IniFile a(file, false, mode);
        QCOMPARE(a.readString("SCHULE", "Ort"), QString::fromUtf8("MÃ¼nchen"));
        // Every letter of the new value exists in windows-1252, so the save stays single-byte and
        // keeps the CRLF line ends.
        a.writeString("SCHULE", "Ort", QString::fromUtf8("Köln €"));
        QVERIFY(a.save());
        QCOMPARE(readBytes(file), QByteArray("[SCHULE]\r\nOrt=K\xf6ln \x80\r\n"));

        // This name holds letters that windows-1252 lacks. The next save therefore rewrites the
        // whole file as UTF-8 with a byte-order mark, and the earlier Ort value is re-encoded as
        // well.
        a.writeString("SCHULE", "Name", QString::fromUtf8("Łódź"));
        QVERIFY(a.save());
        QVERIFY(
            readBytes(file).startsWith("\xef\xbb\xbf[SCHULE]\r\nOrt=K\xc3\xb6ln \xe2\x82\xac\r\n"));
        // A fresh reader in the same mode finds the mark and decodes both values back unchanged.
        os::IniFile b(file, false, mode);
        QCOMPARE(b.readString("schule", "name"), QString::fromUtf8("Łódź"));
        QCOMPARE(b.readString("schule", "ort"), QString::fromUtf8("Köln €"));

        // A new file gets the Windows line ends.
        os::IniFile c(tmp.path() + "/neu.ini", false, mode);
        c.writeString("A", "k", "v");
        QVERIFY(c.save());
        QCOMPARE(readBytes(tmp.path() + "/neu.ini"), QByteArray("[A]\r\nk=v\r\n"));
    }

    void missingAndUnwritable()
    {
        QTemporaryDir tmp;
        // With writing deferred, a missing file reads as no sections and default values, and
        // nothing creates it.
        os::IniFile none(tmp.path() + "/gibtsnicht.ini", false);
        QCOMPARE(none.sections(), QStringList());
        QCOMPARE(none.readString("a", "b", "d"), QString("d"));
        QVERIFY(!QFile::exists(tmp.path() + "/gibtsnicht.ini"));
        // No file can be created under /proc, so the immediate write reports false.
        os::IniFile bad("/proc/kein.ini");
        QVERIFY(!bad.writeString("a", "b", "c"));
    }

    void duplicateKeysKeepFirst()
    {
        // An empty path with deferred writing gives a document held only in memory.
        os::IniFile ini(QString(), false);
        // [a] and [A] merge into one section, and within it the first of k and K wins.
        ini.setText("[a]\nk=1\nK=2\n[A]\nj=3\n");
        QCOMPARE(ini.readString("a", "k"), QString("1"));
        QCOMPARE(ini.readString("a", "j"), QString("3"));
        QCOMPARE(ini.sections().size(), 1);
    }

    void registryKey()
    {
        // Backslash-separated path: the segment after Software is the organisation, the next one
        // the application, and the rest the section.
        os::RegistryKey key("Software\\Velka Software\\VLK Pistomatikum\\Datei");
        QCOMPARE(key.organisation(), QString("Velka Software"));
        QCOMPARE(key.application(), QString("VLK Pistomatikum"));
        QCOMPARE(key.section(), QString("Datei"));
        QVERIFY(!key.exists());
        key.writeString("DO", "A");
        key.writeBool("AutoBackup", false);
        // sync() flushes the values, so a separate QSettings for the same organisation and
        // application finds them under Datei/.
        key.sync();
        QSettings s("Velka Software", "VLK Pistomatikum");
        QCOMPARE(s.value("Datei/DO").toString(), QString("A"));
        // Forward slashes are accepted as separators as well.
        const os::RegistryKey again("Software/Velka Software/VLK Pistomatikum/Datei");
        QVERIFY(again.exists());
        QCOMPARE(again.readString("DO"), QString("A"));
        // The stored false wins over the default true.
        QVERIFY(!again.readBool("AutoBackup", true));
        QCOMPARE(again.readInteger("fehlt", 9), 9);
        QVERIFY(again.valueNames().contains("DO"));
    }
};

PISTO_TEST_MAIN(TestIniFile)
#include "test_inifile.moc"
