/*
 * Wraps ShowMessage in the message-box family used across the program. Each variant fills in a
 * caption, a button set or formatted text, and ends in ShowMessageBoxCaption or directly in Show.
 * A process-wide flag, read on every call, adds MbSystemModal to ordinary boxes. The debug boxes
 * set that bit themselves, except DebugShowHex. Formatted variants run FormatChecked first, so a
 * bad format shows the format text itself.
 */
#include "foundation/messages/message_boxes.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/numbers/number_format.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace vantix {

namespace {

bool &SystemModalFlag()
{
    // A function-local static exists before any caller reads it, and it starts off.
    static bool on = false;
    return on;
}

int Show(const QString &title, const QString &text, int flags)
{
    return ShowMessage(MessageRequest{title, text, flags});
}

} // namespace

bool SystemModalMessages()
{
    return SystemModalFlag();
}

void SetSystemModalMessages(bool on)
{
    SystemModalFlag() = on;
}

QString ApplicationTitle()
{
    // Only a GUI application has a display name; a core-only application falls back to its plain
    // name.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::applicationDisplayName();
    return QCoreApplication::applicationName();
}

int ShowMessageBoxCaption(const QString &text, const QString &caption, int flags, int buttons)
{
    // Icon and buttons are ORed into one style; e.g. MbIconWarning (48) with MbYesNo (4) gives 52.
    int style = flags | buttons;
    if (SystemModalMessages())
        style |= MbSystemModal;
    // An empty caption takes the application title.
    return Show(caption.isEmpty() ? ApplicationTitle() : caption, text, style);
}

int ShowMessageBox(const QString &text, int iconFlags, int buttons)
{
    return ShowMessageBoxCaption(text, QString(), iconFlags, buttons);
}

int ShowMessageBoxFlags(const QString &text, int flags)
{
    return ShowMessageBoxCaption(text, QString(), flags, MbOk);
}

int ShowInfo(const QString &text)
{
    return ShowMessageBoxCaption(text, QString(), MbIconInformation, MbOk);
}

int ShowMessageBoxFmt(const QString &format, const QVariantList &args, int iconFlags, int buttons)
{
    return ShowMessageBox(FormatChecked(format, args), iconFlags, buttons);
}

int ShowMessageBoxFlagsFmt(const QString &format, const QVariantList &args, int flags)
{
    return ShowMessageBoxFlags(FormatChecked(format, args), flags);
}

int ShowInfoFmt(const QString &format, const QVariantList &args)
{
    return ShowInfo(FormatChecked(format, args));
}

void DebugShowString(const QString &text)
{
    Show(QStringLiteral("String"), text, MbIconInformation | MbSystemModal);
}

void DebugShowInt(qint64 number)
{
    Show(QStringLiteral("Integer"), QString::number(number), MbIconInformation | MbSystemModal);
}

void DebugShowBool(bool flag)
{
    Show(QStringLiteral("Boolean"), flag ? QStringLiteral("True") : QStringLiteral("False"),
         MbIconInformation | MbSystemModal);
}

void DebugShowFormat(const QString &format, const QVariantList &args)
{
    DebugShowString(FormatChecked(format, args));
}

QString HexDumpText(const QString &text)
{
    QString shown = text;
    // NUL characters are swapped before the codes and the shown text are built, so both parts list
    // the replacement instead of zero.
    shown.replace(QChar(0), QChar(253));
    QString body;
    for (const QChar ch : shown)
        body += QString::number(CharToAnsi(ch) >= 0 ? CharToAnsi(ch) : ch.unicode()) + ' ';
    // The codes come first, then a blank line, then the text itself.
    return body + QLatin1String("\r\n\r\n") + shown;
}

void DebugShowHex(const QString &text)
{
    // The title carries the length in UTF-16 units, not in bytes.
    Show(QStringLiteral("Hex (%1)").arg(text.size()), HexDumpText(text), MbIconInformation);
}

} // namespace vantix
