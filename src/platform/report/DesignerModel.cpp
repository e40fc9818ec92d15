/*
 * Holds the report document being designed together with the designer's view state (current page,
 * current band, selection, clipboard) and changes it only through methods that push an undo
 * snapshot, edit the document, then call committed() to mark it modified and emit documentChanged.
 * Bands are addressed by BandPath (a page plus a chain of indices into nested children) and items
 * by ItemRef (a band plus an index), so inserting or erasing shifts references held elsewhere.
 * Undo and redo are stacks of whole-document snapshots, the undo stack capped at 200, and
 * consecutive changes with the same merge key share one step. A free function at the end checks
 * the bracketed names a document uses against a vocabulary.
 */
#include "platform/report/DesignerModel.h"

#include "platform/report/Picture.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace report {

namespace {
// How many steps back the designer remembers.
constexpr std::size_t kUndoLimit = 200;
// The tallest band a template file may hold.
constexpr double kMaxBandHeightMm = 1000;

// Where a band of a kind stands on the page, top to bottom.
int kindRank(BandKind kind)
{
    // Overlay ranks first and PageFooter last; insertBand uses the rank to choose where a new
    // top-level band goes. A value outside the switch falls back to 5, the MasterData rank.
    switch (kind) {
    case BandKind::Overlay: return 0;
    case BandKind::ReportTitle: return 1;
    case BandKind::PageHeader: return 2;
    case BandKind::ColumnHeader: return 3;
    case BandKind::GroupHeader: return 4;
    case BandKind::MasterData: return 5;
    case BandKind::Child: return 6;
    case BandKind::GroupFooter: return 7;
    case BandKind::ColumnFooter: return 8;
    case BandKind::ReportSummary: return 9;
    case BandKind::PageFooter: return 10;
    }
    return 5;
}

void collectBands(const std::vector<Band> &bands, int page, std::vector<int> &prefix,
                  std::vector<BandPath> &out)
{
    // Depth-first pre-order: each band comes before its children, and prefix holds the index chain
    // from the page's top level down to the current band. Example: bands A (with child A0) and B
    // give paths {0}, {0,0}, {1}.
    for (int i = 0; i < int(bands.size()); ++i) {
        prefix.push_back(i);
        out.push_back(BandPath{page, prefix});
        collectBands(bands[std::size_t(i)].children, page, prefix, out);
        prefix.pop_back();
    }
}
// Identifies an item's place for merging consecutive changes into one undo step.
QString refKey(const ItemRef &ref)
{
    // Example: page 1, path {2,0}, index 3 gives "1/2/0:3", so items in different bands or places
    // never share a key.
    QString key = QString::number(ref.band.page);
    for (int i : ref.band.path)
        key += QLatin1Char('/') + QString::number(i);
    return key + QLatin1Char(':') + QString::number(ref.index);
}
} // namespace

PageSetup PageSetup::of(const Page &page)
{
    PageSetup s;
    s.paper = page.paper;
    s.orientation = page.orientation;
    s.marginLeft = page.marginLeft;
    s.marginTop = page.marginTop;
    s.marginRight = page.marginRight;
    s.marginBottom = page.marginBottom;
    s.columns = page.columns;
    s.columnGap = page.columnGap;
    return s;
}

void PageSetup::applyTo(Page &page) const
{
    page.paper = paper;
    page.orientation = orientation;
    page.marginLeft = marginLeft;
    page.marginTop = marginTop;
    page.marginRight = marginRight;
    page.marginBottom = marginBottom;
    // Only one or two columns are kept; a negative gap becomes 0.
    page.columns = std::clamp(columns, 1, 2);
    page.columnGap = std::max(0.0, columnGap);
}

BandSettings BandSettings::of(const Band &band)
{
    BandSettings s;
    s.kind = band.kind;
    s.name = band.name;
    s.height = band.height;
    s.condition = band.condition;
    s.reprintOnNewPage = band.reprintOnNewPage;
    s.keepWithData = band.keepWithData;
    s.startNewPage = band.startNewPage;
    s.printIf = band.printIf;
    s.stretch = band.stretch;
    s.printOnFirstPage = band.printOnFirstPage;
    s.printOnLastPage = band.printOnLastPage;
    return s;
}

void BandSettings::applyTo(Band &band) const
{
    band.kind = kind;
    band.name = name;
    // Heights are held to 0..1000 mm, the tallest band a template file may hold.
    band.height = std::clamp(height, 0.0, kMaxBandHeightMm);
    band.condition = condition;
    band.reprintOnNewPage = reprintOnNewPage;
    band.keepWithData = keepWithData;
    band.startNewPage = startNewPage;
    band.printIf = printIf;
    band.stretch = stretch;
    band.printOnFirstPage = printOnFirstPage;
    band.printOnLastPage = printOnLastPage;
}

