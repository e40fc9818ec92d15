// Competition settings: the old wettkampf.ini of earlier competition folders.

#include "competition/vlWettkampf.h"
#include "frame/VLDate.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWettkampf : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        os::setClock([] { return QDateTime(QDate(2026, 6, 15), QTime(9, 0)); });
        ApplyGermanFormatDefaults();
    }
    void cleanupTestCase() { os::setClock(nullptr); }

    void iniWithEveryKey()
    {
        const QString path = m_dir.filePath(QStringLiteral("voll/wettkampf.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Written by an older Windows version: windows-1252, CR LF.
        const QByteArray ini =
            "[Wettkampf]\r\n"
            "Bezeichnung=Sportfest 2019\r\n"
            "Veranstalter=TSV Beispiel\r\n"
            "Strasse=Hauptstra\xDF" "e 1\r\n"
            "PLZ=12345\r\n"
            "Ort=M\xFCnchen\r\n"
            "Bundesland=Bayern\r\n"
            "Wettkampfleiter=Frau Muster\r\n"
            "Berechnungsformeln1=2\r\n"
            "Berechnungsformeln2=3\r\n"
            "ZuordnungWK=4\r\n"
            "EMessung=1\r\n"
            "GewichteDLV=0\r\n"
            "Altersfaktoren=X\r\n"
            "AKUnter8=true\r\n"
            "Wettkampftag1=08.07.2019\r\n"
            "Wettkampftag2=09.07.2019\r\n"
            "MindestpunktzahlTU=250\r\n"
            "Barcode=0\r\n"
            "[Wettkampfgruppen]\r\n"
            "WG1=Jungen\r\nWG2=M\xE4" "dchen\r\nWG3=Staffeln\r\nWG4=\r\nWG5=Gaeste\r\n";
        QVERIFY(writeFile(path, ini));
        TVLWettkampf w;
        w.DataFile = path;
        w.LoadDataINI();
        QCOMPARE(w.Bezeichnung, QStringLiteral("Sportfest 2019"));
        QCOMPARE(w.VAName, QStringLiteral("TSV Beispiel"));
        QCOMPARE(w.VAStrasse, QStringLiteral("Hauptstraße 1"));
        QCOMPARE(w.VAPLZ, QStringLiteral("12345"));
        QCOMPARE(w.VAOrt, QStringLiteral("München"));
        QCOMPARE(w.VABundesland, QStringLiteral("Bayern"));
        QCOMPARE(w.Wettkampfleiter, QStringLiteral("Frau Muster"));
        QCOMPARE(w.Berechnungsformeln1, 2);
        QCOMPARE(w.Berechnungsformeln2, 3);
        QCOMPARE(w.ZuordnungWK, 4);
        QVERIFY(w.EMessung);
        QVERIFY(!w.GewichteDLV);
        QVERIFY(w.Altersfaktoren);
        QVERIFY(w.AKUnter8);
        // The competition's own day, although today's date was there before.
        QCOMPARE(w.Wettkampfdatum, EncodeDate(2019, 7, 8));
        QCOMPARE(w.Wettkampfdatum2, EncodeDate(2019, 7, 9));
        QCOMPARE(w.MindestpunktzahlTU, 250);
        QVERIFY(w.Barcode); // not read from the file
        QCOMPARE(w.WG1, QStringLiteral("Jungen"));
        QCOMPARE(w.WG3, QStringLiteral("Staffeln"));
        QCOMPARE(w.WG4, QString());
        // The file is only read.
        QCOMPARE(readFile(path), ini);
    }

    void missingFileGivesDefaults()
    {
        TVLWettkampf w;
        w.Bezeichnung = QStringLiteral("alt");
        w.Berechnungsformeln1 = 3;
        w.EMessung = true;
        w.Wettkampfdatum2 = 5;
        w.MindestpunktzahlTU = 7;
        w.DataFile = m_dir.filePath(QStringLiteral("fehlt/wettkampf.ini"));
        w.LoadDataINI();
        QVERIFY(!QFile::exists(w.DataFile));
        QCOMPARE(w.Bezeichnung, QString());
        QCOMPARE(w.Berechnungsformeln1, 1);
        QCOMPARE(w.Berechnungsformeln2, 0);
        QCOMPARE(w.ZuordnungWK, 1);
        QVERIFY(!w.EMessung);
        QVERIFY(w.GewichteDLV);
        QVERIFY(!w.Altersfaktoren);
        QVERIFY(!w.AKUnter8);
        QCOMPARE(w.Wettkampfdatum, Date()); // no day in the file: today stays
        QCOMPARE(w.Wettkampfdatum2, 0.0);
        QCOMPARE(w.MindestpunktzahlTU, 0);  // the file's default "0"
    }

    void oddValues_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<double>("day1");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("electronic");
        QTest::newRow("unreadable day keeps today") << QByteArray("Wettkampftag1=kein Datum\r\n")
                                                    << Date() << 0 << false;
        QTest::newRow("ISO day") << QByteArray("Wettkampftag1=2025-07-08\r\n")
                                 << EncodeDate(2025, 7, 8) << 0 << false;
        QTest::newRow("minimum not a number") << QByteArray("MindestpunktzahlTU=viele\r\n")
                                              << Date() << 1 << false;
        QTest::newRow("flag ja is false") << QByteArray("EMessung=ja\r\n") << Date() << 0 << false;
        QTest::newRow("flag x is true") << QByteArray("EMessung=x\r\n") << Date() << 0 << true;
    }
    void oddValues()
    {
        QFETCH(QByteArray, lines);
        QFETCH(double, day1);
        QFETCH(int, minimum);
        QFETCH(bool, electronic);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wettkampf.ini"));
        QVERIFY(writeFile(path, "[Wettkampf]\r\n" + lines));
        TVLWettkampf w;
        w.DataFile = path;
        w.LoadDataINI();
        QCOMPARE(w.Wettkampfdatum, day1);
        QCOMPARE(w.MindestpunktzahlTU, minimum);
        QCOMPARE(w.EMessung, electronic);
    }
};

PISTO_TEST_MAIN(TestWettkampf)
#include "test_wettkampf.moc"
