#pragma once
// The information box: a built-in help text (HTML) in a read-only viewer filling a sizeable
// window, with a print button and " Schließen". ShowRTFMessage creates it, runs it and frees it.

#include <QDialog>

class QPushButton;
class QTextBrowser;

class TfrmVLRTFMessageWPT : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLRTFMessageWPT(QWidget *parent = nullptr);
    ~TfrmVLRTFMessageWPT() override;

    // Caption: program name + " - " + aTitle (+ " Hinweis" when aTitle is empty); the viewer
    // shows the resource aResName. True when closed with the OK result (" Schließen", Escape).
    // Throws EVLError, before anything is shown, when the resource is missing.
    bool execute(const QString &aResName, const QString &aTitle);
    // The print dialog for the text; true when it was printed.
    bool Drucken();

    QTextBrowser *wpt1;
    QPushButton *btPrint;
    QPushButton *btClose;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;
};

// Shows the help text of the resource in the information box.
void ShowRTFMessage(const QString &aResName, const QString &aTitle);
