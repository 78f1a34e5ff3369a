/*
 * Keeps an INI file as its list of text lines, so an edit changes only the lines it touches. Load
 * decodes the bytes with FromAnsi, turns CR LF into LF and splits the text; save joins the lines
 * again through text() with CR LF and writes them with ToAnsi. Every lookup goes through
 * sectionLine, sectionEnd and keyLine, which scan the lines again on each call, so when names
 * repeat the first matching header and the first matching key win.
 */
#include "database/ini_text.h"

#include "foundation/ansi_codec.h"

#include <QFile>
#include <QSaveFile>

namespace vantix::database {

namespace {

// A header is any line whose trimmed text starts with '[' and ends with ']'; the name between them
// is trimmed too, so "[ Database ]" gives "Database".
bool isHeader(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

} // namespace

IniText IniText::Load(const QString &path)
{
    IniText ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ini;
    QString text = FromAnsi(file.readAll());
    // Done before splitting so that no line keeps a trailing CR; a lone CR is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ini.m_lines = text.split(QLatin1Char('\n'));
    // Drops trailing empty lines, including the one the split leaves after a final line ending;
    // text() adds that ending back.
    while (!ini.m_lines.isEmpty() && ini.m_lines.last().isEmpty())
        ini.m_lines.removeLast();
    return ini;
}

bool IniText::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ToAnsi(text()));
    return file.commit();
}

int IniText::sectionLine(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (isHeader(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniText::sectionEnd(int header) const
{
    int i = header + 1;
    // Stops at the next header, or at the line count when the section runs to the end of the file.
    while (i < m_lines.size() && !isHeader(m_lines[i]))
        ++i;
    return i;
}

int IniText::keyLine(const QString &section, const QString &key) const
{
    const int header = sectionLine(section);
    if (header < 0)
        return -1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString &line = m_lines[i];
        // eq > 0 skips lines without '=' and lines that begin with it; a line starting with ';' is
        // a comment even when it holds '='.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !line.startsWith(QLatin1Char(';')) &&
            line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniText::value(const QString &section, const QString &key) const
{
    const int i = keyLine(section, key);
    if (i < 0)
        return {};
    const QString &line = m_lines[i];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool IniText::hasKey(const QString &section, const QString &key) const
{
    return keyLine(section, key) >= 0;
}

bool IniText::hasSection(const QString &section) const
{
    return sectionLine(section) >= 0;
}

void IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    QString clean = value;
    // A line break in the value would split the line on save, so each one becomes a space.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + clean;
    const int existing = keyLine(section, key);
    if (existing >= 0) {
        m_lines[existing] = line;
        return;
    }
    int header = sectionLine(section);
    if (header < 0) {
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(line);
        return;
    }
    int end = sectionEnd(header);
    // The new key goes after the section's last non-blank line, so the blank lines that separate
    // sections stay between them.
    while (end > header + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

void IniText::removeKey(const QString &section, const QString &key)
{
    const int i = keyLine(section, key);
    if (i >= 0)
        m_lines.removeAt(i);
}

} // namespace vantix::database
