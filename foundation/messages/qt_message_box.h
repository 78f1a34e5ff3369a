#pragma once

#include "foundation/messages/message_sink.h"

#include <QMessageBox>

// The interactive handler behind message_sink.h: a QMessageBox.
namespace vantix {

QMessageBox::Icon MessageBoxIcon(int flags);
QMessageBox::StandardButtons MessageBoxButtons(int flags);
// The result code (1, 2, 6, 7) of a pressed button.
int MessageBoxResult(QMessageBox::StandardButton button);

// Shows the request in a modal QMessageBox and returns the result code.
// Without a widget application it answers as ShowMessage does headless.
int ShowQtMessageBox(const MessageRequest &request);
// Makes ShowQtMessageBox the handler of every message (program start).
void InstallQtMessageBoxHandler();

} // namespace vantix
