#pragma once
// The preview widget: prepared pages one below the other, zoom 100 % / page width / whole page,
// the current page framed (navy for a one-page report, red otherwise), deleting the current page,
// and clicks on the pages (check boxes toggle, texts are edited through a callback).

#include "platform/report/Engine.h"

#include <QAbstractScrollArea>

#include <functional>

namespace report {

// Asked to edit a text of the prepared pages; returns true and the new text in *text when the
// user confirmed. item is the clicked item as it is now.
using TextEditor = std::function<bool(const PreparedItem &item, QString *text)>;

enum class ClickAction { None, CheckBoxToggled, TextEdited, TextEditCancelled };

// What a click at mm on a page does, without any widget: a check box toggles (grouped by band
// and positive tag); a text is edited through editor when the click is made with exactly the Ctrl
// key held or while editMode is on. Returns what happened.
ClickAction handleClick(PreparedReport &report, int pageIndex, const QPointF &mm,
                        Qt::KeyboardModifiers modifiers, bool editMode, const TextEditor &editor);

class Preview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Factor, PageWidth, WholePage };

    explicit Preview(QWidget *parent = nullptr);

    void setReport(PreparedReport report);
    const PreparedReport &report() const { return m_report; }
    int pageCount() const { return m_report.pageCount(); }

    int currentPage() const { return m_current; } // 0-based, -1 without pages
    void setCurrentPage(int index);               // and scrolls to it

    // Zoom 100 % is setZoomFactor(1.0).
    void setZoomFactor(double factor);
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_mode; }
    double effectiveZoom() const; // the factor in use, also for the fitting modes

    // Removes the current page; false when there is none.
    bool deleteCurrentPage();

    // Text editing: while editMode is on, a plain click edits a text; Ctrl+click always does.
    void setEditMode(bool on) { m_editMode = on; }
    bool editMode() const { return m_editMode; }
    void setTextEditor(TextEditor editor) { m_editor = std::move(editor); }

    // Frame colour of the current page: navy for a one-page report, red otherwise.
    QColor currentFrameColor() const;

    // Geometry in viewport coordinates (for tests and the window's own handling).
    QRect pageRect(int index) const;
    int pageAt(const QPoint &viewportPos) const;
    QPointF toPageMm(int index, const QPoint &viewportPos) const;

Q_SIGNALS:
    void currentPageChanged(int index);
    void pageCountChanged(int count);
    void reportModified();
    // Any click on a page (after the preview handled it).
    void pageClicked(int page, const QPointF &mm, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;

private:
    PreparedReport m_report;
    int m_current = -1;
    ZoomMode m_mode = ZoomMode::PageWidth;
    double m_factor = 1.0;
    bool m_editMode = false;
    bool m_jumping = false; // setCurrentPage scrolls; the scroll must not pick another page
    TextEditor m_editor;
    std::vector<QRect> m_rects; // page rects in content coordinates
    QSize m_contentSize;

    double pxPerMm() const;
    void relayout();
    void updateCurrentFromScroll();
};

} // namespace report
