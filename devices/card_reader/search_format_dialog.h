#pragma once

#include <QDialog>
#include <QString>

class QSpinBox;

// SearchFormat: "start,count" of the characters of a reader message that
// count (start 1 = the first character, count 0 = to the end); start 1 with
// count 0 is stored as "".
namespace vantix::devices {

struct SearchFormatParts
{
    int start = 1;
    int count = 0;
};

// A part that is not a number reads as start 1 or count 0.
SearchFormatParts ParseSearchFormat(const QString &format);
QString SearchFormatText(const SearchFormatParts &parts);
// "Från tecken 3 och 5 antal tecken", or "Från tecken 3" without a count.
QString DescribeSearchFormat(const QString &format);

class TdlgSearchFormat : public QDialog
{
public:
    explicit TdlgSearchFormat(const QString &format, QWidget *parent = nullptr);

    QSpinBox *startBox() const { return m_start; }
    QSpinBox *countBox() const { return m_count; }
    QString format() const;

private:
    QSpinBox *m_start;
    QSpinBox *m_count;
};

// True on OK with format replaced; Cancel leaves it unchanged.
bool EditSearchFormat(QString &format);

} // namespace vantix::devices
