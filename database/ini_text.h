#pragma once

#include <QString>
#include <QStringList>

// A small INI reader and writer for the files this folder keeps
// (settings.ini of a project, Schema.ini beside text sources). Files are
// Windows-1252, lines end in CR LF; sections and keys ignore case; lines
// it does not touch are kept as they were.
namespace vantix::database {

class IniText
{
public:
    static IniText Load(const QString &path); // a missing file gives an empty document
    bool save(const QString &path) const;

    QString value(const QString &section, const QString &key) const;
    bool hasKey(const QString &section, const QString &key) const;
    bool hasSection(const QString &section) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    QString text() const { return m_lines.join(QStringLiteral("\r\n")) + (m_lines.isEmpty() ? "" : "\r\n"); }

private:
    int sectionLine(const QString &section) const;
    int sectionEnd(int header) const;
    int keyLine(const QString &section, const QString &key) const;
    QStringList m_lines;
};

} // namespace vantix::database