DesignerModel::DesignerModel(QObject *parent) : QObject(parent)
{
    m_doc = Document::createDefault();
}

// Resets all view and undo state for the new document; a document without pages gets one blank
// page so that page 0 is in range. Both signals are emitted last, once the state is consistent.
void DesignerModel::setDocument(const Document &doc, const QString &fileName)
{
    m_doc = doc;
    if (m_doc.pages.empty())
        m_doc.pages.emplace_back();
    m_fileName = fileName;
    m_page = 0;
    m_selection.clear();
    m_band = BandPath();
    // The current band becomes the first band in pre-order, or stays invalid when the page has
    // none.
    const auto bands = bandsInOrder(0);
    if (!bands.empty())
        m_band = bands.front();
    m_undo.clear();
    m_redo.clear();
    m_lastMergeKey.clear();
    m_pasteCount = 0;
    setModified(false);
    Q_EMIT documentChanged();
    Q_EMIT selectionChanged();
}

void DesignerModel::newDocument()
{
    // Document::createDefault() is the designer's new report: one A4 portrait page with 10 mm
    // margins; items it gets later start with Arial 10 pt.
    setDocument(Document::createDefault());
}

void DesignerModel::load(const QString &fileName)
{
    // If Document::load throws, setDocument is never reached and the model keeps its previous
    // document and undo history.
    setDocument(Document::load(fileName), fileName);
}

void DesignerModel::save(const QString &fileName)
{
    // A file above the reading limit (large pictures) could not be opened again.
    if (m_doc.toXml().size() > kMaxTemplateBytes)
        throw ReportError(tooLargeMessage(fileName));
    m_doc.save(fileName);
    m_fileName = fileName;
    // Undo stays possible after saving; undoing then makes the document differ from the file.
    for (auto &s : m_undo)
        s.modified = true;
    for (auto &s : m_redo)
        s.modified = true;
    setModified(false);
}

void DesignerModel::setCurrentPage(int page)
{
    // Out-of-range and unchanged pages are ignored.
    if (page < 0 || page >= int(m_doc.pages.size()) || page == m_page)
        return;
    m_page = page;
    // The selection is cleared because its items belong to the page being left; the current band
    // becomes the new page's first band.
    m_selection.clear();
    const auto bands = bandsInOrder(page);
    m_band = bands.empty() ? BandPath() : bands.front();
    Q_EMIT selectionChanged();
    Q_EMIT documentChanged();
}

std::vector<BandPath> DesignerModel::bandsInOrder(int page) const
{
    std::vector<BandPath> out;
    // An invalid page gives an empty list.
    if (page < 0 || page >= int(m_doc.pages.size()))
        return out;
    std::vector<int> prefix;
    collectBands(m_doc.pages[std::size_t(page)].bands, page, prefix, out);
    return out;
}

const Band *DesignerModel::band(const BandPath &path) const
{
    // bandRef only reads m_doc, so the cast lets the const and non-const lookups share one walk.
    return const_cast<DesignerModel *>(this)->bandRef(path);
}

Band *DesignerModel::bandRef(const BandPath &path)
{
    // Walks the index chain level by level and returns null for an invalid path, a page out of
    // range, or any index out of range at any depth. Example: page 0, path {1,0} gives the first
    // child of the page's second band.
    if (!path.isValid() || path.page >= int(m_doc.pages.size()))
        return nullptr;
    std::vector<Band> *level = &m_doc.pages[std::size_t(path.page)].bands;
    Band *b = nullptr;
    for (int idx : path.path) {
        if (idx < 0 || idx >= int(level->size()))
            return nullptr;
        b = &(*level)[std::size_t(idx)];
        level = &b->children;
    }
    return b;
}

const Item *DesignerModel::item(const ItemRef &ref) const
{
    return const_cast<DesignerModel *>(this)->itemRef(ref);
}

Item *DesignerModel::itemRef(const ItemRef &ref)
{
    Band *b = bandRef(ref.band);
    // An index past the band's item list, or a missing band, gives null.
    if (!b || ref.index < 0 || ref.index >= int(b->items.size()))
        return nullptr;
    return &b->items[std::size_t(ref.index)];
}

ItemRef DesignerModel::findItem(const QString &name) const
{
    // Pages in order and bands in pre-order: the first item with the name wins; no match gives an
    // empty ItemRef. bandsInOrder yields only existing paths, so band(bp) is not null here.
    for (int p = 0; p < int(m_doc.pages.size()); ++p)
        for (const BandPath &bp : bandsInOrder(p)) {
            const Band *b = band(bp);
            for (int i = 0; i < int(b->items.size()); ++i)
                if (b->items[std::size_t(i)].name == name)
                    return ItemRef{bp, i};
        }
    return ItemRef();
}

