/*
 * Checks ResultDelegate against small QStandardItemModels whose custom roles carry a status, a
 * mask and flags set beside the cell's text. Status codes index the list from statusTexts: 0 and 1
 * (gültig) show the value, later codes replace it, and status 7 also draws the absent icon.
 * Painting is probed pixel by pixel through render, and editing through a MaskEdit from
 * createEditor, filled and read back with setEditorData and setModelData. The last tests place the
 * delegate in a QTableView to check how Return and Down pass through an entry check before
 * enterPressed.
 */
#include "platform/widgets/MaskEdit.h"
#include "support/TestMain.h"
#include "ui/ResultDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

class TestResultDelegate : public QObject {
    Q_OBJECT

    static QStringList statusTexts()
    {
        return {QString(),
                QStringLiteral("gültig"),
                QStringLiteral("n.a"),
                QStringLiteral("a.b"),
                QStringLiteral("o.g.V."),
                QStringLiteral("verz."),
                QStringLiteral("aufg"),
                QStringLiteral("disq.")};
    }

    static QImage render(ResultDelegate &d, const QModelIndex &index)
    {
        // A 140 x 30 white image with black text, painted without any view, so pixels can be
        // checked at known coordinates.
        QImage img(140, 30, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 140, 30);
        opt.palette.setColor(QPalette::Text, Qt::black);
        d.paint(&p, opt, index);
        return img;
    }

private Q_SLOTS:
    void cellText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("no status") << 0 << "12,34";
        QTest::newRow("valid keeps its value") << 1 << "12,34";
        QTest::newRow("n.a") << 2 << "n.a";
        QTest::newRow("disq.") << 7 << "disq.";
    }
    void cellText()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("12,34"));
        model.setData(model.index(0, 0), status, ResultDelegate::StatusRole);
        ResultDelegate d;
        d.setStatusTexts(statusTexts());
        QCOMPARE(d.cellText(model.index(0, 0)), text);
    }

    // The 12 x 12 icon at offset (2, 6) covers x 2 to 13 and y 6 to 17: both corners must be red
    // and (1, 5), just outside, must not. With status 1 the value stays and no icon is drawn, so
    // (6, 10) inside that square is not red.
    void drawsTheAbsentMarkOnlyWithoutValue()
    {
        QStandardItemModel model(1, 1);
        const QModelIndex idx = model.index(0, 0);
        model.setData(idx, QStringLiteral("12,34"));
        ResultDelegate d;
        d.setStatusTexts(statusTexts());
        QPixmap icon(12, 12);
        icon.fill(Qt::red);
        d.setAbsentIcon(icon);
        d.setIconOffset(QPoint(2, 6));

        model.setData(idx, 7, ResultDelegate::StatusRole);
        QImage img = render(d, idx);
        QCOMPARE(QColor(img.pixel(2, 6)), QColor(Qt::red));
        QCOMPARE(QColor(img.pixel(13, 17)), QColor(Qt::red));
        QVERIFY(QColor(img.pixel(1, 5)) != QColor(Qt::red));

        model.setData(idx, 1, ResultDelegate::StatusRole);
        img = render(d, idx);
        QVERIFY(QColor(img.pixel(6, 10)) != QColor(Qt::red));
    }

    void editsWithTheCellMaskAndMarksRealEdits()
    {
        QStandardItemModel model(2, 1);
        const QModelIndex idx = model.index(0, 0);
        model.setData(idx, QStringLiteral("12,3"));
        // The mask comes from MaskRole; setEditorData pads the stored 12,3 with the blank
        // character, giving 12,3_.
        model.setData(idx, QStringLiteral("!99,99;1;_"), ResultDelegate::MaskRole);
        ResultDelegate d;
        QWidget parent;
        QStyleOptionViewItem opt;
        QWidget *w = d.createEditor(&parent, opt, idx);
        auto *edit = qobject_cast<widgets::MaskEdit *>(w);
        QVERIFY(edit);
        QCOMPARE(edit->editMaskNotation(), QStringLiteral("!99,99;1;_"));
        d.setEditorData(edit, idx);
        QCOMPARE(edit->text(), QStringLiteral("12,3_"));

        // Leaving without typing writes nothing back.
        d.setModelData(edit, &model, idx);
        QCOMPARE(model.data(idx).toString(), QStringLiteral("12,3"));
        QVERIFY(!model.data(idx, ResultDelegate::EditedRole).toBool());

        QSignalSpy typed(&d, &ResultDelegate::valueTyped);
        QSignalSpy filled(&d, &ResultDelegate::maskFilled);
        edit->selectAll();
        // Typing over the whole selection sends valueTyped at least once per key and maskFilled
        // once, for this cell, when the mask is full; the stored text turns the unused first digit
        // into a space, " 9,87", and sets EditedRole.
        QTest::keyClicks(edit, QStringLiteral("9,87"));
        QVERIFY(typed.count() >= 4);
        QCOMPARE(filled.count(), 1);
        QCOMPARE(filled.first().first().toModelIndex(), idx);
        d.setModelData(edit, &model, idx);
        QCOMPARE(model.data(idx).toString(), QStringLiteral(" 9,87"));
        QVERIFY(model.data(idx, ResultDelegate::EditedRole).toBool());

        // Clearing every digit is an empty entry.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        d.setModelData(edit, &model, idx);
        // With all digits deleted the stored text is empty, not a mask of blanks.
        QCOMPARE(model.data(idx).toString(), QString());
    }

    // Keys that went nowhere leave the cell framed in red, whatever it shows.
    void aCellWithRefusedKeysIsFramed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("a value") << 0;
        QTest::newRow("disq.") << 7;
    }
    void aCellWithRefusedKeysIsFramed()
    {
        QFETCH(int, status);
        QStandardItemModel model(1, 1);
        const QModelIndex idx = model.index(0, 0);
        model.setData(idx, QStringLiteral("12,34"));
        model.setData(idx, status, ResultDelegate::StatusRole);
        ResultDelegate d;
        d.setStatusTexts(statusTexts());
        // Strong red only, so black text and white ground don't count.
        auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
        QImage img = render(d, idx);
        // Before RefusedRole, (70, 3) near the top edge is not red; after it, points on the top,
        // left and right edges are, for a plain value and for status 7 alike.
        QVERIFY(!isRed(img.pixel(70, 3)));
        model.setData(idx, true, ResultDelegate::RefusedRole);
        img = render(d, idx);
        QVERIFY(isRed(img.pixel(70, 2)));
        QVERIFY(isRed(img.pixel(2, 15)));
        QVERIFY(isRed(img.pixel(137, 15)));
    }

    // The view hands every change of a cell on to its open editor; what is being typed there
    // stays, and what was typed before the entry ended is kept with the value.
    void whatIsTypedStaysWhileTheCellChanges()
    {
        QStandardItemModel model(1, 1);
        const QModelIndex idx = model.index(0, 0);
        model.setData(idx, QStringLiteral("!99,9;1;_"), ResultDelegate::MaskRole);
        ResultDelegate d;
        QWidget parent;
        auto *edit =
            qobject_cast<widgets::MaskEdit *>(d.createEditor(&parent, QStyleOptionViewItem(), idx));
        QVERIFY(edit);
        d.setEditorData(edit, idx);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("98"));
        // Two digits are typed, then the cell changes and setEditorData runs again; the editor
        // must keep 98,_ instead of reloading the model.
        model.setData(idx, true, ResultDelegate::RefusedRole);
        d.setEditorData(edit, idx);
        QCOMPARE(edit->text(), QStringLiteral("98,_"));
        // Ending the entry stores 98, with a space for the blank, flags it unchecked, and keeps
        // both the masked text and the raw keys in TypedRole.
        d.setModelData(edit, &model, idx);
        QCOMPARE(model.data(idx).toString(), QStringLiteral("98, "));
        QVERIFY(model.data(idx, ResultDelegate::UncheckedRole).toBool());
        const auto typed = model.data(idx, ResultDelegate::TypedRole).value<widgets::MaskEntry>();
        QCOMPARE(typed.text, QStringLiteral("98,_"));
        QCOMPARE(typed.keys, QStringLiteral("98"));
    }

    // Return and Down end the entry; a check of the value may keep the grid where it is.
    void theEntryCheckDecidesWhetherTheGridMovesOn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Return, accepted") << int(Qt::Key_Return) << true;
        QTest::newRow("Down, accepted") << int(Qt::Key_Down) << true;
        QTest::newRow("Return, sent back") << int(Qt::Key_Return) << false;
        QTest::newRow("Down, sent back") << int(Qt::Key_Down) << false;
    }
    void theEntryCheckDecidesWhetherTheGridMovesOn()
    {
        QFETCH(int, key);
        QFETCH(bool, accepted);
        QStandardItemModel model(2, 1);
        QTableView view;
        // Parented to the view, the delegate is deleted with it.
        auto *d = new ResultDelegate(&view);
        d->setDefaultMask(QStringLiteral("!99,9;1;_"));
        view.setModel(&model);
        view.setItemDelegate(d);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QList<QModelIndex> checked;
        // The check records every index it is asked about and returns this row's verdict.
        d->setEntryCheck([&](const QModelIndex &index) {
            checked << index;
            return accepted;
        });
        QSignalSpy moved(d, &ResultDelegate::enterPressed);
        const QModelIndex idx = model.index(0, 0);
        view.setCurrentIndex(idx);
        view.edit(idx);
        QVERIFY(d->isEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12,3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The value is written whether the check accepts or not, and the check runs once, for this
        // cell.
        QCOMPARE(model.data(idx).toString(), QStringLiteral("12,3"));
        QCOMPARE(checked, QList<QModelIndex>{idx});
        // Events are processed before counting, so an enterPressed that waits for the event loop
        // is counted too; only an accepted entry moves on.
        QCoreApplication::processEvents();
        QCOMPARE(moved.count(), accepted ? 1 : 0);
    }

    void aNoValueStatusOpensAnEmptyEditor()
    {
        QStandardItemModel model(1, 1);
        const QModelIndex idx = model.index(0, 0);
        model.setData(idx, QStringLiteral("12,34"));
        // Status 7 has no value, so the editor starts from the default mask's blanks, __,__, not
        // from the stored 12,34.
        model.setData(idx, 7, ResultDelegate::StatusRole);
        ResultDelegate d;
        d.setDefaultMask(QStringLiteral("!99,99;1;_"));
        QWidget parent;
        auto *edit =
            qobject_cast<widgets::MaskEdit *>(d.createEditor(&parent, QStyleOptionViewItem(), idx));
        QVERIFY(edit);
        d.setEditorData(edit, idx);
        QCOMPARE(edit->text(), QStringLiteral("__,__"));
    }
};

PISTO_TEST_MAIN(TestResultDelegate)
#include "test_resultdelegate.moc"
