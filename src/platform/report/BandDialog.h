#pragma once
// The dialog that inserts a band into the designer's page or edits one.

#include "platform/report/DesignerModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace report {

// Inserting and editing a band.
class BandDialog : public QDialog {
    Q_OBJECT
public:
    // When editing, a band keeps its level: a child band's kind is fixed, and a top-level band
    // is not offered the child kind.
    BandDialog(const BandSettings &settings, bool editing, QWidget *parent = nullptr);
    BandSettings settings() const;

    QComboBox *cbKind = nullptr;
    QLineEdit *eName = nullptr;
    QDoubleSpinBox *eHeight = nullptr;
    QLineEdit *eCondition = nullptr;
    QCheckBox *cbReprint = nullptr;
    QCheckBox *cbKeepWithData = nullptr;
    QCheckBox *cbNewPage = nullptr;
    QLineEdit *ePrintIf = nullptr;
    QCheckBox *cbStretch = nullptr;
    QCheckBox *cbFirstPage = nullptr;
    QCheckBox *cbLastPage = nullptr;

private:
    void updateEnabled();
};

} // namespace report