BandPath DesignerModel::findBand(const QString &name) const
{
    // Same search order as findItem, over band names.
    for (int p = 0; p < int(m_doc.pages.size()); ++p)
        for (const BandPath &bp : bandsInOrder(p))
            if (band(bp)->name == name)
                return bp;
    return BandPath();
}

void DesignerModel::setSelection(const QList<ItemRef> &items)
{
    // Drops refs to missing items and duplicates, keeping the first occurrence and its order. An
    // unchanged result emits nothing.
    QList<ItemRef> valid;
    for (const ItemRef &r : items)
        if (item(r) && !valid.contains(r))
            valid << r;
    if (valid == m_selection)
        return;
    m_selection = valid;
    // The current band follows the last selected item; an empty selection leaves the current band
    // as it was.
    if (!m_selection.isEmpty())
        m_band = m_selection.last().band;
    Q_EMIT selectionChanged();
}

void DesignerModel::select(const ItemRef &ref, bool add)
{
    // With add, ref is toggled: removed if already selected, appended otherwise. Without add it
    // becomes the only selection; an invalid ref is dropped by setSelection, which then clears the
    // selection.
    QList<ItemRef> sel = add ? m_selection : QList<ItemRef>();
    if (add && sel.contains(ref))
        sel.removeAll(ref);
    else
        sel << ref;
    setSelection(sel);
}

void DesignerModel::clearSelection()
{
    setSelection({});
}

void DesignerModel::setCurrentBand(const BandPath &b)
{
    // A missing or unchanged band is ignored. The change is reported through selectionChanged, as
    // the current band is part of the selection state.
    if (!band(b) || b == m_band)
        return;
    m_band = b;
    Q_EMIT selectionChanged();
}

DesignerModel::Snapshot DesignerModel::snapshot() const
{
    // Copies the whole document, so every undo step holds a full copy rather than a difference.
    return Snapshot{m_doc, m_selection, m_band, m_page, m_modified};
}

void DesignerModel::restore(Snapshot s)
{
    m_doc = std::move(s.doc);
    m_selection = s.selection;
    m_band = s.band;
    m_page = s.page;
    // Clearing the merge key makes the next change open a new undo step instead of merging into a
    // snapshot taken before the restored state.
    m_lastMergeKey.clear();
    // Selection entries or a current band that do not resolve in the restored document are dropped
    // before the signals go out.
    dropInvalidSelection();
    setModified(s.modified);
    Q_EMIT documentChanged();
    Q_EMIT selectionChanged();
}

void DesignerModel::pushUndo(const QString &mergeKey)
{
    // A new change ends what could be redone.
    m_redo.clear();
    // Called before the change, so the pushed snapshot is the state to return to. A non-empty key
    // equal to the previous call's key adds nothing: repeated edits of one property of one item
    // become one step. Any call with another or an empty key ends the run.
    const bool merge = !mergeKey.isEmpty() && !m_undo.empty() && m_lastMergeKey == mergeKey;
    m_lastMergeKey = mergeKey;
    if (merge)
        return; // the earlier snapshot already holds the state before this run of changes
    m_undo.push_back(snapshot());
    // Beyond 200 entries the oldest step is discarded.
    if (m_undo.size() > kUndoLimit)
        m_undo.erase(m_undo.begin());
}

void DesignerModel::committed()
{
    // Every edit ends here; selectionChanged is left to the callers that change the selection.
    setModified(true);
    Q_EMIT documentChanged();
}

void DesignerModel::setModified(bool on)
{
    // Emits only when the flag actually changes.
    if (m_modified == on)
        return;
    m_modified = on;
    Q_EMIT modifiedChanged(on);
}

void DesignerModel::dropInvalidSelection()
{
    // Removes selection entries that no longer resolve and, when the current band is gone, falls
    // back to the page's first band or an invalid path. Emits nothing; callers do.
    QList<ItemRef> valid;
    for (const ItemRef &r : std::as_const(m_selection))
        if (item(r))
            valid << r;
    m_selection = valid;
    if (!band(m_band)) {
        const auto bands = bandsInOrder(m_page);
        m_band = bands.empty() ? BandPath() : bands.front();
    }
}

bool DesignerModel::moveSelection(double dx, double dy)
{
    // A zero move or an empty selection records no undo step and returns false. pushUndo gets no
    // key, so each call is its own undo step.
    if (m_selection.isEmpty() || (dx == 0 && dy == 0))
        return false;
    pushUndo();
    for (const ItemRef &r : std::as_const(m_selection))
        if (Item *it = itemRef(r)) {
            it->x += dx;
            it->y += dy;
        }
    committed();
    return true;
}

