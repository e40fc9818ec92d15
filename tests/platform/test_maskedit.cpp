/*
 * Tests widgets::EditMask and widgets::MaskEdit, which are used to enter times and distances.
 * EditMask parses a mask such as "!99,99;1;_" into digit slots, literals and a blank character,
 * and converts between free text, the edit text and the stored value. MaskEdit is the line edit
 * built on the mask. Real key clicks check its value, the maskFilled signal, refused keys and
 * dropped leading digits. Other tests end the entry with Return, Enter, Tab, Down, a focus change
 * or finishEntry(): every ending must close the group being typed and read digits typed alone as a
 * till reads them.
 */
#include "platform/widgets/MaskEdit.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

using widgets::EditMask;
using widgets::MaskEdit;

class TestMaskEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesNotation()
    {
        // The notation has three fields. A leading '!' turns on leading blanks, the middle field 1
        // keeps the literals in the value, and the last field is the blank character. "99:99,99"
        // gives eight positions: six digit slots at 0, 1, 3, 4, 6 and 7, a colon at 2 and a comma
        // at 5.
        const EditMask m(QStringLiteral("!99:99,99;1;_"));
        QCOMPARE(m.length(), 8);
        QVERIFY(m.leadingBlanks());
        QVERIFY(m.saveLiterals());
        QCOMPARE(m.blankChar(), QChar('_'));
        QCOMPARE(m.blankText(), QStringLiteral("__:__,__"));
        QVERIFY(m.isSlot(0));
        QVERIFY(!m.isSlot(2));
        QCOMPARE(m.literalAt(5), QChar(','));
        QVERIFY(!m.isRequired(0)); // "9" is optional

        // With the literals not kept and '*' as the blank, value() drops the comma and turns the
        // blank into a space, so "12,*" becomes "12 ".
        const EditMask noSave(QStringLiteral("99,9;0;*"));
        QVERIFY(!noSave.saveLiterals());
        QCOMPARE(noSave.blankText(), QStringLiteral("**,*"));
        QCOMPARE(noSave.value(QStringLiteral("12,*")), QStringLiteral("12 "));
    }

    void format_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::newRow("time full") << "!99,99;1;_"
                                   << "12,34"
                                   << "12,34"
                                   << "12,34";
        // Under '!' a short whole part is right-aligned. "9,80" puts its 9 in the second seconds
        // slot, which gives "_9,80", and value() turns the blank into a space.
        QTest::newRow("one-digit seconds") << "!99,99;1;_"
                                           << "9,80"
                                           << "_9,80"
                                           << " 9,80";
        // A missing hundredth stays blank at the end of the fraction.
        QTest::newRow("hand tenths in electronic mask") << "!99,99;1;_"
                                                        << "12,3"
                                                        << "12,3_"
                                                        << "12,3 ";
        QTest::newRow("hand mask") << "!99,9;1;_"
                                   << "12,3"
                                   << "12,3"
                                   << "12,3";
        // The second decimal finds no place in a one-tenth fraction and is dropped.
        QTest::newRow("third decimal dropped") << "!99,9;1;_"
                                               << "12,34"
                                               << "12,3"
                                               << "12,3";
        QTest::newRow("minutes") << "!9:99,99;1;_"
                                 << "1:05,40"
                                 << "1:05,40"
                                 << "1:05,40";
        // Text without minutes is aligned on the comma, so the minute slot and the first seconds
        // slot stay blank.
        QTest::newRow("seconds only into minutes mask") << "!9:99,99;1;_"
                                                        << "8,50"
                                                        << "_:_8,50"
                                                        << " : 8,50";
        // The minutes of "0:08,50" have no place in a seconds mask and are left out, and "08"
        // fills the seconds.
        QTest::newRow("minutes text into seconds mask") << "!99,99;1;_"
                                                        << "0:08,50"
                                                        << "08,50"
                                                        << "08,50";
        // Even without '!' the text is aligned on its separators, so a one-digit minute lands in
        // the right-hand minute slot.
        QTest::newRow("relay without !") << "99:99,9;1;_"
                                         << "1:05,4"
                                         << "_1:05,4"
                                         << " 1:05,4";
        QTest::newRow("distance") << "!9,99;1;_"
                                  << "4,5"
                                  << "4,5_"
                                  << "4,5 ";
        // A bare number counts as the whole part, and the whole fraction stays blank.
        QTest::newRow("whole number") << "!99,99;1;_"
                                      << "5"
                                      << "_5,__"
                                      << " 5,  ";
        QTest::newRow("empty") << "!99,99;1;_"
                               << ""
                               << "__,__"
                               << "  ,  ";
        // A space in the text becomes a blank slot and stays a gap instead of closing up.
        QTest::newRow("gap kept") << "!99,99;1;_"
                                  << "12, 4"
                                  << "12,_4"
                                  << "12, 4";
        // Edit text that is already formatted passes through format() unchanged.
        QTest::newRow("edit text kept") << "!99,99;1;_"
                                        << "12,_4"
                                        << "12,_4"
                                        << "12, 4";
        QTest::newRow("hours") << "!9:99:99,99;1;_"
                               << "0:35:12,34"
                               << "0:35:12,34"
                               << "0:35:12,34";
    }
    void format()
    {
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        const EditMask m(mask);
        QCOMPARE(m.format(text), edit);
        QCOMPARE(m.value(m.format(text)), value);
        // Every formatted result must be accepted as well-formed edit text.
        QVERIFY(m.isWellFormed(edit));
    }

    void completeness_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("complete");
        QTest::newRow("all digits") << "12,34" << true;
        // Under '!' blanks in front of the first digit still count as complete. A blank after a
        // digit, in the fraction or as the whole entry does not.
        QTest::newRow("right-aligned") << "_9,80" << true;
        QTest::newRow("open hundredth") << "_9,8_" << false;
        QTest::newRow("gap") << "12,_4" << false;
        QTest::newRow("nothing") << "__,__" << false;
    }
    void completeness()
    {
        QFETCH(QString, edit);
        QFETCH(bool, complete);
        QCOMPARE(EditMask(QStringLiteral("!99,99;1;_")).isComplete(edit), complete);
    }

    void typing_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("value");
        // filled is how often maskFilled is emitted while the keys are typed.
        QTest::addColumn<int>("filled");
        QTest::newRow("full time") << "!99,99;1;_"
                                   << "12,34"
                                   << "12,34" << 1;
        // A comma typed early right-aligns the digit before it. The hundredth stays blank, so
        // maskFilled is not emitted.
        QTest::newRow("separator right-aligns") << "!99,99;1;_"
                                                << "9,8"
                                                << " 9,8 " << 0;
        QTest::newRow("separator then full") << "!99,99;1;_"
                                             << "9,80"
                                             << " 9,80" << 1;
        // A typed space leaves a gap in its slot and is not skipped over.
        QTest::newRow("blank keeps the gap") << "!99,99;1;_"
                                             << "12, 4"
                                             << "12, 4" << 0;
        // Letters take no place: only 1, 2 and 3 land, and the box stays one digit short.
        QTest::newRow("letters ignored") << "!99,99;1;_"
                                         << "1a2,x3"
                                         << "12,3 " << 0;
        QTest::newRow("minutes") << "!9:99,99;1;_"
                                 << "1:5,4"
                                 << "1: 5,4 " << 0;
        // Officials read sheet times as seconds: typed straight on to the comma they stay seconds.
        QTest::newRow("seconds into minutes") << "!9:99,99;1;_"
                                              << "49,00"
                                              << " :49,00" << 1;
        QTest::newRow("one second into minutes") << "!9:99,9;1;_"
                                                 << "4,2"
                                                 << " : 4,2" << 1;
        QTest::newRow("seconds into a relay") << "99:99,99;1;_"
                                              << "42,50"
                                              << "  :42,50" << 1;
        QTest::newRow("minutes typed out") << "!9:99,99;1;_"
                                           << "0:49,00"
                                           << "0:49,00" << 1;
        // Three digits before the comma do not fit the two seconds places, so the first of them
        // becomes the minute.
        QTest::newRow("more digits than seconds") << "!9:99,9;1;_"
                                                  << "105,2"
                                                  << "1:05,2" << 1;
        QTest::newRow("seconds after the colon") << "99:99,99;1;_"
                                                 << "1:02,30"
                                                 << " 1:02,30" << 1;
        QTest::newRow("hand timing") << "!99,9;1;_"
                                     << "12,5"
                                     << "12,5" << 1;
        // A distance typed without a comma fills the places from the left: "500" becomes 5,00, and
        // the full box emits maskFilled once.
        QTest::newRow("distance") << "!9,99;1;_"
                                  << "500"
                                  << "5,00" << 1;
        // A fourth digit after the box is full finds no place, and the value and the single signal
        // stay as they were.
        QTest::newRow("too many digits") << "!9,99;1;_"
                                         << "5001"
                                         << "5,00" << 1;
        // A point stands for the separator after the group being typed: ":" after the minutes,
        // "," after the seconds or the metres.
        QTest::newRow("point after two-digit minutes") << "!99:99,99;1;_"
                                                       << "4.35,50"
                                                       << " 4:35,50" << 1;
        QTest::newRow("point after full minutes") << "!99:99,9;1;_"
                                                  << "12.05,3"
                                                  << "12:05,3" << 1;
        QTest::newRow("point after one-digit minutes") << "!9:99,99;1;_"
                                                       << "2.28,40"
                                                       << "2:28,40" << 1;
        QTest::newRow("point in a relay") << "99:99,9;1;_"
                                          << "1.02,3"
                                          << " 1:02,3" << 1;
        QTest::newRow("point after the hours") << "!9:99:99,9;1;_"
                                               << "1.02.03,4"
                                               << "1:02:03,4" << 1;
        QTest::newRow("point for the comma of a sprint") << "!99,9;1;_"
                                                         << "9.8"
                                                         << " 9,8" << 1;
        QTest::newRow("point for the comma of a throw") << "!99,99;1;_"
                                                        << "2.5"
                                                        << " 2,5 " << 0;
        QTest::newRow("point for the comma of a jump") << "!9,99;1;_"
                                                       << "4.5"
                                                       << "4,5 " << 0;
        // Digits typed on without a separator fill the whole-number groups from the right.
        QTest::newRow("minutes and seconds without colon") << "!99:99,99;1;_"
                                                           << "435,00"
                                                           << " 4:35,00" << 1;
        QTest::newRow("minutes and seconds into a relay") << "99:99,9;1;_"
                                                          << "435,0"
                                                          << " 4:35,0" << 1;
        // The digits before the comma fill the minutes and seconds from the right, and the hours
        // slot stays blank.
        QTest::newRow("minutes and seconds into hours") << "!9:99:99,9;1;_"
                                                        << "3512,3"
                                                        << " :35:12,3" << 1;
        QTest::newRow("minutes before a colon into hours") << "!9:99:99,99;1;_"
                                                           << "35:12,34"
                                                           << " :35:12,34" << 1;
        QTest::newRow("hours typed out") << "!9:99:99,99;1;_"
                                         << "1:02:03,45"
                                         << "1:02:03,45" << 1;
        // After the hours' colon, "234" fills the minutes and seconds from the right. The first
        // minute slot stays blank, so the box never fills.
        QTest::newRow("seconds after the hours") << "!9:99:99,9;1;_"
                                                 << "1:234,5"
                                                 << "1: 2:34,5" << 0;
        // A zero in front of the first significant digit takes none of the places: the box is
        // not filled early, and nothing is left over for the next entry.
        QTest::newRow("leading zero in a sprint") << "!99,9;1;_"
                                                  << "012,1"
                                                  << "12,1" << 1;
        QTest::newRow("leading zero does not fill the box") << "!99,9;1;_"
                                                            << "012"
                                                            << "12, " << 0;
        QTest::newRow("leading zeros in a sprint") << "!99,9;1;_"
                                                   << "00012,3"
                                                   << "12,3" << 1;
        QTest::newRow("leading zero in a throw") << "!99,99;1;_"
                                                 << "024,5"
                                                 << "24,5 " << 0;
        // A zero after a significant digit keeps its place, so "05" stays two digits of seconds.
        QTest::newRow("zero seconds stay a place") << "!99:99,9;1;_"
                                                   << "10:05,3"
                                                   << "10:05,3" << 1;
    }
    void typing()
    {
        QFETCH(QString, mask);
        QFETCH(QString, keys);
        QFETCH(QString, value);
        QFETCH(int, filled);
        MaskEdit e;
        e.setEditMask(mask);
        e.show();
        e.setFocus();
        // Everything is selected before typing, so the keys replace the content and start the
        // entry afresh.
        e.selectAll();
        QSignalSpy spy(&e, &MaskEdit::maskFilled);
        QTest::keyClicks(&e, keys);
        QCOMPARE(e.value(), value);
        QCOMPARE(spy.count(), filled);
        // Typed keys count as a user change, unlike setValue.
        QVERIFY(e.isModified());
    }

    // The entry ends with the group being typed closed as its separator closes it: the digits
    // typed into a group are its last digits. Only digits typed last are moved; a stored value
    // left alone and a fraction stay as they are.
    void endingTheEntryClosesTheGroup_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("value");
        // Each case below runs once for every way of ending the entry, so all the endings must
        // yield the same value.
        const struct {
            const char *name;
            const char *mask;
            const char *stored;
            const char *keys;
            const char *value;
        } cases[] = {
            {"sprint, one digit", "!99,9;1;_", "", "9", " 9, "},
            {"sprint, seconds and tenths", "!99,99;1;_", "", "9,8", " 9,8 "},
            {"throw, one digit", "!99,99;1;_", "", "2", " 2,  "},
            {"jump, one digit", "!9,99;1;_", "", "2", "2,  "},
            {"1500m, minutes and seconds", "!99:99,99;1;_", "", "435", " 4:35,  "},
            {"1500m, one digit", "!99:99,99;1;_", "", "4", " 4:  ,  "},
            {"1500m, point", "!99:99,9;1;_", "", "4.3", " 4: 3, "},
            {"800m, seconds", "!9:99,99;1;_", "", "49", " :49,  "},
            {"10000m, minutes", "!9:99:99,9;1;_", "", "35", " :35:  , "},
            {"relay, one digit", "99:99,9;1;_", "", "5", " 5:  , "},
            {"fraction open", "!99,99;1;_", "", "12,3", "12,3 "},
            {"stored value left alone", "!99,99;1;_", "12,3", "", "12,3 "},
        };
        // "focus" moves the focus to the other widget by code, and "read" calls finishEntry()
        // directly instead of sending a key.
        for (const char *end : {"Return", "Enter", "Tab", "Down", "focus", "read"})
            for (const auto &c : cases)
                QTest::addRow("%s, %s", c.name, end)
                    << c.mask << c.stored << c.keys << end << c.value;
    }
    void endingTheEntryClosesTheGroup()
    {
        QFETCH(QString, mask);
        QFETCH(QString, stored);
        QFETCH(QString, keys);
        QFETCH(QString, end);
        QFETCH(QString, value);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *e = new MaskEdit(&form);
        auto *other = new QLineEdit(&form);
        layout->addWidget(e);
        layout->addWidget(other);
        form.show();
        // Focus moves only inside an active window. Without the wait the Tab and focus rows could
        // not leave the editor.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        e->setFocus();
        e->setEditMask(mask);
        // The stored value comes before the selection. The row with no keys thus checks that an
        // untouched stored value survives the ending, while in the other rows the keys replace it.
        e->setValue(stored);
        e->selectAll();
        QTest::keyClicks(e, keys);
        if (end == QLatin1String("Return")) {
            QTest::keyClick(e, Qt::Key_Return);
        } else if (end == QLatin1String("Enter")) {
            QTest::keyClick(e, Qt::Key_Enter, Qt::KeypadModifier);
        } else if (end == QLatin1String("Tab")) {
            QTest::keyClick(e, Qt::Key_Tab);
            // Tab must actually pass the focus on and so end the entry that way.
            QVERIFY(other->hasFocus());
        } else if (end == QLatin1String("Down")) {
            QTest::keyClick(e, Qt::Key_Down);
        } else if (end == QLatin1String("focus")) {
            other->setFocus();
            // The focus must really have left, or this ending would not have been tested.
            QVERIFY(!e->hasFocus());
        } else {
            // A grid reads the value for storing before the editor sees the key that ended it.
            e->finishEntry();
        }
        QCOMPARE(e->value(), value);
    }

    // Digits alone, more than the whole-number places hold, are read as a till reads them when
    // the entry ends; digits that fit stay whole units.
    void digitsAloneAreReadAsATill_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("places"); // whole-number places of the result; 0: the mask's
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("value");
        const struct {
            const char *name;
            const char *mask;
            int places;
            const char *keys;
            const char *value;
        } cases[] = {
            {"shot", "!99,99;1;_", 0, "925", " 9,25"},
            {"shot, four digits", "!99,99;1;_", 0, "1234", "12,34"},
            {"shot, whole metres", "!99,99;1;_", 0, "12", "12,  "},
            {"shot, one digit", "!99,99;1;_", 0, "2", " 2,  "},
            {"shot, leading zero", "!99,99;1;_", 0, "0925", " 9,25"},
            {"1500m electronic", "!99:99,99;1;_", 0, "43550", " 4:35,50"},
            {"1500m electronic, minutes", "!99:99,99;1;_", 0, "21530", " 2:15,30"},
            {"1500m electronic, whole", "!99:99,99;1;_", 0, "435", " 4:35,  "},
            {"1500m electronic, leading zero", "!99:99,99;1;_", 0, "0435", " 4:35,  "},
            {"1500m hand", "!99:99,9;1;_", 0, "12345", "12:34,5"},
            {"1500m hand, whole", "!99:99,9;1;_", 0, "4355", "43:55, "},
            {"400m electronic", "!9:99,99;1;_", 0, "5234", " :52,34"},
            {"400m electronic, whole", "!9:99,99;1;_", 0, "105", "1:05,  "},
            {"400m hand", "!9:99,9;1;_", 0, "1052", "1:05,2"},
            {"400m hand, whole", "!9:99,9;1;_", 0, "523", "5:23, "},
            {"relay electronic", "99:99,99;1;_", 3, "4250", "  :42,50"},
            {"relay electronic, by the mask", "99:99,99;1;_", 0, "4250", "42:50,  "},
            {"relay hand", "99:99,9;1;_", 3, "1052", " 1:05,2"},
            {"relay hand, whole", "99:99,9;1;_", 3, "425", " 4:25, "},
            {"sprint hand", "!99,9;1;_", 0, "114", "11,4"},
            {"sprint hand, whole", "!99,9;1;_", 0, "12", "12, "},
            {"sprint electronic", "!99,99;1;_", 0, "1234", "12,34"},
            {"jump", "!9,99;1;_", 0, "345", "3,45"},
            {"jump, whole", "!9,99;1;_", 0, "2", "2,  "},
            {"throw", "!99,99;1;_", 0, "2450", "24,50"},
        };
        // Each case runs for four endings. For example, in the shot mask "925" has more digits
        // than the two whole places, so the last two become hundredths: " 9,25". "12" fits and
        // stays whole metres: "12,  ".
        for (const char *end : {"Return", "Down", "focus", "read"})
            for (const auto &c : cases)
                QTest::addRow("%s \"%s\", %s", c.name, c.keys, end)
                    << c.mask << c.places << c.keys << end << c.value;
    }
    void digitsAloneAreReadAsATill()
    {
        QFETCH(QString, mask);
        QFETCH(int, places);
        QFETCH(QString, keys);
        QFETCH(QString, end);
        QFETCH(QString, value);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *e = new MaskEdit(&form);
        auto *other = new QLineEdit(&form);
        layout->addWidget(e);
        layout->addWidget(other);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        e->setFocus();
        e->setEditMask(mask);
        // places overrides the whole-number places used for the till reading, and 0 keeps the
        // mask's own. In the relay mask "4250" gives "  :42,50" with 3 places but "42:50,  " by
        // the mask.
        e->setWholePlaces(places);
        // The stored "1,5" is selected and typed over, so any trace of it in the result would show
        // that the entry did not start afresh.
        e->setValue(QStringLiteral("1,5"));
        e->selectAll();
        QTest::keyClicks(e, keys);
        if (end == QLatin1String("Return"))
            QTest::keyClick(e, Qt::Key_Return);
        else if (end == QLatin1String("Down"))
            QTest::keyClick(e, Qt::Key_Down);
        else if (end == QLatin1String("focus"))
            other->setFocus();
        else
            e->finishEntry();
        QCOMPARE(e->value(), value);
    }

    // Keys that find no place are refused and said so; one digit right after the last place
    // was filled is a further decimal and goes without a word. Digits that ran on past the
    // separator typed after them keep only the last of them in front of it.
    void keysWithoutAPlaceAreRefused_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("dropped");
        // The third decimal '6' goes without a word because it follows the last filled place. "24"
        // then finds no place, and both keys are refused.
        QTest::newRow("third decimal, then the next result") << "!9,99;1;_"
                                                             << "3,45624"
                                                             << "3,45"
                                                             << "24" << 0;
        QTest::newRow("hundredth, then the next time") << "!99,9;1;_"
                                                       << "11,4512,3"
                                                       << "11,4"
                                                       << "12,3" << 0;
        QTest::newRow("further decimal alone") << "!99,9;1;_"
                                               << "11,45"
                                               << "11,4"
                                               << "" << 0;
        // A comma after the box is full finds no place and is refused.
        QTest::newRow("separator after a full box") << "!99,99;1;_"
                                                    << "12,34,"
                                                    << "12,34"
                                                    << "," << 0;
        // The mask has no colon, so ':' is refused, and 9 and 8 fill the whole part.
        QTest::newRow("colon where the mask has none") << "!99,9;1;_"
                                                       << "9:8"
                                                       << "98, "
                                                       << ":" << 0;
        // The comma keeps only the last digit typed in front of it. '6' is dropped from the one
        // whole place and reported once through leadingDigitsDropped.
        QTest::newRow("digits that ran past the comma") << "!9,99;1;_"
                                                        << "63,12"
                                                        << "3,12"
                                                        << "" << 1;
        QTest::newRow("time that filled the box, then the comma") << "!99,9;1;_"
                                                                  << "512,3"
                                                                  << "12,3"
                                                                  << "" << 1;
        QTest::newRow("point that ran past the comma") << "!9,99;1;_"
                                                       << "63.12"
                                                       << "3,12"
                                                       << "" << 1;
    }
    void keysWithoutAPlaceAreRefused()
    {
        QFETCH(QString, mask);
        QFETCH(QString, keys);
        QFETCH(QString, value);
        QFETCH(QString, refused);
        QFETCH(int, dropped);
        MaskEdit e;
        e.setEditMask(mask);
        e.show();
        e.setFocus();
        e.selectAll();
        QString refusedKeys;
        int droppedDigits = 0;
        // Refused keys and dropped-digit counts add up over the whole sequence of keys.
        connect(&e, &MaskEdit::keyRefused, &e, [&](QChar key) { refusedKeys += key; });
        connect(&e, &MaskEdit::leadingDigitsDropped, &e, [&](int n) { droppedDigits += n; });
        QTest::keyClicks(&e, keys);
        QCOMPARE(e.value(), value);
        QCOMPARE(refusedKeys, refused);
        QCOMPARE(droppedDigits, dropped);
    }

    // What was typed is taken up again exactly where it was left: the entry read as a till
    // after it was ended and restored reads the same again.
    void anEntryIsTakenUpAgainWhereItWasLeft()
    {
        MaskEdit e;
        e.setEditMask(QStringLiteral("!99,9;1;_"));
        e.show();
        e.setFocus();
        e.selectAll();
        QTest::keyClicks(&e, QStringLiteral("98"));
        // entry() captures the keys typed so far and whether the entry started afresh.
        // restoreEntry() puts that state back so that later keys go on from it.
        const widgets::MaskEntry typed = e.entry();
        QCOMPARE(typed.keys, QStringLiteral("98"));
        QVERIFY(typed.fresh);
        e.finishEntry();
        // Ending the entry reads the two digits as whole seconds.
        QCOMPARE(e.value(), QStringLiteral("98, "));
        // The value is cleared before restoring, so the text that follows can only come from the
        // saved entry.
        e.setValue(QString());
        e.restoreEntry(typed);
        QVERIFY(e.isModified());
        // The unfinished edit text returns, and the next digit goes into the tenth instead of
        // starting over.
        QCOMPARE(e.text(), QStringLiteral("98,_"));
        QTest::keyClick(&e, Qt::Key_4);
        QCOMPARE(e.value(), QStringLiteral("98,4"));
    }

    void overwritingAStoredValue()
    {
        MaskEdit e;
        e.setEditMask(QStringLiteral("!99,99;1;_"));
        e.setValue(QStringLiteral("12,34"));
        // A value set by code does not count as modified.
        QVERIFY(!e.isModified());
        QCOMPARE(e.value(), QStringLiteral("12,34"));
        // Typing into a selected value starts afresh.
        e.selectAll();
        QSignalSpy spy(&e, &MaskEdit::maskFilled);
        QTest::keyClicks(&e, QStringLiteral("1"));
        // The first digit after the selection clears the old value and goes into the first slot,
        // with no right-alignment yet.
        QCOMPARE(e.text(), QStringLiteral("1_,__"));
        QTest::keyClicks(&e, QStringLiteral("3,12"));
        QCOMPARE(e.value(), QStringLiteral("13,12"));
        // maskFilled is emitted once, when the last slot fills.
        QCOMPARE(spy.count(), 1);
        // So does a separator: ",5" over it is five tenths, and "." stands for that comma.
        for (const QString &keys : {QStringLiteral(",5"), QStringLiteral(".5")}) {
            e.setValue(QStringLiteral("13,12"));
            e.selectAll();
            QTest::keyClicks(&e, keys);
            // A separator typed first starts afresh as well: the whole part is blank and the 5 is
            // the first decimal.
            QCOMPARE(e.value(), QStringLiteral("  ,5 "));
        }
        e.setValue(QStringLiteral("13,12"));
        // One digit overwritten in place: the value stays complete, no second signal.
        e.setCursorPosition(1);
        QTest::keyClick(&e, Qt::Key_4);
        QCOMPARE(e.value(), QStringLiteral("14,12"));
        QCOMPARE(spy.count(), 1);
    }

    void deletingBlanksPositions()
    {
        MaskEdit e;
        e.setEditMask(QStringLiteral("!99,99;1;_"));
        e.setValue(QStringLiteral("12,34"));
        e.setCursorPosition(5);
        // Backspace blanks the slot before the cursor instead of removing a character, so the
        // layout stays five positions long.
        QTest::keyClick(&e, Qt::Key_Backspace);
        QCOMPARE(e.text(), QStringLiteral("12,3_"));
        QTest::keyClick(&e, Qt::Key_Backspace);
        QTest::keyClick(&e, Qt::Key_Backspace); // over the comma to the seconds
        // The second Backspace blanked the 3, and the third skipped the comma and blanked the 2,
        // which leaves the cursor at position 1.
        QCOMPARE(e.text(), QStringLiteral("1_,__"));
        QCOMPARE(e.cursorPosition(), 1);
        e.setCursorPosition(0);
        // Delete blanks the slot after the cursor.
        QTest::keyClick(&e, Qt::Key_Delete);
        QCOMPARE(e.text(), QStringLiteral("__,__"));
        QCOMPARE(e.text().size(), 5); // the layout never shrinks
    }

    void pasteIsFittedAndShapelessTextRefused()
    {
        MaskEdit e;
        e.setEditMask(QStringLiteral("!9:99,99;1;_"));
        QApplication::clipboard()->setText(QStringLiteral("1:05,4"));
        e.selectAll();
        QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
        // Pasted text is fitted like any other text, so "1:05,4" gets a blank hundredth.
        QCOMPARE(e.value(), QStringLiteral("1:05,4 "));
        // Text that does not have the mask's shape never gets in by other paths.
        e.selectAll();
        // Text that does not fit the mask is rejected whole through insert(), and the old value
        // stays.
        e.insert(QStringLiteral("abc"));
        QCOMPARE(e.value(), QStringLiteral("1:05,4 "));
    }

    void withoutMaskItIsAPlainEdit()
    {
        MaskEdit e;
        e.setEditMask(QString());
        // Without a mask, nothing is filtered: digits, the point and the letter all stay.
        QTest::keyClicks(&e, QStringLiteral("12.x"));
        QCOMPARE(e.value(), QStringLiteral("12.x"));
    }
};

PISTO_TEST_MAIN(TestMaskEdit)
#include "test_maskedit.moc"
