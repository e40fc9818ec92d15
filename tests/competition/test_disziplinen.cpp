// The discipline catalogue, the status texts, the model globals and the competition defaults.

#include "competition/vlWettkampf.h"
#include "support/TestMain.h"

#include <cmath>

// Each slot reads the globals that initTestCase creates, and globalsCreatedAndFreed tears them
// down and rebuilds them, so that slot must leave them created for the later slots and for
// cleanupTestCase.
class TestDisziplinen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The clock is fixed so competitionDefaults can expect the year 2026 and the date 15 June
        // 2026 from a default-constructed competition.
        os::setClock([] { return QDateTime(QDate(2026, 6, 15), QTime(10, 30)); });
        // Creates Competition, DisciplineCatalog, BadgeTable and AgeFactorTable, which the slots
        // below use through their global pointers.
        InitializeCompetitionModel();
    }
    void cleanupTestCase()
    {
        // The model is finalized while the fixed clock is still set; only then is the clock reset.
        FinalizeCompetitionModel();
        os::setClock(nullptr);
    }

    void catalogueOrder()
    {
        QCOMPARE(DisciplineCatalog->Count(), 49);
        // Every code is followed by "\r\n", the last one included, so 49 codes give 49 separators.
        const QString list = DisciplineCatalog->ListDCodeStr();
        QVERIFY(list.startsWith(QStringLiteral("30m\r\n")));
        QVERIFY(list.endsWith(QStringLiteral("Klettern\r\n")));
        QCOMPARE(list.count(QStringLiteral("\r\n")), 49);
        // SkipEmptyParts drops the empty piece after the final separator; without it the list
        // would hold 50 entries.
        QStringList codes = list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(codes.size(), 49);
        // The three fixed indices pin the catalogue order, not just its contents.
        QCOMPARE(codes.at(5), QStringLiteral("100m"));
        QCOMPARE(codes.at(20), QStringLiteral("110mHü"));
        QCOMPARE(codes.at(40), QStringLiteral("4x25m"));
        // removeDuplicates returns how many entries it removed, so 0 means every code is unique.
        QCOMPARE(codes.removeDuplicates(), 0);
        for (int i = 0; i < DisciplineCatalog->Count(); ++i) {
            const TVLDisziplin &d = DisciplineCatalog->Items(i);
            QVERIFY(d.Aktiv);
            QVERIFY(d.Messart == QLatin1String("T") || d.Messart == QLatin1String("L"));
            // Times have a display mask, jumps and throws none.
            QCOMPARE(d.DMask.isEmpty(), d.Messart == QLatin1String("L"));
        }
    }

    void lookups()
    {
        // Lookup is exact: a different case or a trailing blank gives -1.
        QCOMPARE(DisciplineCatalog->GetDisziplinNr(QStringLiteral("Weit")), 29);
        QCOMPARE(DisciplineCatalog->GetDisziplinNr(QStringLiteral("weit")), -1);
        QCOMPARE(DisciplineCatalog->GetDisziplinNr(QStringLiteral("Weit ")), -1);
        // A code in angle brackets comes back without the brackets. An unknown code such as
        // "12minLauf" comes back unchanged. A known code gives its long name.
        QCOMPARE(DisciplineCatalog->GetBezeichnung(QStringLiteral("<Mehrkampf>")),
                 QStringLiteral("Mehrkampf"));
        QCOMPARE(DisciplineCatalog->GetBezeichnung(QStringLiteral("12minLauf")),
                 QStringLiteral("12minLauf"));
        QCOMPARE(DisciplineCatalog->GetBezeichnung(QStringLiteral("Kugel")),
                 QStringLiteral("Kugelstoß"));
        QCOMPARE(DisciplineCatalog->GetBezeichnung(QStringLiteral("3x1000m")),
                 QStringLiteral("Staffel 3x1000 m"));
        // Every catalogue entry has Messart "T" or "L", so the empty result marks "300m" as a code
        // outside the catalogue.
        QCOMPARE(DisciplineCatalog->GetMessart(QStringLiteral("300m")), QString());
        QCOMPARE(DisciplineCatalog->GetMessart(QStringLiteral("Hoch")), QStringLiteral("L"));
        QCOMPARE(DisciplineCatalog->GetMessart(QStringLiteral("4x100m")), QStringLiteral("T"));
        QCOMPARE(DisciplineCatalog->GetDMask(QStringLiteral("12minLauf")), QString());
        QCOMPARE(DisciplineCatalog->Find(QStringLiteral("Klettern"))->Distanz, 5);
        // A relay's distance is the total run: 4 × 400 = 1600.
        QCOMPARE(DisciplineCatalog->Find(QStringLiteral("4x400m"))->Distanz, 1600);
        QCOMPARE(DisciplineCatalog->Find(QStringLiteral("Cross"))->Distanz, 0);
        // Find returns a null pointer for a code outside the catalogue.
        QVERIFY(!DisciplineCatalog->Find(QStringLiteral("12minLauf")));
    }

    void standingLongJumpCarriesLongJumpCoefficients()
    {
        const TVLDisziplin *w = DisciplineCatalog->Find(QStringLiteral("Weit"));
        const TVLDisziplin *s = DisciplineCatalog->Find(QStringLiteral("Standweit"));
        QVERIFY(w && s);
        // An array of pointers to members lets one loop compare all 16 coefficient fields.
        const double TVLDisziplin::*fields[] = {
            &TVLDisziplin::NAm, &TVLDisziplin::NCm, &TVLDisziplin::NAw, &TVLDisziplin::NCw,
            &TVLDisziplin::IAm, &TVLDisziplin::IBm, &TVLDisziplin::ICm, &TVLDisziplin::IAw,
            &TVLDisziplin::IBw, &TVLDisziplin::ICw, &TVLDisziplin::SAm, &TVLDisziplin::SBm,
            &TVLDisziplin::SCm, &TVLDisziplin::SAw, &TVLDisziplin::SBw, &TVLDisziplin::SCw};
        for (auto f : fields)
            QCOMPARE(s->*f, w->*f);
        // Without this check, two all-zero coefficient sets would pass the comparison above.
        QVERIFY(w->SAm > 0);
    }

    void mendedCoefficients()
    {
        auto d = [](const char *code) { return DisciplineCatalog->Find(QString::fromUtf8(code)); };
        QCOMPARE(d("100m")->IBw, 21.0);
        QCOMPARE(d("110mHü")->IAm, 5.74352);
        QCOMPARE(d("Hammer")->ICm, 1.05);
        QCOMPARE(d("600m")->SAm, 0.086375);
        QCOMPARE(d("60m")->SAw, 7.48676);
        // Untouched neighbours.
        QCOMPARE(d("60m")->IBw, 13.0);
        QCOMPARE(d("Hammer")->ICw, 1.05);
        QCOMPARE(d("600m")->SAw, 0.089752);
        // Coefficients the tables leave undefined stay 0.
        QCOMPARE(d("Diskus")->SCw, 0.0);
        QCOMPARE(d("1500m")->NCw, 0.0);
        QCOMPARE(d("Hammer")->NAm, -2.17028);
    }

    void swissRowForUnknownCodeChangesNothing()
    {
        // This local catalogue is independent of the global one, so changing it cannot disturb
        // other slots.
        TVLDisziplinen cat;
        const QString before = cat.ListDCodeStr();
        // The catalogue has no "12minLauf" row, so the call must leave the codes and every
        // coefficient equal to the global catalogue's.
        cat.SetFSLV(QStringLiteral("12minLauf"), 1, 2, 3, 4, 5, 6);
        QCOMPARE(cat.ListDCodeStr(), before);
        QCOMPARE(cat.Count(), 49);
        for (int i = 0; i < cat.Count(); ++i) {
            const TVLDisziplin &a = cat.Items(i);
            const TVLDisziplin &b = DisciplineCatalog->Items(i);
            QCOMPARE(a.SAm, b.SAm);
            QCOMPARE(a.SCw, b.SCw);
        }
        // For a known code the values are stored; the fifth argument, 5, ends up in SBw.
        cat.SetFSLV(QStringLiteral("30m"), 1, 2, 3, 4, 5, 6);
        QCOMPARE(cat.Find(QStringLiteral("30m"))->SBw, 5.0);
    }

    // A typed result reads as a time where the catalogue measures times, as a German number
    // everywhere else (also for a code outside the catalogue).
    void typedResult_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // milliseconds for times, metres otherwise
        // "12,34" is read as 12,34 s, which gives 12340 ms.
        QTest::newRow("time") << "100m"
                              << "12,34" << 12340.0;
        // Minutes are separated by a colon: 2 × 60 + 45,0 = 165 s, which gives 165000 ms.
        QTest::newRow("time with minutes") << "800m"
                                           << "2:45,0" << 165000.0;
        QTest::newRow("relay") << "4x100m"
                               << "52,0" << 52000.0;
        // A point instead of the German decimal comma makes the time unreadable, which gives 0.
        QTest::newRow("unreadable time") << "100m"
                                         << "12.34" << 0.0;
        QTest::newRow("distance") << "Weit"
                                  << "4,50" << 4.5;
        QTest::newRow("distance with blanks") << "Kugel"
                                              << " 9,05 " << 9.05;
        QTest::newRow("distance not a number") << "Weit"
                                               << "abc" << 0.0;
        QTest::newRow("empty distance") << "Hoch"
                                        << "" << 0.0;
        // "12minLauf" is not a time in the catalogue, so the text is read as a plain number.
        QTest::newRow("outside the catalogue") << "12minLauf"
                                               << "2500" << 2500.0;
    }
    void typedResult()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(double, expected);
        const double v = DisciplineCatalog->ParseResultEntry(code, text);
        // Times come back as a fraction of a day. Multiplying by 86 400 000 ms per day and
        // rounding removes the floating-point error: 12,34 / 86400 × 86400000 gives 12340.
        if (DisciplineCatalog->IsTime(code))
            QCOMPARE(double(std::llround(v * 86400000.0)), expected);
        else
            QCOMPARE(v, expected);
    }

    void masksAsStored()
    {
        auto d = [](const char *code) { return DisciplineCatalog->Find(QString::fromUtf8(code)); };
        QCOMPARE(d("Gewicht")->EMask, QStringLiteral("99,99;1;_"));
        QCOMPARE(d("4x100m")->EMask, QStringLiteral("99:99,9x;1;_"));
        QCOMPARE(d("60mHü")->EMask, QStringLiteral("!99,9x;1;_"));
        QCOMPARE(d("60mHü")->DMask, QStringLiteral("n:ss,zx"));
        QCOMPARE(d("Cross")->DMask, QStringLiteral("nn:ss,zx"));
        QCOMPARE(d("10000m")->EMask, QStringLiteral("!9:99:99,9x;1;_"));
    }

    void statusTexts()
    {
        // Status 0 has no text, so the list starts with an empty string.
        const QStringList expected = {QString(), "gültig", "n.a",  "a.b",
                                      "o.g.V.",  "verz.",  "aufg", "disq."};
        QCOMPARE(StatusTexts, expected);
    }

    void competitionDefaults()
    {
        TVLWettkampf w;
        QCOMPARE(w.Wettkampfjahr, 2026);
        // The default date is the one the fixed clock set in initTestCase.
        QCOMPARE(w.Wettkampfdatum, os::fromQDate(QDate(2026, 6, 15)));
        QCOMPARE(w.Wettkampfdatum2, 0.0);
        QVERIFY(!w.EMessung);
        QVERIFY(w.Barcode);
        QCOMPARE(w.Berechnungsformeln1, 0);
        QCOMPARE(w.Berechnungsformeln2, 0);
        QCOMPARE(w.ZuordnungWK, 0);
        QCOMPARE(w.MindestpunktzahlTU, 0);
        QVERIFY(!w.GewichteDLV);
        QVERIFY(!w.Altersfaktoren);
        QVERIFY(!w.AKUnter8);
        QVERIFY(w.Bezeichnung.isEmpty() && w.WG1.isEmpty() && w.DataFile.isEmpty());
    }

    void formelCode_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<QString>("code");
        QTest::newRow("international") << 0 << "IAAF";
        QTest::newRow("national") << 1 << "DLV";
        QTest::newRow("swiss") << 2 << "SLV94";
        QTest::newRow("gymnastics") << 3 << "";
        QTest::newRow("outside") << -1 << "";
    }
    void formelCode()
    {
        QFETCH(int, set);
        QFETCH(QString, code);
        TVLWettkampf w;
        w.Berechnungsformeln1 = set;
        // Only Berechnungsformeln1 decides the code; sets 3 and -1 both give an empty string.
        w.Berechnungsformeln2 = 1; // only the first table names the code
        QCOMPARE(w.GetFormelCode(), code);
    }

    void globalsCreatedAndFreed()
    {
        // Finalizing sets all four global pointers to null.
        FinalizeCompetitionModel();
        QVERIFY(!Competition && !DisciplineCatalog && !BadgeTable && !AgeFactorTable);
        // Without the settings object the catalogue scores with the construction values:
        // international table, hand timing, no age factors.
        {
            TVLDisziplinen cat;
            // 11,5 / 86400 is 11,5 s as a fraction of a day. The result, 703, matches the points
            // for a hand-timed 11,5 s in the international table.
            QCOMPARE(
                cat.GetPunkteLauf(QStringLiteral("100m"), QStringLiteral("M"), 20, 11.5 / 86400.0),
                703);
            QCOMPARE(cat.GetEMask(QStringLiteral("100m")), QStringLiteral("!99,9;1;_"));
        }
        // The globals are recreated so that the remaining slots and cleanupTestCase find them.
        InitializeCompetitionModel();
        QVERIFY(Competition && DisciplineCatalog && BadgeTable && AgeFactorTable);
        QCOMPARE(AgeFactorTable->Altersfaktoren.RowCount(), 0); // empty until a competition opens
    }
};

PISTO_TEST_MAIN(TestDisziplinen)
#include "test_disziplinen.moc"
