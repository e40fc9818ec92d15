/*
 * Qt Test cases that pin down the results of the string, path, folder, resource, sound,
 * window-placement, printer, program-start and shortcut helpers from the frame utilities header.
 * Data-driven slots pair a *_data method, which declares columns and adds named rows, with the
 * slot of the same name, which fetches one row and checks one call against it; QtTest runs that
 * slot once per row. Tests that would show dialogs or play sounds create a ScriptedUi whose
 * recorded calls are checked afterwards. Tests that install process-wide hooks, such as the
 * printer-name provider or the shell handler, set them back to nullptr at the end. Files are made
 * under QTemporaryDir objects, which delete their folders when they go out of scope.
 */
#include "frame/VLUtils.h"
#include "platform/os/Printers.h"
#include "platform/os/Shell.h"
#include "platform/os/Folders.h"
#include "support/FailingWriter.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QPrinter>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

// QObject subclass so moc can see the private slots; the moc include at the end of the file
// supplies the generated meta-object code.
class TestVLUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fields are counted from 1, so in "a;b;;d" field 3 is the empty run between the two adjacent
    // separators and field 4 is "d"; an n of 0, a negative n or an n past the last field yields an
    // empty string.
    void getToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field 1") << "a;b;;d"
                                 << ";" << 1 << "a";
        QTest::newRow("empty field 3") << "a;b;;d"
                                       << ";" << 3 << "";
        QTest::newRow("last field 4") << "a;b;;d"
                                      << ";" << 4 << "d";
        QTest::newRow("beyond 5") << "a;b;;d"
                                  << ";" << 5 << "";
        QTest::newRow("field 0") << "a;b;;d"
                                 << ";" << 0 << "";
        QTest::newRow("negative") << "a;b"
                                  << ";" << -1 << "";
        QTest::newRow("no separator") << "abc"
                                      << ";" << 1 << "abc";
        QTest::newRow("no separator, field 2") << "abc"
                                               << ";" << 2 << "";
        QTest::newRow("empty text") << ""
                                    << ";" << 1 << "";
        QTest::newRow("trailing separator") << "a;b;"
                                            << ";" << 3 << "";
        QTest::newRow("leading separator") << ";b"
                                           << ";" << 1 << "";
        // Field 2 here starts at index 261, after 260 a's and a '#', and runs 300 characters, so
        // it must come back whole and not cut short.
        const QString longField(300, QLatin1Char('x'));
        QTest::newRow("300-character token")
            << (QString(260, 'a') + "#" + longField + "#z") << "#" << 2 << longField;
        // The 280 a's put the only separator at index 280, so field 2 is just "z".
        QTest::newRow("separator beyond 255") << (QString(280, 'a') + "#z") << "#" << 2 << "z";
    }
    void getToken()
    {
        QFETCH(QString, text);
        QFETCH(QString, sep);
        QFETCH(int, n);
        QFETCH(QString, expected);
        // Only the first character of the sep column is passed, so the separator is always a
        // single QChar.
        QCOMPARE(GetToken(text, sep.at(0), n), expected);
    }

    // The count is one more than the number of separators once the text is non-empty: "a;b;" gives
    // 3 and ";;" gives 3 empty tokens. Empty text gives 0, not 1.
    void countTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("no separator") << "abc" << 1;
        QTest::newRow("trailing separator") << "a;b;" << 3;
        QTest::newRow("only separators") << ";;" << 3;
        // Appending "x;" 400 times gives 800 characters with 400 separators, so the expected count
        // of 401 includes the empty field after the last separator.
        QString many;
        for (int i = 0; i < 400; ++i)
            many += "x;";
        QTest::newRow("400 separators") << many << 401;
    }
    void countTokens()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(CountTokens(text, QLatin1Char(';')), expected);
    }

    void joinAndPrepend()
    {
        // JoinNonEmpty puts the prefix in front of the second part only when that part is
        // non-empty, and puts the separator only when both parts are non-empty. With both parts
        // empty the result is empty, prefix included.
        QCOMPARE(JoinNonEmpty("", "0123", "\n", "Tel. "), QString("Tel. 0123"));
        QCOMPARE(JoinNonEmpty("Straße 1", "", "\n", "Tel. "), QString("Straße 1"));
        QCOMPARE(JoinNonEmpty("Straße 1", "0123", "\n", "Tel. "), QString("Straße 1\nTel. 0123"));
        QCOMPARE(JoinNonEmpty("", "", ", ", "x"), QString(""));
        // PrependText puts the second argument in front and joins with the third only when both
        // are non-empty, so ("A","B","-") gives "B-A".
        QCOMPARE(PrependText("A", "", "-"), QString("A"));
        QCOMPARE(PrependText("", "B", "-"), QString("B"));
        QCOMPARE(PrependText("A", "B", "-"), QString("B-A"));
        // IntToStrDef gives the default text for 0. IntToStrMin gives it for values below the
        // minimum, so 4 under 5 gives "?" while 5 itself is printed.
        QCOMPARE(IntToStrDef(0, "-"), QString("-"));
        QCOMPARE(IntToStrDef(7, "-"), QString("7"));
        QCOMPARE(IntToStrMin(4, 5, "?"), QString("?"));
        QCOMPARE(IntToStrMin(5, 5, "?"), QString("5"));
    }

    // The expected text holds two blanks because PluralText adds one between the number and a word
    // that already starts with a blank; 1 picks the singular word, while both 0 and 3 pick the
    // plural.
    void pluralText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1 << "1  Seite";
        QTest::newRow("three") << 3 << "3  Seiten";
        QTest::newRow("zero") << 0 << "0  Seiten";
    }
    void pluralText()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(PluralText(count, " Seite", " Seiten"), expected);
    }

    void selectGenderText()
    {
        // "W" in either case selects the part after '/'. Any other value, including empty text,
        // selects the part before it, and text without the separator comes back unchanged.
        QCOMPARE(SelectGenderText("Lehrer/Lehrerin", "W", '/'), QString("Lehrerin"));
        QCOMPARE(SelectGenderText("Lehrer/Lehrerin", "w", '/'), QString("Lehrerin"));
        QCOMPARE(SelectGenderText("Lehrer/Lehrerin", "M", '/'), QString("Lehrer"));
        QCOMPARE(SelectGenderText("Lehrer/Lehrerin", "", '/'), QString("Lehrer"));
        QCOMPARE(SelectGenderText("Schüler", "W", '/'), QString("Schüler"));
    }

    // Blanks, tabs and line ends around the word are ignored, and the listed male words and
    // symbols map to "M"; anything not recognised, including empty text and "2", maps to "W". Case
    // is ignored for plain letters ("Er", "kerl"), but "MÄNNLICH" is not recognised while
    // "Männlich" is.
    void normalizeGender_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("junge with blanks") << "  junge  "
                                           << "M";
        QTest::newRow("Männlich") << "Männlich"
                                  << "M";
        QTest::newRow("m") << "m"
                           << "M";
        QTest::newRow("Mann") << "Mann"
                              << "M";
        QTest::newRow("kerl") << "kerl"
                              << "M";
        QTest::newRow("bo>") << "bo>"
                             << "M";
        QTest::newRow("er") << "Er"
                            << "M";
        QTest::newRow("1") << "1"
                           << "M";
        QTest::newRow("+") << "+"
                           << "M";
        QTest::newRow("adam") << "Adam"
                              << "M";
        QTest::newRow("j") << "J"
                           << "M";
        QTest::newRow("tab and newline") << "\tM\r\n"
                                         << "M";
        QTest::newRow("w") << "w"
                           << "W";
        QTest::newRow("Mädchen") << "Mädchen"
                                 << "W";
        QTest::newRow("empty") << ""
                               << "W";
        QTest::newRow("MÄNNLICH in capitals") << "MÄNNLICH"
                                              << "W";
        QTest::newRow("2") << "2"
                           << "W";
    }
    void normalizeGender()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(NormalizeGender(word), expected);
    }

    void sanitizeFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("umlauts");
        QTest::addColumn<QString>("expected");
        // Outer blanks are trimmed; ':', '?', '|', '*' and '+' are dropped; '/' and '\' become
        // '-'; and '<' and '>' become '[' and ']'. So "a:b/c?d<e>f|g*h+i\j" becomes
        // "ab-cd[e]fghi-j", and inner blanks stay.
        QTest::newRow("forbidden characters") << " a:b/c?d<e>f|g*h+i\\j " << false
                                              << "ab-cd[e]fgh"
                                                 "i-j";
        QTest::newRow("umlauts kept") << "Jürgen Groß" << false << "Jürgen Groß";
        // With the flag set, each umlaut becomes two letters and ß becomes "ss", and a capital
        // stays on the first letter, so Ä gives "Ae".
        QTest::newRow("umlauts converted") << "Jürgen Groß" << true << "Juergen Gross";
        QTest::newRow("capital umlauts") << "ÄÖÜäöü" << true << "AeOeUeaeoeue";
        // A run of three underscores shrinks to two, while a double quote is left in place.
        QTest::newRow("three underscores") << "a___b" << false << "a__b";
        QTest::newRow("quotes stay") << "a\"b" << false << "a\"b";
    }
    void sanitizeFileName()
    {
        QFETCH(QString, text);
        QFETCH(bool, umlauts);
        QFETCH(QString, expected);
        QCOMPARE(SanitizeFileName(text, umlauts), expected);
    }

    // A valid name needs a non-blank character and must not be "." or "..". It may hold blanks,
    // umlauts, dashes and inner dots, but no slash, backslash, quote, star, pipe, angle bracket,
    // tab or line break.
    void validFolderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Sportfest 2025" << true;
        QTest::newRow("umlauts and dashes") << "Kreisläufe - Süd" << true;
        QTest::newRow("dot inside") << "Bundesjugendspiele 2.0" << true;
        QTest::newRow("slash") << "Klasse 5/6" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("quote") << "a\"b" << false;
        QTest::newRow("star") << "a*" << false;
        QTest::newRow("pipe") << "a|b" << false;
        QTest::newRow("angle") << "<a>" << false;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
    }
    void validFolderName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(IsValidFolderName(name), valid);
    }

    // One table drives three routines, chosen by the routine column; the second input column
    // matters only for "join".
    void paths_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");
        // AddPathDelimiter adds '/' only when it is missing, and leaves empty text empty instead
        // of turning it into "/".
        QTest::newRow("add delimiter") << "add"
                                       << "/opt/x"
                                       << ""
                                       << "/opt/x/";
        QTest::newRow("add delimiter kept") << "add"
                                            << "/opt/x/"
                                            << ""
                                            << "/opt/x/";
        QTest::newRow("add delimiter empty") << "add"
                                             << ""
                                             << ""
                                             << "";
        // ParentFolder returns the parent with a trailing '/', ignores one trailing '/' on the
        // input and stops at the root: "/opt" gives "/" and "/" stays "/".
        QTest::newRow("parent of folder") << "parent"
                                          << "/opt/App"
                                          << ""
                                          << "/opt/";
        QTest::newRow("parent with delimiter") << "parent"
                                               << "/opt/App/"
                                               << ""
                                               << "/opt/";
        QTest::newRow("parent of top folder") << "parent"
                                              << "/opt"
                                              << ""
                                              << "/";
        QTest::newRow("parent of root") << "parent"
                                        << "/"
                                        << ""
                                        << "/";
        // JoinPath leaves exactly one '/' between the parts whether each side brings one or none.
        // It returns the name alone for an empty folder and, for an empty name, the folder without
        // its trailing '/'.
        QTest::newRow("join") << "join"
                              << "/a/"
                              << "/b.txt"
                              << "/a/b.txt";
        QTest::newRow("join plain") << "join"
                                    << "/a"
                                    << "b.txt"
                                    << "/a/b.txt";
        QTest::newRow("join empty folder") << "join"
                                           << ""
                                           << "b.txt"
                                           << "b.txt";
        QTest::newRow("join empty name") << "join"
                                         << "/a/"
                                         << ""
                                         << "/a";
    }
    void paths()
    {
        QFETCH(QString, routine);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        // Any routine other than "add" or "parent" falls through to JoinPath.
        if (routine == "add")
            QCOMPARE(AddPathDelimiter(a), expected);
        else if (routine == "parent")
            QCOMPARE(ParentFolder(a), expected);
        else
            QCOMPARE(JoinPath(a, b), expected);
    }

    void specialFolders()
    {
        // Temp and Windows folder paths end in '/', while the documents path must be non-empty and
        // end without one. The app-data folder must equal the platform layer's value, and an id
        // with no mapping gives an empty string.
        QVERIFY(GetTempDir().endsWith('/'));
        QVERIFY(GetWindowsDir().endsWith('/'));
        QVERIFY(!GetMyDocumentsDir().isEmpty());
        QVERIFY(!GetMyDocumentsDir().endsWith('/'));
        QCOMPARE(GetAppDataDir(), os::appDataDir());
        QCOMPARE(GetSpecialFolder(12345), QString());
    }

    void folders()
    {
        // ForceFolder creates every missing level in one call and refuses empty text.
        // DeleteFolderTree removes a whole tree but returns false for a folder that does not
        // exist.
        QTemporaryDir tmp;
        const QString deep = tmp.path() + "/a/b/c";
        QVERIFY(ForceFolder(deep));
        QVERIFY(QFileInfo(deep).isDir());
        QVERIFY(!ForceFolder(""));
        QVERIFY(DeleteFolderTree(tmp.path() + "/a"));
        QVERIFY(!QFileInfo(tmp.path() + "/a").exists());
        QVERIFY(!DeleteFolderTree(tmp.path() + "/missing"));
    }

    void testFolderWritable()
    {
        testsupport::ScriptedUi sui;
        QTemporaryDir tmp;
        QVERIFY(TestFolderWritable(tmp.path(), true));
        // The check writes a probe file, test.tmp, which must not be left behind after a
        // successful check.
        QVERIFY(!QFile::exists(tmp.path() + "/test.tmp"));
        // A missing folder gives false and says nothing, even when asked to.
        QVERIFY(!TestFolderWritable(tmp.path() + "/missing", true));
        QVERIFY(sui.calls.isEmpty());
        // /proc takes no files, not even from root.
        QVERIFY(!TestFolderWritable("/proc", false));
        QVERIFY(sui.calls.isEmpty());
        // Only a folder that exists but refuses the write, asked with true, shows a single
        // warning: a shield icon, a fixed title and instruction, and content ending in three line
        // breaks after the bold part and then the path.
        QVERIFY(!TestFolderWritable("/proc", true));
        QCOMPARE(sui.calls.size(), 1);
        QCOMPARE(sui.calls[0].title, QString("Achtung"));
        QCOMPARE(sui.calls[0].instruction,
                 QString("Dateizugriff verweigert (ungenügende Zugriffsrechte)"));
        QCOMPARE(sui.calls[0].icon, ui::Icon::Shield);
        QVERIFY(sui.calls[0].content.endsWith("</b><br><br><br>/proc"));
    }

    void makeWritable()
    {
        QTemporaryDir tmp;
        QDir().mkpath(tmp.path() + "/sub");
        const QString f1 = tmp.path() + "/a.txt", f2 = tmp.path() + "/sub/b.txt";
        for (const QString &f : {f1, f2}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.close();
            // ReadOwner plus ReadUser grants no write bit, so both files start read-only.
            QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        }
        // MakeFileWritable sets the owner write bit and returns false for a file that does not
        // exist.
        QVERIFY(MakeFileWritable(f1));
        QVERIFY(QFile::permissions(f1) & QFileDevice::WriteOwner);
        QVERIFY(!MakeFileWritable(tmp.path() + "/missing"));
        // f1 is made read-only again so that the folder call has to reach a top-level file as well
        // as the one in the sub-folder.
        QFile::setPermissions(f1, QFileDevice::ReadOwner);
        QVERIFY(MakeFolderWritable(tmp.path()));
        QVERIFY(QFile::permissions(f1) & QFileDevice::WriteOwner);
        QVERIFY(QFile::permissions(f2) & QFileDevice::WriteOwner);
    }

    void listFilesRecursive()
    {
        QTemporaryDir tmp;
        const QString root = tmp.path();
        // Six .fr3 files, one of them inside a hidden folder, plus a .txt file and a file with no
        // extension.
        for (const char *rel : {"a.fr3", "b.fr3", "c.txt", "Urkunden/u1.fr3", "Urkunden/u2.fr3",
                                "Urkunden/tief/t.fr3", ".versteckt/x.fr3", "README"}) {
            QDir().mkpath(QFileInfo(root + "/" + QString(rel)).absolutePath());
            QFile f(root + "/" + QString(rel));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Links are not followed: one back to the top and one to a file elsewhere.
        QTemporaryDir outside;
        QFile o(outside.filePath("fremd.fr3"));
        QVERIFY(o.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(root, root + "/Urkunden/schleife"));
        QVERIFY(QFile::link(o.fileName(), root + "/Urkunden/fremd.fr3"));
        QStringList list{"vorher"};
        // Neither link nor the file in the hidden folder appears in the result below, so the walk
        // follows no link and skips the hidden folder.
        ListFilesRecursive(root, "*.fr3", list, true, false);
        // Each entry is inserted at the top; sub-folders are walked first; the list is not cleared.
        QCOMPARE(list, QStringList({"b.fr3", "a.fr3", "Urkunden/u2.fr3", "Urkunden/u1.fr3",
                                    "Urkunden/tief/t.fr3", "vorher"}));
        QStringList abs;
        ListFilesRecursive(root + "/", "Urkunden/*.fr3", abs, false, true);
        QCOMPARE(abs, QStringList({root + "/Urkunden/u2", root + "/Urkunden/u1",
                                   root + "/Urkunden/tief/t.fr3"}));
        QStringList all;
        // "*.*" also matches "README", which has no dot, giving 7: every plain file except the one
        // in the hidden folder, and no link.
        ListFilesRecursive(root, "*.*", all, true, false);
        QVERIFY(all.contains("README"));
        QCOMPARE(all.size(), 7);
    }

    void extractResource()
    {
        QTemporaryDir tmp;
        const QString target = tmp.path() + "/neu/ordner/ok.wav";
        // Missing parent folders of the target are created, and the written file must be writable
        // by its owner.
        ExtractResourceToFile("ok", target);
        QVERIFY(QFileInfo(target).size() > 100);
        QVERIFY(QFile::permissions(target) & QFileDevice::WriteOwner);
        // A second extraction replaces the file.
        ExtractResourceToFile("OK", target);
        // Asking for "OK" where the first call used "ok" still succeeds, and the file begins with
        // the RIFF header.
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(4) == "RIFF");
        // An unknown resource name throws EVLError and leaves no file at the target.
        QVERIFY_THROWS_EXCEPTION(EVLError, ExtractResourceToFile("GIBTESNICHT", tmp.path() + "/x"));
        QVERIFY(!QFile::exists(tmp.path() + "/x"));
    }

    void extractResourceFailureKeepsTheOldFile_data() { testsupport::FailingDisk::addRows(); }
    void extractResourceFailureKeepsTheOldFile()
    {
        testsupport::FailingDisk disk;
        // The test is skipped, with the reason FailingDisk gives, when no failing folder can be
        // set up.
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString target = disk.folder() + "/Teilnehmerliste.fr3";
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("alt");
        f.close();
        // Once the disk fails, extraction must throw, and the earlier contents "alt" must still
        // read back, so a failed extraction must not replace the existing file.
        disk.fail();
        QVERIFY_THROWS_EXCEPTION(EVLError, ExtractResourceToFile("ok", target));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("alt"));
    }

    void playResourceSound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("played");
        // Names match without regard to case, so "Fehler" plays "FEHLER" and "ok" plays "OK". An
        // unknown name plays nothing.
        QTest::newRow("exact") << "FEHLER"
                               << "FEHLER";
        QTest::newRow("other case") << "Fehler"
                                    << "FEHLER";
        QTest::newRow("ok") << "ok"
                            << "OK";
        QTest::newRow("missing") << "HUPE"
                                 << "";
    }
    void playResourceSound()
    {
        QFETCH(QString, name);
        QFETCH(QString, played);
        testsupport::ScriptedUi sui;
        PlayResourceSound(name);
        // An empty played column means the UI records no call at all.
        if (played.isEmpty()) {
            QVERIFY(sui.calls.isEmpty());
        } else {
            QCOMPARE(sui.calls.size(), 1);
            QCOMPARE(sui.calls[0].sound, played);
        }
    }

    void windowPlacement()
    {
        // The widget's object name becomes the settings entry under the last key part, checked
        // below as "Ansicht/frmTest".
        const QString key = "Software\\Velka Software\\VLK Pistomatikum\\Ansicht";
        QWidget w;
        w.setObjectName("frmTest");
        w.setGeometry(120, 130, 400, 300);
        // Nothing stored yet: the window stays as it is.
        LoadWindowPlacement(&w, key);
        QCOMPARE(w.geometry(), QRect(120, 130, 400, 300));
        SaveWindowPlacement(&w, key);
        QSettings s("Velka Software", "VLK Pistomatikum");
        QVERIFY(s.contains("Ansicht/frmTest"));
        // A second widget with the same object name but a different geometry takes the saved size
        // and position, so the object name is what finds the entry.
        QWidget w2;
        w2.setObjectName("frmTest");
        w2.setGeometry(0, 0, 100, 100);
        LoadWindowPlacement(&w2, key);
        QCOMPARE(w2.size(), QSize(400, 300));
        QCOMPARE(w2.pos(), QPoint(120, 130));
    }

    void windowPlacementOffScreen()
    {
        const QString key = "Software\\Velka Software\\VLK Pistomatikum\\Ansicht";
        QWidget w;
        w.setObjectName("frmFern");
        // A window saved far outside every screen must come back overlapping the available area of
        // at least one screen.
        w.setGeometry(20000, 20000, 300, 200);
        SaveWindowPlacement(&w, key);
        QWidget w2;
        w2.setObjectName("frmFern");
        LoadWindowPlacement(&w2, key);
        bool onScreen = false;
        // onScreen stays false only if no screen's available area meets the restored geometry.
        for (QScreen *s : QGuiApplication::screens())
            onScreen = onScreen || s->availableGeometry().intersects(w2.geometry());
        QVERIFY(onScreen);
    }

    void setDefaultPrinter()
    {
        // The provider fixes the printer list to two names, so the result does not depend on the
        // printers of the machine.
        os::setPrinterNamesProvider([] { return QStringList{"Büro", "Labor"}; });
        SetDefaultPrinter("Labor");
        QCOMPARE(os::programDefaultPrinter(), QString("Labor"));
        // Names are compared with case; an unknown one returns to the system's default.
        SetDefaultPrinter("labor");
        QCOMPARE(os::programDefaultPrinter(), QString());
        // The provider is reset so later tests see the normal printer list.
        os::setPrinterNamesProvider(nullptr);
    }

    // A print to a file reaches no queue: the print service is not asked about it.
    void fileOutputHasNoQueue()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("Druck.pdf")));
        QCOMPARE(os::printService().queueOf(printer), QString());
    }

    void runProgram()
    {
        testsupport::ScriptedUi sui;
        QList<QUrl> opened;
        // The handler records each URL instead of opening it and always reports success.
        os::setShellHandler([&](const QUrl &u) {
            opened << u;
            return true;
        });
        QTemporaryDir tmp;
        // A missing program gives one message whose instruction has two carriage returns before
        // the full path.
        RunProgram(tmp.path() + "/fehlt.exe", "");
        QCOMPARE(sui.calls.size(), 1);
        QCOMPARE(sui.calls[0].instruction,
                 "Das ausgewählte Programm wurde nicht gefunden.\r\r" + tmp.path() + "/fehlt.exe");
        // Starting explorer.exe from the Windows folder with "/n,/e," and a quoted folder ends in
        // exactly one call to the shell handler, with that folder as a file URL.
        RunProgram(GetWindowsDir() + "explorer.exe", "/n,/e, \"" + tmp.path() + "\"");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0], QUrl::fromLocalFile(tmp.path()));
        os::setShellHandler(nullptr);
    }

    void desktopShortcut()
    {
        testsupport::ScriptedUi sui;
        const QString desktop = os::desktopDir();
        QVERIFY(!desktop.isEmpty());
        // Emptying the desktop first means earlier runs cannot decide which links exist.
        QDir(desktop).removeRecursively();
        // Without the sub-folder the link goes on the desktop itself; quiet says nothing.
        QVERIFY(CreateShellShortcut("/opt/vlk/pistomatikum", "/opt/vlk", "VLK Pistomatikum",
                                    "Velka Software", SHORTCUT_DESKTOP, true));
        // The link file is named after the given link name plus .desktop. Its Exec line quotes the
        // program path, and the file gets the owner execute bit.
        const QString link = desktop + "/VLK Pistomatikum.desktop";
        QVERIFY(QFile::exists(link));
        QVERIFY(sui.calls.isEmpty());
        QFile f(link);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("Exec=\"/opt/vlk/pistomatikum\""));
        QVERIFY(text.contains("Name=VLK Pistomatikum"));
        QVERIFY(QFile::permissions(link) & QFileDevice::ExeOwner);

        // With the sub-folder present the link goes there, and the desktop is offered as well.
        QDir().mkpath(desktop + "/Velka Software");
        // Answering yes to the coming question makes the call create the second link on the
        // desktop itself.
        sui.answer(true);
        // With an empty link name the file is named after the program's base name, "pistomatikum".
        QVERIFY(CreateShellShortcut("/opt/vlk/pistomatikum", "", "", "Velka Software",
                                    SHORTCUT_DESKTOP, false));
        QVERIFY(QFile::exists(desktop + "/Velka Software/pistomatikum.desktop"));
        QVERIFY(QFile::exists(desktop + "/pistomatikum.desktop"));
        // Without quiet mode, one message reports the sub-folder link, a yes/no question offers
        // the desktop, and a second message reports the desktop link.
        QCOMPARE(
            sui.callsOf("message")[0].instruction,
            QString(
                "Added shortcut \"pistomatikum\" to the Desktop in the subfolder \"Velka Software\""));
        QCOMPARE(sui.callsOf("yesno")[0].instruction,
                 QString("Möchten Sie auch ein Symbol auf dem Desktop einfügen?"));
        QCOMPARE(sui.callsOf("message")[1].instruction,
                 QString("Desktop shortcut to /opt/vlk/pistomatikum successfully created!"));
    }

    void desktopShortcutThatCannotBeWrittenIsReported()
    {
        testsupport::ScriptedUi sui;
        const QString desktop = os::desktopDir();
        QDir(desktop).removeRecursively();
        {
            // The failing-write object is scoped to this block, so only this call sees writes fail
            // with SilentLoss; CreateShellShortcut must still return false.
            testsupport::FailingSafeWrites failing(3, testsupport::FailingWriter::SilentLoss);
            QVERIFY(!CreateShellShortcut("/opt/vlk/pistomatikum", "/opt/vlk", "VLK Pistomatikum",
                                         "Velka Software", SHORTCUT_DESKTOP, true));
        }
        // Even in quiet mode the failure is reported in one message, and no file, hidden or not,
        // is left on the desktop.
        QCOMPARE(sui.callsOf("message").size(), 1);
        QCOMPARE(sui.callsOf("message")[0].instruction,
                 QString("Could not create shortcut to /opt/vlk/pistomatikum"));
        QCOMPARE(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

// The support macro builds the test program's entry point from this class.
PISTO_TEST_MAIN(TestVLUtils)
#include "test_vlutils.moc"