bool DesignerModel::setItemGeometry(const ItemRef &ref, const QRectF &mm)
{
    Item *it = itemRef(ref);
    if (!it)
        return false;
    // A line runs from its position by width and height, either way; every other item keeps at
    // least 1 mm each way.
    const bool line = it->kind == ItemKind::Line;
    // Example: a text item dragged to 0.4 mm wide becomes 1 mm wide; a line may be set to width 0
    // or a negative height.
    const QRectF r(mm.x(), mm.y(), line ? mm.width() : std::max(1.0, mm.width()),
                   line ? mm.height() : std::max(1.0, mm.height()));
    // Returns false without an undo step when the geometry, after the minimum is applied, equals
    // the current one.
    if (QRectF(it->x, it->y, it->width, it->height) == r)
        return false;
    pushUndo();
    it->x = r.x();
    it->y = r.y();
    it->width = r.width();
    it->height = r.height();
    committed();
    return true;
}

namespace {
// An item after a property change: never another kind, and only a line may have no width or
// height (or run backwards).
Item changedItem(const Item &it, const std::function<void(Item &)> &change)
{
    // The change runs on a copy, and a changed kind is reset afterwards. Width and height are
    // raised to 1 mm only when the change touched them: setting width 0 gives 1, while an existing
    // smaller value left alone stays.
    Item changed = it;
    change(changed);
    changed.kind = it.kind;
    if (changed.kind != ItemKind::Line) {
        if (changed.width != it.width)
            changed.width = std::max(1.0, changed.width);
        if (changed.height != it.height)
            changed.height = std::max(1.0, changed.height);
    }
    return changed;
}
} // namespace

bool DesignerModel::changeItem(const ItemRef &ref, const std::function<void(Item &)> &change,
                               const QString &mergeKey)
{
    Item *it = itemRef(ref);
    if (!it)
        return false;
    const Item changed = changedItem(*it, change);
    // Example: mergeKey "text" on the item at page 0, path {1}, index 2 becomes "text@0/1:2";
    // repeated text edits of that item merge into one step, the same key on another item starts a
    // new one. An empty key never merges. No equality check is made, so an unchanged result still
    // records a step.
    pushUndo(mergeKey.isEmpty() ? QString() : mergeKey + QLatin1Char('@') + refKey(ref));
    *it = changed;
    committed();
    return true;
}

bool DesignerModel::changeItems(const QList<ItemRef> &items,
                                const std::function<void(Item &)> &change)
{
    // Only distinct refs that resolve are changed, all in one undo step that is never merged; when
    // none resolves, nothing is recorded and false is returned.
    QList<ItemRef> valid;
    for (const ItemRef &r : items)
        if (itemRef(r) && !valid.contains(r))
            valid << r;
    if (valid.isEmpty())
        return false;
    pushUndo();
    for (const ItemRef &r : std::as_const(valid)) {
        Item *it = itemRef(r);
        *it = changedItem(*it, change);
    }
    committed();
    return true;
}

bool DesignerModel::alignSelection(Alignment how)
{
    // The first selected item is the reference and stays put; each other item is moved or resized
    // against its normalized box. Example: reference box left at 10 mm, another box left at 14 mm:
    // Left moves that item by −4 mm.
    if (m_selection.size() < 2)
        return false;
    // Lines may run backwards: compare the boxes they cover.
    auto box = [](const Item &it) { return QRectF(it.x, it.y, it.width, it.height).normalized(); };
    const QRectF ref = box(*itemRef(m_selection.front()));
    std::vector<std::pair<Item *, Item>> changes;
    for (int i = 1; i < m_selection.size(); ++i) {
        Item *it = itemRef(m_selection[i]);
        const QRectF r = box(*it);
        Item moved = *it;
        switch (how) {
        case Alignment::Left: moved.x += ref.left() - r.left(); break;
        case Alignment::Right: moved.x += ref.right() - r.right(); break;
        case Alignment::Top: moved.y += ref.top() - r.top(); break;
        case Alignment::Bottom: moved.y += ref.bottom() - r.bottom(); break;
        case Alignment::HCenter: moved.x += ref.center().x() - r.center().x(); break;
        case Alignment::VCenter: moved.y += ref.center().y() - r.center().y(); break;
        case Alignment::SameWidth:
            // A line keeps its direction.
            moved.width = it->width < 0 ? -ref.width() : ref.width();
            break;
        case Alignment::SameHeight:
            moved.height = it->height < 0 ? -ref.height() : ref.height();
            break;
        }
        // Non-line items keep at least 1 mm each way, as in setItemGeometry.
        if (moved.kind != ItemKind::Line) {
            moved.width = std::max(1.0, moved.width);
            moved.height = std::max(1.0, moved.height);
        }
        // Items already matching the reference are left out, so fully aligned selections record no
        // undo step.
        if (moved.x != it->x || moved.y != it->y || moved.width != it->width
            || moved.height != it->height)
            changes.emplace_back(it, moved);
    }
    if (changes.empty())
        return false;
    // Changes are computed first and written after the snapshot, so the snapshot holds every item
    // in its old place.
    pushUndo();
    for (auto &[it, moved] : changes)
        *it = moved;
    committed();
    return true;
}

