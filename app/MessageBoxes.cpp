/*
 * Turns a request into a modal box and waits for the answer.
 */
#include "app/MessageBoxes.h"

namespace relaywatch {

QMessageBox::StandardButton execMessageBox(QWidget* parent, const MessageBoxRequest& request)
{
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    // Otherwise Qt could take text with tags for rich text.
    box.setTextFormat(Qt::PlainText);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace relaywatch
