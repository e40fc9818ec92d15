#pragma once
// The report-form tree " Drucken": which list, certificate or card to print. Fixed groups with
// the built-in lists, and the template files of the competition's folders "Wettkampfvorbereitung"
// and "Urkunden" read anew at every execute. The tree always stays fully expanded. The caller
// creates the window, runs execute with the group of the last print job, reads Formular and
// Preview on true, frees it and hands the name to PrintFormular.

#include "platform/widgets/ImageList.h"

#include <QDialog>
#include <QString>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TDBPrintFRM : public QDialog {
    Q_OBJECT
public:
    // Images of the tree's nodes.
    enum NodeImage {
        imgGroup = 0,
        imgList = 2,     // a built-in list
        imgTemplate = 3, // a template file
    };

    explicit TDBPrintFRM(QWidget *parent = nullptr);
    ~TDBPrintFRM() override;

    // Shows the dialog with the node after the one whose text is aNodeText selected (after
    // "Wettkampfvorbereitung" when empty); true when closed through "&Drucken" on a choice.
    bool execute(const QString &aNodeText);

    // Everything execute does before the window is shown (tests look at the tree without the
    // modal loop).
    void prepare(const QString &aNodeText);

    // The chosen print-form name, empty for none; setting it enables "&Drucken" exactly when
    // it is not empty.
    QString Formular() const { return FFormular; }
    void SetFormular(const QString &value);
    // True when the user pressed "&Drucken".
    bool Preview = false;

    // The node's image (NodeImage); -1 for none.
    static int NodeImageOf(const QTreeWidgetItem *node);

    QTreeWidget *tvFormulare = nullptr;
    QPushButton *btnDrucker = nullptr;
    QPushButton *btnDrucken = nullptr;
    QPushButton *btnSchliessen = nullptr;
    widgets::ImageList imlImages;

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int image);
    // Reads the template files of the folders into their groups, replacing those read before.
    void addTemplates();
    void addTemplatesOf(QTreeWidgetItem *group, const QString &folder);
    void nodeChosen(QTreeWidgetItem *node);
    void drucken();
    void chooseDefaultPrinter();

    QString FFormular;
    QTreeWidgetItem *nWettkampfvorbereitung = nullptr;
    QTreeWidgetItem *nUrkunden = nullptr;
};

extern TDBPrintFRM *DBPrintFRM;