ItemRef DesignerModel::moveItemToBand(const ItemRef &ref, const BandPath &target, QPointF pos)
{
    Item *it = itemRef(ref);
    Band *to = bandRef(target);
    if (!it || !to)
        return ItemRef();
    // Within one band this is only a geometry change, with its own undo step and the 1 mm minimum.
    if (ref.band == target) {
        setItemGeometry(ref, QRectF(pos, QSizeF(it->width, it->height)));
        return ref;
    }
    pushUndo();
    Item moved = *it;
    moved.x = pos.x();
    moved.y = pos.y();
    Band *from = bandRef(ref.band);
    // The item is erased from its band and appended to the target, so it takes the last index
    // there.
    from->items.erase(from->items.begin() + ref.index);
    to = bandRef(target); // still valid: only the item vector of another band changed
    to->items.push_back(moved);
    const ItemRef result{target, int(to->items.size()) - 1};
    // The selection is replaced by the moved item alone, since the erase shifted the indices of
    // later items in the source band.
    m_selection = {result};
    m_band = target;
    committed();
    Q_EMIT selectionChanged();
    return result;
}

bool DesignerModel::deleteSelection()
{
    if (m_selection.isEmpty())
        return false;
    pushUndo();
    // Remove from the back of each band so the remaining indices stay right.
    QList<ItemRef> sel = m_selection;
    // Sorted by page, then band path lexicographically, then index descending. Example: indices 1
    // and 3 in one band are erased as 3, then 1; erasing 1 first would move the item at 3 to index
    // 2, and the second erase would hit another item.
    std::sort(sel.begin(), sel.end(), [](const ItemRef &a, const ItemRef &b) {
        if (a.band.page != b.band.page)
            return a.band.page < b.band.page;
        if (a.band.path != b.band.path)
            return a.band.path < b.band.path;
        return a.index > b.index;
    });
    for (const ItemRef &r : sel)
        if (Band *b = bandRef(r.band); b && r.index < int(b->items.size()))
            b->items.erase(b->items.begin() + r.index);
    m_selection.clear();
    committed();
    Q_EMIT selectionChanged();
    return true;
}

bool DesignerModel::copySelection()
{
    if (m_selection.isEmpty())
        return false;
    // The items are copied by value into the model's own clipboard.
    m_clipboard.clear();
    for (const ItemRef &r : std::as_const(m_selection))
        if (const Item *it = item(r))
            m_clipboard.push_back(*it);
    // Resetting the count makes the next paste offset 2 mm again.
    m_pasteCount = 0;
    return true;
}

QList<ItemRef> DesignerModel::paste(const BandPath &bandPath)
{
    // An invalid bandPath targets the current band; an empty clipboard or missing band records
    // nothing.
    const BandPath target = bandPath.isValid() ? bandPath : m_band;
    Band *b = bandRef(target);
    if (!b || m_clipboard.empty())
        return {};
    pushUndo();
    ++m_pasteCount;
    // Each paste of the same clipboard lands 2 mm further right and down than the previous one:
    // first +2 mm, second +4 mm, so repeated pastes do not cover each other.
    const double offset = 2.0 * m_pasteCount;
    QList<ItemRef> pasted;
    for (Item it : m_clipboard) {
        // Every pasted item gets a new unique name from its kind's prefix, so names never repeat
        // after a paste.
        it.name = m_doc.uniqueName(namePrefix(it.kind));
        it.x += offset;
        it.y += offset;
        b = bandRef(target);
        b->items.push_back(it);
        pasted << ItemRef{target, int(b->items.size()) - 1};
    }
    m_selection = pasted;
    m_band = target;
    committed();
    Q_EMIT selectionChanged();
    return pasted;
}

QSizeF DesignerModel::defaultSize(ItemKind kind)
{
    // Sizes in mm; a line starts horizontal, 40 mm long with height 0.
    switch (kind) {
    case ItemKind::Text: return QSizeF(40, 5);
    case ItemKind::Line: return QSizeF(40, 0);
    case ItemKind::Rectangle: return QSizeF(30, 15);
    case ItemKind::Picture: return QSizeF(30, 30);
    case ItemKind::CheckBox: return QSizeF(5, 5);
    case ItemKind::Barcode: return QSizeF(50, 15);
    }
    return QSizeF(20, 5);
}

