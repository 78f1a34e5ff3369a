#pragma once

#include "foundation/messages/message_sink.h"

#include <QString>
#include <QVariantList>

// The message-box family every user message goes through (shown by the
// handler behind message_sink.h), and the diagnostic boxes.
namespace vantix {

// Asks for a box that stays above every window and has no owner.
inline constexpr int MbSystemModal = 4096;

// Set once the main window exists; nothing sets it back.
bool SystemModalMessages();
void SetSystemModalMessages(bool on);

// The title boxes get when no caption is given.
QString ApplicationTitle();

int ShowMessageBoxCaption(const QString &text, const QString &caption, int flags, int buttons);
int ShowMessageBox(const QString &text, int iconFlags, int buttons);
int ShowMessageBoxFlags(const QString &text, int flags);
int ShowInfo(const QString &text);
int ShowMessageBoxFmt(const QString &format, const QVariantList &args, int iconFlags, int buttons);
int ShowMessageBoxFlagsFmt(const QString &format, const QVariantList &args, int flags);
int ShowInfoFmt(const QString &format, const QVariantList &args);

void DebugShowString(const QString &text);
void DebugShowInt(qint64 number);
void DebugShowBool(bool flag);
void DebugShowFormat(const QString &format, const QVariantList &args);
void DebugShowHex(const QString &text);
// The body DebugShowHex shows.
QString HexDumpText(const QString &text);

} // namespace vantix
