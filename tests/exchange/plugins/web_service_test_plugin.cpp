// A web-service import plug-in for the exchange tests. Every call is
// appended, as "<command>|<text>", to the file named by VANTIX_TEST_WS_LOG.
// Command 0 writes one application, "webservice.txt" (a self-describing
// line), into the ImportDir it is sent; with VANTIX_TEST_WS_ERROR set it
// writes nothing and answers "error: " and that text. Command 2 answers 0
// (it formats the data itself) only when VANTIX_TEST_WS_FORMATS is "1".
#include "platform/plugin_abi.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

QString received(const VantixPluginText *data)
{
    return data->units ? QString::fromUtf16(data->units, data->length) : QString();
}

void record(int command, const QString &text)
{
    QFile log(env("VANTIX_TEST_WS_LOG"));
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append))
        return;
    log.write((QString::number(command) + QLatin1Char('|') + text + QLatin1Char('\n')).toUtf8());
}

void answer(VantixPluginText *data, const QString &text)
{
    auto *units = static_cast<VantixUtf16 *>(std::malloc(size_t(text.size() + 1) * sizeof(VantixUtf16)));
    std::memcpy(units, text.utf16(), size_t(text.size() + 1) * sizeof(VantixUtf16));
    data->units = units;
    data->length = int32_t(text.size());
}

QString item(const QString &name, const QString &text)
{
    for (const QString &part : text.split(QLatin1Char('\t')))
        if (part.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return part.section(QLatin1Char('='), 1);
    return {};
}

} // namespace

extern "C" {

VANTIX_PLUGIN_EXPORT void Dll_FreeW(VantixUtf16 *units)
{
    std::free(units);
}

VANTIX_PLUGIN_EXPORT int32_t Dll_ParamsW(int32_t command, VantixPluginText *data)
{
    const QString text = received(data);
    record(command, text);
    if (command == 0) {
        if (!env("VANTIX_TEST_WS_ERROR").isEmpty()) {
            answer(data, QStringLiteral("error: ") + env("VANTIX_TEST_WS_ERROR"));
            return 3;
        }
        QFile file(QDir(item(QStringLiteral("ImportDir"), text)).filePath(QStringLiteral("webservice.txt")));
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.write("ClientName=Webb Wilma\tField1=WEBB\r\n");
        return 0;
    }
    if (command == 1)
        return 0;
    if (command == 2)
        return env("VANTIX_TEST_WS_FORMATS") == QLatin1String("1") ? 0 : 1;
    return -1;
}

} // extern "C"
