#pragma once
// The printable list of the text modules of one collection, filtered by area and rating.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QComboBox;
namespace report {
class Preview;
class DataSetSource;
struct Document;
} // namespace report
namespace widgets {
class PanelStatusBar;
}

class TfrmTBPreviewFR : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBPreviewFR(QWidget *parent = nullptr);
    ~TfrmTBPreviewFR() override;
    // Always false.
    bool execute();
    void refresh();
    // The answer to a variable of the template; empty for names the window does not know.
    std::optional<QString> value(const QString &name) const;
    // Exports the prepared list under the name the save dialog confirms, proposed as
    // "Textbausteine.pdf"; closes the window when written.
    bool pdf();

    QString FFormular;
    std::unique_ptr<report::Document> FTemplate;
    report::Preview *frxPreview = nullptr;
    QComboBox *cbSammlung = nullptr, *cbBereich = nullptr, *cbTBWertung = nullptr;
    QAction *acSeiteLoeschen = nullptr;
    widgets::PanelStatusBar *sbStatus = nullptr;

private:
    void fillChoices();
    void updateStatus();
    std::unique_ptr<report::DataSetSource> m_source;
    int m_rows = 0;
};
