#pragma once
// The editing layer of the report designer: the document being edited, the selection, and every
// editing operation as a step that can be undone. The designer window only translates mouse and
// keyboard input into these calls and paints what the model holds, so editing is testable
// without a screen.

#include "platform/report/Document.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

namespace report {

// A band of the document: page index and the index path through the child bands.
struct BandPath {
    int page = -1;
    std::vector<int> path; // top-level index, then child indices

    bool isValid() const { return page >= 0 && !path.empty(); }
    bool operator==(const BandPath &) const = default;
};

// An item: its band and its index in the band's item list.
struct ItemRef {
    BandPath band;
    int index = -1;

    bool isValid() const { return band.isValid() && index >= 0; }
    bool operator==(const ItemRef &) const = default;
};

// The properties of a page that the page set-up changes (the bands stay).
struct PageSetup {
    PaperSize paper = PaperSize::A4;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    int columns = 1;
    double columnGap = 0;

    static PageSetup of(const Page &page);
    void applyTo(Page &page) const;
    bool operator==(const PageSetup &) const = default;
};

// The properties of a band that the band dialog changes (items and child bands stay).
struct BandSettings {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 10;
    QString condition;
    bool reprintOnNewPage = false;
    bool keepWithData = false;
    bool startNewPage = false;
    QString printIf;              // printed only when this resolves to something true
    bool stretch = false;         // grows with its stretching texts
    bool printOnFirstPage = true; // page header / footer
    bool printOnLastPage = true;  // page header / footer

    static BandSettings of(const Band &band);
    void applyTo(Band &band) const;
};

// How the selected items line up with the first of them.
enum class Alignment { Left, Right, Top, Bottom, HCenter, VCenter, SameWidth, SameHeight };

// The "[Group.Member]" names in the document's texts, band conditions and print conditions whose
// group is one of the vocabulary's groups (the part before the dot of its names) but whose member
// the vocabulary does not know. Members compare without regard to case; a vocabulary name ending
// in "_" and a number stands for every number. Names of other groups (data fields, the engine's
// own values such as "[Page]") are never listed. Each name once, in the order found.
QStringList unknownVariables(const Document &doc, const QStringList &vocabulary);

class DesignerModel : public QObject {
    Q_OBJECT
public:
    explicit DesignerModel(QObject *parent = nullptr);

    // --- document and file ---
    const Document &document() const { return m_doc; }
    QString fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }
    // Replaces the document; the undo history starts afresh and nothing counts as changed.
    void setDocument(const Document &doc, const QString &fileName = QString());
    // A new report: A4 portrait, margins 10 mm, Arial 10 pt, no file name yet.
    void newDocument();
    // Throw ReportError with the reader's or writer's German message.
    void load(const QString &fileName);
    void save(const QString &fileName);

    // --- navigation ---
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    // The bands of a page as the designer stacks them: each band followed by its child bands.
    std::vector<BandPath> bandsInOrder(int page) const;
    const Band *band(const BandPath &path) const;
    const Item *item(const ItemRef &ref) const;
    // The item of that name anywhere in the document.
    ItemRef findItem(const QString &name) const;
    BandPath findBand(const QString &name) const;

    // --- selection ---
    const QList<ItemRef> &selection() const { return m_selection; }
    void setSelection(const QList<ItemRef> &items);
    void select(const ItemRef &item, bool add = false);
    void clearSelection();
    // The band that new items and pasted items go into, and that the band dialog edits.
    BandPath currentBand() const { return m_band; }
    void setCurrentBand(const BandPath &band);

    // --- edits: each is one undo step; nothing happens (and false/invalid is returned) when
    // there is nothing to act on ---
    bool moveSelection(double dxMm, double dyMm);
    bool setItemGeometry(const ItemRef &item, const QRectF &mm);
    // Changes one item through a function. Consecutive changes with the same non-empty
    // mergeKey on the same item form one undo step (typing into the text field).
    bool changeItem(const ItemRef &item, const std::function<void(Item &)> &change,
                    const QString &mergeKey = QString());
    // The same change on several items as one undo step (recolouring the selection).
    bool changeItems(const QList<ItemRef> &items, const std::function<void(Item &)> &change);
    // Lines the selection up with its first item, by the positions within each item's band (as
    // the file keeps them); false for fewer than two items or when nothing moves.
    bool alignSelection(Alignment how);
    // Moves an item into another band (keeps its size; the position is given in the new band).
    ItemRef moveItemToBand(const ItemRef &item, const BandPath &band, QPointF posMm);
    bool deleteSelection();
    // Copies the selected items; they stay in the model's own clipboard.
    bool copySelection();
    bool canPaste() const { return !m_clipboard.empty(); }
    // Pastes into the band (default: the current band) with fresh names, offset so that a
    // paste into the band it came from does not hide the original; the pasted items become
    // the selection.
    QList<ItemRef> paste(const BandPath &band = BandPath());
    // Inserts a new item of the kind with its usual size at the position (mm, in the band)
    // and selects it. A text gets the text given.
    ItemRef insertItem(ItemKind kind, const BandPath &band, QPointF posMm,
                       const QString &text = QString());
    ItemRef insertPicture(const BandPath &band, QPointF posMm, const QByteArray &imageData);
    // Inserts a band in its place by kind; a child band goes below the band given as parent
    // (default: the current band). Returns an invalid path when a child band has no parent or
    // would nest deeper than kMaxChildBandDepth.
    BandPath insertBand(const BandSettings &settings, const BandPath &parent = BandPath());
    bool changeBand(const BandPath &band, const BandSettings &settings);
    // Dragging a band's lower edge (0 to 1000 mm, as a file may hold).
    bool setBandHeight(const BandPath &band, double heightMm);
    bool deleteBand(const BandPath &band);
    bool setPageSetup(const PageSetup &setup);
    // A new empty page after the current one, set up like it; it becomes the current page.
    int addPage();
    // Removes the current page with its bands; the last page of a report stays.
    bool deleteCurrentPage();

    bool canUndo() const { return !m_undo.empty(); }
    bool undo();
    bool canRedo() const { return !m_redo.empty(); }
    bool redo();

    // The usual size of a newly inserted item, in mm.
    static QSizeF defaultSize(ItemKind kind);
    // The name prefix of new items and bands of a kind.
    static QString namePrefix(ItemKind kind);
    static QString namePrefix(BandKind kind);

Q_SIGNALS:
    void documentChanged();
    void selectionChanged();
    void modifiedChanged(bool modified);

private:
    Band *bandRef(const BandPath &path);
    Item *itemRef(const ItemRef &ref);
    void pushUndo(const QString &mergeKey = QString());
    void committed(); // marks modified and tells the window
    void setModified(bool on);
    void dropInvalidSelection();

    struct Snapshot {
        Document doc;
        QList<ItemRef> selection;
        BandPath band;
        int page = 0;
        bool modified = false;
    };
    Snapshot snapshot() const;
    void restore(Snapshot s);
    // Undo and redo: the state goes back to the last snapshot of from, the present one to to.
    bool step(std::vector<Snapshot> &from, std::vector<Snapshot> &to);

    Document m_doc;
    QString m_fileName;
    bool m_modified = false;
    int m_page = 0;
    QList<ItemRef> m_selection;
    BandPath m_band;
    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    QString m_lastMergeKey; // a run of changes with this key is still open
    std::vector<Item> m_clipboard;
    int m_pasteCount = 0;
};

} // namespace report
