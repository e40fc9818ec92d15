#pragma once
// An office-style status bar of fixed panels: each panel shows a text (and optionally a small
// image before it), can be drawn dark or light, and reports clicks.

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QStatusBar>

namespace widgets {

class StatusPanel : public QFrame {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setPixmap(const QPixmap &pm);
    QPixmap pixmap() const { return m_pixmap; }
    void setAlignment(Qt::Alignment a);
    // Dark appearance: an inverted panel that stands out (for example "Filter EIN").
    void setDark(bool dark);
    bool isDark() const { return m_dark; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    QPixmap m_pixmap;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_dark = false;
};

class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit PanelStatusBar(QWidget *parent = nullptr);

    // Adds a panel; width 0 lets the panel take the remaining width.
    StatusPanel *addPanel(int width, Qt::Alignment alignment);
    StatusPanel *panel(int index) const { return m_panels.value(index); }
    int panelCount() const { return int(m_panels.size()); }

Q_SIGNALS:
    void panelClicked(int index);

private:
    QList<StatusPanel *> m_panels;
};

} // namespace widgets
