#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace relaywatch {

// One modal message box as the window asks for it.
struct MessageBoxRequest {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers a message box request. Tests install one that records the request and returns the
// answer they want, so no test ever waits on a dialog.
using MessageBoxHook = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

// Shows the box modally over parent and returns the button pressed (Escape gives the escape
// button Qt picks: No for Yes/No, Ok for Ok alone).
QMessageBox::StandardButton execMessageBox(QWidget* parent, const MessageBoxRequest& request);

} // namespace relaywatch
