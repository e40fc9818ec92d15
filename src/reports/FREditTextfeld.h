#pragma once
// Small dialog that edits one text of a prepared report. The change lives only in the prepared
// pages of the preview; the template file is not touched.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmFREditTextfeld : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
public:
    explicit TfrmFREditTextfeld(QWidget *parent = nullptr);

    QString Title() const;
    void setTitle(const QString &title);

    // Focuses the memo with the caret after its last character, shows the dialog modally,
    // centred on the window of centreOn (on the window that opened it when null), and answers
    // true when it was closed with "OK".
    bool execute(QWidget *centreOn = nullptr);

    QLabel *lbTitle = nullptr;
    QPlainTextEdit *eMemo = nullptr;
    QLabel *lbHinweis = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
};