QString DesignerModel::namePrefix(ItemKind kind)
{
    // Prefixes handed to Document::uniqueName when items are inserted or pasted.
    switch (kind) {
    case ItemKind::Text: return QStringLiteral("Memo");
    case ItemKind::Line: return QStringLiteral("Line");
    case ItemKind::Rectangle: return QStringLiteral("Shape");
    case ItemKind::Picture: return QStringLiteral("Picture");
    case ItemKind::CheckBox: return QStringLiteral("CheckBox");
    case ItemKind::Barcode: return QStringLiteral("BarCode");
    }
    return QStringLiteral("Item");
}

QString DesignerModel::namePrefix(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("ReportTitle");
    case BandKind::PageHeader: return QStringLiteral("PageHeader");
    case BandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case BandKind::GroupHeader: return QStringLiteral("GroupHeader");
    case BandKind::MasterData: return QStringLiteral("MasterData");
    case BandKind::Child: return QStringLiteral("Child");
    case BandKind::GroupFooter: return QStringLiteral("GroupFooter");
    case BandKind::ColumnFooter: return QStringLiteral("ColumnFooter");
    case BandKind::ReportSummary: return QStringLiteral("ReportSummary");
    case BandKind::PageFooter: return QStringLiteral("PageFooter");
    case BandKind::Overlay: return QStringLiteral("Overlay");
    }
    return QStringLiteral("Band");
}

ItemRef DesignerModel::insertItem(ItemKind kind, const BandPath &bandPath, QPointF pos,
                                  const QString &text)
{
    // An invalid bandPath uses the current band; when that band is missing nothing is inserted and
    // an empty ItemRef is returned.
    const BandPath target = bandPath.isValid() ? bandPath : m_band;
    Band *b = bandRef(target);
    if (!b)
        return ItemRef();
    pushUndo();
    Item it;
    it.kind = kind;
    it.name = m_doc.uniqueName(namePrefix(kind));
    const QSizeF size = defaultSize(kind);
    it.x = pos.x();
    it.y = pos.y();
    it.width = size.width();
    it.height = size.height();
    // Text items take the given text, barcodes fall back to a sample value when it is empty, and
    // check boxes get every frame side switched on.
    switch (kind) {
    case ItemKind::Text: it.text = text; break;
    case ItemKind::Barcode: it.text = text.isEmpty() ? QStringLiteral("12345678") : text; break;
    case ItemKind::CheckBox: it.frame.setAll(true); break;
    default: break;
    }
    b = bandRef(target);
    b->items.push_back(it);
    const ItemRef ref{target, int(b->items.size()) - 1};
    // The new item becomes the only selection and its band the current band.
    m_selection = {ref};
    m_band = target;
    committed();
    Q_EMIT selectionChanged();
    return ref;
}

ItemRef DesignerModel::insertPicture(const BandPath &bandPath, QPointF pos,
                                     const QByteArray &imageData)
{
    // insertItem has already pushed the undo step and emitted its signals; the picture and height
    // are written directly afterwards, so one undo removes the whole insertion, and the later
    // documentChanged reports the picture.
    const ItemRef ref = insertItem(ItemKind::Picture, bandPath, pos);
    if (Item *it = itemRef(ref)) {
        it->picture = imageData; // part of the same undo step as the insertion
        // The usual width, and the height that keeps the picture's proportions.
        const QSize px = PictureReader(imageData).size();
        if (px.width() > 0 && px.height() > 0)
            it->height = std::clamp(it->width * px.height() / px.width(), 1.0, 1000.0);
    }
    Q_EMIT documentChanged();
    return ref;
}

