/*
 * Checks that singleLine turns a text into one line and that makeSingleLine makes line edits and
 * editable combo boxes hold pasted text as one line within a length limit. The table gives input
 * and expected output; the paste tests go through the real clipboard.
 */
#include "platform/widgets/SingleLine.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

class TestSingleLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void joinsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Anna Maria"
                               << "Anna Maria";
        QTest::newRow("trailing CR LF") << "Meier\r\n"
                                        << "Meier";
        QTest::newRow("leading LF") << "\nMeier"
                                    << "Meier";
        // A run of several line breaks becomes one space, not one space per break.
        QTest::newRow("inner run") << "Anna\r\n\r\nMaria"
                                   << "Anna Maria";
        QTest::newRow("inner CR") << "Anna\rMaria"
                                  << "Anna Maria";
        // The Unicode line separator counts as a break like CR and LF.
        QTest::newRow("unicode separator") << QStringLiteral("Anna\u2028Maria") << "Anna Maria";
        // Breaks only at the ends are dropped rather than turned into spaces, so a text of breaks
        // alone gives the empty string.
        QTest::newRow("only breaks") << "\r\n\n"
                                     << "";
        // Spaces and tabs are not trimmed or merged; only line breaks are touched.
        QTest::newRow("blanks kept") << "  a  b "
                                     << "  a  b ";
        QTest::newRow("tab kept") << "a\tb"
                                  << "a\tb";
    }
    void joinsLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(widgets::singleLine(text), expected);
    }

    // What a user pastes into the box is what the box holds: one line, at most the limit.
    void pasteIntoLineEditAndCombo()
    {
        QLineEdit edit;
        // The limit becomes the edit's maximum length; the paste below of 200 characters keeps the
        // first 20.
        widgets::makeSingleLine(&edit, 20);
        QApplication::clipboard()->setText(QStringLiteral("Anna\r\nMaria\r\n"));
        edit.paste();
        QCOMPARE(edit.text(), QStringLiteral("Anna Maria"));
        edit.clear();
        QApplication::clipboard()->setText(QString(200, QLatin1Char('x')));
        edit.paste();
        QCOMPARE(edit.text(), QString(20, QLatin1Char('x')));

        QComboBox combo;
        combo.setEditable(true);
        widgets::makeSingleLine(&combo, 6);
        QApplication::clipboard()->setText(QStringLiteral("TV\nOst\n"));
        combo.lineEdit()->paste();
        // "TV\nOst\n" becomes "TV Ost", six characters, exactly the combo's limit of 6.
        QCOMPARE(combo.currentText(), QStringLiteral("TV Ost"));
        combo.lineEdit()->clear();
        QApplication::clipboard()->setText(QStringLiteral("TSV Nord"));
        combo.lineEdit()->paste();
        // "TSV Nord" is cut to its first six characters.
        QCOMPARE(combo.currentText(), QStringLiteral("TSV No"));
    }

    // A box that has a validator of its own (digits) keeps it.
    void keepsAnExistingValidator()
    {
        QLineEdit edit;
        auto *digits = new QIntValidator(0, 9999, &edit);
        edit.setValidator(digits);
        // makeSingleLine must not replace a validator already on the edit, but still sets the
        // length limit.
        widgets::makeSingleLine(&edit, 4);
        QCOMPARE(edit.validator(), digits);
        QCOMPARE(edit.maxLength(), 4);
    }
};

PISTO_TEST_MAIN(TestSingleLine)
#include "test_singleline.moc"
