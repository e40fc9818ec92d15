/*
 * Makes the heading label named "lbTitle" for a text and parent, in the label's own font made bold
 * at 16 pixels.
 */
#include "platform/widgets/TitleLabel.h"

#include <QFont>
#include <QLabel>

namespace widgets {

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(16);
    title->setFont(tf);
    return title;
}

} // namespace widgets
