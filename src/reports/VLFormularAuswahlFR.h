#pragma once
// The template chooser: a tree of the folders and template files below a root folder, each
// folder read when it is opened. The caller sets RootDir, runs Execute and reads FileName on
// true; the window lives for one Execute.

#include "platform/widgets/ImageList.h"

#include <QDialog>
#include <QString>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmVLFormularAuswahlFR : public QDialog {
    Q_OBJECT
public:
    // Images of the tree's nodes.
    enum NodeImage {
        imgFolder = 0,
        imgPlaceholderClosed = 3, // inside a folder not opened yet
        imgPlaceholder = 4,       // on the first level and in an opened empty folder
        imgTemplate = 5,
    };

    explicit TfrmVLFormularAuswahlFR(QWidget *parent = nullptr);
    ~TfrmVLFormularAuswahlFR() override;

    // Shows the dialog with the node whose text is aNodeText selected; true when closed with
    // "OK", FileName then holds the chosen template's path. Otherwise FileName is cleared.
    bool Execute(const QString &aNodeText);

    // Rebuilds the first level of the tree from RootDir.
    void FillTree();
    // Reads the folder of the node into its children.
    void FillFolder(QTreeWidgetItem *node);
    // The node's image (NodeImage).
    static int NodeImageOf(const QTreeWidgetItem *node);

    QString RootDir;
    QString FFormular;
    QString FileName;

    QTreeWidget *tvFormulare = nullptr;
    QPushButton *btFormularordner = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    widgets::ImageList imlImages;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int image,
                             const QString &path = QString());
    // Adds the sub-folders and templates of folder below parent (the top level when null); the
    // sub-folders each get a placeholder of the given image, so that they can be opened.
    void addFolderContent(QTreeWidgetItem *parent, const QString &folder, int placeholderImage);
    void nodeSelected(QTreeWidgetItem *node);
    // Return or a double-click: a folder opens, a template is chosen.
    void nodeActivated(QTreeWidgetItem *node);
};

extern TfrmVLFormularAuswahlFR *frmVLFormularAuswahlFR;

// Lets the user choose a template below rootDir and opens it in the designer. Only an existing
// ".fr3" file (any case) opens; anything else chosen is ignored. Returns the file opened, empty
// when none. The callers check the template folder's write permission first.
QString ChooseAndEditTemplate(QWidget *parent, const QString &rootDir);
