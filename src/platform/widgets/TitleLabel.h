#pragma once
// The bold heading line at the top of the small input dialogs (object name "lbTitle").

#include <QString>

class QLabel;
class QWidget;

namespace widgets {

QLabel *titleLabel(const QString &text, QWidget *parent);

} // namespace widgets
