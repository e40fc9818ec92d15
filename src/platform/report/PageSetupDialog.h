#pragma once
// The designer's page set-up dialog.

#include "platform/report/DesignerModel.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace report {

// Paper, orientation, margins and columns of the current page.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup &setup, QWidget *parent = nullptr);
    PageSetup setup() const;

    QComboBox *cbPaper = nullptr;
    QComboBox *cbOrientation = nullptr;
    QDoubleSpinBox *eLeft = nullptr;
    QDoubleSpinBox *eTop = nullptr;
    QDoubleSpinBox *eRight = nullptr;
    QDoubleSpinBox *eBottom = nullptr;
    QSpinBox *eColumns = nullptr;
    QDoubleSpinBox *eColumnGap = nullptr;
};

} // namespace report