BandPath DesignerModel::insertBand(const BandSettings &settings, const BandPath &parentPath)
{
    if (m_page < 0 || m_page >= int(m_doc.pages.size()))
        return BandPath();
    Band nb;
    settings.applyTo(nb);
    // The given name is kept only when it is non-empty and no object uses it; otherwise a unique
    // one is made from the kind's prefix.
    if (nb.name.isEmpty() || m_doc.hasObject(nb.name))
        nb.name = m_doc.uniqueName(namePrefix(settings.kind));
    BandPath result;
    if (settings.kind == BandKind::Child) {
        // A child band is appended to its parent's children; the parent is the given path or, when
        // invalid, the current band.
        const BandPath parent = parentPath.isValid() ? parentPath : m_band;
        // A deeper child would make a file that no longer opens.
        if (!bandRef(parent) || int(parent.path.size()) > kMaxChildBandDepth)
            return BandPath();
        pushUndo();
        Band *p = bandRef(parent);
        p->children.push_back(nb);
        result = parent;
        result.path.push_back(int(p->children.size()) - 1);
    } else {
        pushUndo();
        auto &bands = m_doc.pages[std::size_t(m_page)].bands;
        // After the last band that stands above or level with the new one.
        int at = 0;
        // Example: top-level bands ranked 1, 2, 5, 10 and a new GroupHeader (rank 4) give at = 2,
        // between PageHeader and MasterData; a new MasterData goes after the existing one.
        for (int i = 0; i < int(bands.size()); ++i)
            if (kindRank(bands[std::size_t(i)].kind) <= kindRank(nb.kind))
                at = i + 1;
        bands.insert(bands.begin() + at, nb);
        result = BandPath{m_page, {at}};
        // Items of later bands moved one place down.
        for (ItemRef &r : m_selection)
            if (r.band.page == m_page && r.band.path.front() >= at)
                ++r.band.path.front();
    }
    m_band = result;
    committed();
    Q_EMIT selectionChanged();
    return result;
}

bool DesignerModel::changeBand(const BandPath &path, const BandSettings &settings)
{
    Band *b = bandRef(path);
    if (!b)
        return false;
    BandSettings s = settings;
    // An empty name, or one another object already uses, keeps the band's old name. No equality
    // check is made, so unchanged settings still record an undo step.
    if (s.name.isEmpty() || (s.name != b->name && m_doc.hasObject(s.name)))
        s.name = b->name;
    // A child band stays where it is; a top-level band cannot become a child.
    if ((b->kind == BandKind::Child) != (s.kind == BandKind::Child))
        s.kind = b->kind;
    pushUndo();
    b = bandRef(path);
    s.applyTo(*b);
    committed();
    return true;
}

bool DesignerModel::setBandHeight(const BandPath &path, double heightMm)
{
    Band *b = bandRef(path);
    if (!b)
        return false;
    // The height is clamped to 0..1000 mm first; a result equal to the current height records
    // nothing.
    const double h = std::clamp(heightMm, 0.0, kMaxBandHeightMm);
    if (h == b->height)
        return false;
    pushUndo();
    bandRef(path)->height = h;
    committed();
    return true;
}

bool DesignerModel::deleteBand(const BandPath &path)
{
    if (!bandRef(path))
        return false;
    pushUndo();
    // Walks to the vector holding the band: the page's list for a top-level band, otherwise its
    // parent's children. Example: path {2,0,1} walks to bands[2].children[0].children and erases
    // index 1 with all its children and items.
    std::vector<Band> *level = &m_doc.pages[std::size_t(path.page)].bands;
    for (std::size_t i = 0; i + 1 < path.path.size(); ++i)
        level = &(*level)[std::size_t(path.path[i])].children;
    level->erase(level->begin() + path.path.back());
    // The whole selection is cleared rather than adjusted, since the erase shifts the indices of
    // later bands; the current band then falls back to the page's first band.
    m_selection.clear();
    m_band = BandPath();
    dropInvalidSelection();
    committed();
    Q_EMIT selectionChanged();
    return true;
}

bool DesignerModel::setPageSetup(const PageSetup &setup)
{
    if (m_page < 0 || m_page >= int(m_doc.pages.size()))
        return false;
    Page &page = m_doc.pages[std::size_t(m_page)];
    // An unchanged setup records no undo step.
    if (PageSetup::of(page) == setup)
        return false;
    pushUndo();
    setup.applyTo(m_doc.pages[std::size_t(m_page)]);
    committed();
    return true;
}

int DesignerModel::addPage()
{
    Page page;
    // The new page copies the current page's paper, orientation, margins and columns, but no
    // bands.
    if (m_page >= 0 && m_page < int(m_doc.pages.size()))
        PageSetup::of(m_doc.pages[std::size_t(m_page)]).applyTo(page);
    pushUndo();
    // Inserted right after the current page, which it then becomes. Example: pages 0..2 with page
    // 1 current: it goes in at 2, and the old page 2 moves to 3.
    const int at = std::clamp(m_page + 1, 0, int(m_doc.pages.size()));
    m_doc.pages.insert(m_doc.pages.begin() + at, page);
    m_page = at;
    m_selection.clear();
    m_band = BandPath();
    committed();
    Q_EMIT selectionChanged();
    return at;
}

bool DesignerModel::deleteCurrentPage()
{
    // The only page cannot be deleted.
    if (m_doc.pages.size() < 2 || m_page < 0 || m_page >= int(m_doc.pages.size()))
        return false;
    pushUndo();
    m_doc.pages.erase(m_doc.pages.begin() + m_page);
    // The following page takes the index; deleting the last page moves to the new last one.
    // Example: 3 pages, current 2: after the erase m_page = min(2, 1) = 1.
    m_page = std::min(m_page, int(m_doc.pages.size()) - 1);
    m_selection.clear();
    m_band = BandPath();
    dropInvalidSelection();
    committed();
    Q_EMIT selectionChanged();
    return true;
}

bool DesignerModel::step(std::vector<Snapshot> &from, std::vector<Snapshot> &to)
{
    if (from.empty())
        return false;
    // Shared by undo and redo: the current state goes onto the opposite stack before the popped
    // snapshot is restored, so undo followed by redo returns to the same state.
    to.push_back(snapshot());
    Snapshot s = std::move(from.back());
    from.pop_back();
    restore(std::move(s));
    return true;
}

bool DesignerModel::undo()
{
    return step(m_undo, m_redo);
}

bool DesignerModel::redo()
{
    return step(m_redo, m_undo);
}

} // namespace report

namespace report {

namespace {
// The "[name]" parts of a text, read as the engine reads them ("[[" is a plain bracket).
void collectNames(const QString &text, QStringList &out)
{
    // Example: "Name: [Teilnehmer.Name], [[x]" yields only "Teilnehmer.Name", since "[[" is
    // skipped as a plain bracket. Text after an unclosed "[" is ignored, and each name is trimmed.
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('['))
            continue;
        if (i + 1 < n && text[i + 1] == QLatin1Char('[')) {
            ++i;
            continue;
        }
        const int close = int(text.indexOf(QLatin1Char(']'), i + 1));
        if (close < 0)
            return;
        out << text.mid(i + 1, close - i - 1).trimmed();
        i = close;
    }
}

void collectBandNames(const std::vector<Band> &bands, QStringList &out)
{
    // Names come from band conditions and print-if expressions, from the text of text and barcode
    // items, and from every item's print-if, recursing into child bands.
    for (const Band &b : bands) {
        collectNames(b.condition, out);
        collectNames(b.printIf, out);
        for (const Item &it : b.items) {
            if (it.kind == ItemKind::Text || it.kind == ItemKind::Barcode)
                collectNames(it.text, out);
            collectNames(it.printIf, out);
        }
        collectBandNames(b.children, out);
    }
}

// A member ending in "_" and digits: the part before the digits, else empty.
QString slotStem(const QString &member)
{
    // Example: "telefon_2" gives "telefon_", keeping the underscore; "telefon", "telefon2" and "2"
    // give an empty string.
    int i = int(member.size());
    while (i > 0 && member[i - 1].isDigit())
        --i;
    if (i == int(member.size()) || i == 0 || member[i - 1] != QLatin1Char('_'))
        return QString();
    return member.left(i);
}
} // namespace

// Returns each distinct bracketed name whose group is in the vocabulary but whose member is not,
// in the order of first use; names without a dot or with an unknown group are not reported.
// Members compare case-insensitively, only up to a second dot. A numbered member passes when the
// vocabulary has any member with its stem: with "Kurs.termin_1" known, "[Kurs.Termin_7]" is
// accepted.
QStringList unknownVariables(const Document &doc, const QStringList &vocabulary)
{
    // group -> known members (lower case) and slot stems
    QHash<QString, QSet<QString>> members;
    QHash<QString, QSet<QString>> stems;
    for (const QString &name : vocabulary) {
        const int dot = int(name.indexOf(QLatin1Char('.')));
        if (dot <= 0)
            continue;
        const QString group = name.left(dot);
        // Example: "Kurs.Ort.Name" gives group "Kurs" and member "ort".
        const QString member = name.mid(dot + 1).section(QLatin1Char('.'), 0, 0).toLower();
        members[group].insert(member);
        if (const QString stem = slotStem(member); !stem.isEmpty())
            stems[group].insert(stem);
    }
    QStringList used;
    for (const Page &p : doc.pages)
        collectBandNames(p.bands, used);
    QStringList unknown;
    for (const QString &name : std::as_const(used)) {
        // Groups compare as written: "teilnehmer.Name" is no participant name at all.
        const int dot = int(name.indexOf(QLatin1Char('.')));
        if (dot <= 0 || !members.contains(name.left(dot)))
            continue;
        const QString group = name.left(dot);
        const QString member = name.mid(dot + 1).section(QLatin1Char('.'), 0, 0).toLower();
        if (members[group].contains(member))
            continue;
        if (const QString stem = slotStem(member); !stem.isEmpty() && stems[group].contains(stem))
            continue;
        if (!unknown.contains(name))
            unknown << name;
    }
    return unknown;
}

} // namespace report
