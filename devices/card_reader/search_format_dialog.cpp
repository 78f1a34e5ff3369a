/*
 * Reads and writes the SearchFormat text "start,count", describes it for display, and edits it in
 * a small modal dialog. The dialog loads its two spin boxes from ParseSearchFormat, and format()
 * turns them back into text through SearchFormatText, so the default start 1 with count 0
 * round-trips to "". EditSearchFormat runs the dialog and writes the result back only on OK.
 */
#include "devices/card_reader/search_format_dialog.h"

#include "devices/dialog_buttons.h"

#include "foundation/numbers/conversion.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantix::devices {

namespace {

// Both spin boxes take -100..100. A stored part outside that range is clamped by QSpinBox when the
// dialog loads it, so pressing OK saves the clamped value.
constexpr int kFormatLimit = 100;

QSpinBox *formatBox(const char *name, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(-kFormatLimit, kFormatLimit);
    box->setValue(value);
    return box;
}

} // namespace

SearchFormatParts ParseSearchFormat(const QString &format)
{
    SearchFormatParts parts;
    const qsizetype comma = format.indexOf(',');
    // Without a comma the whole text is the start and count stays 0: "3" gives start 3 and count
    // 0, while "3,5" gives 3 and 5.
    parts.start = ToInt32(comma < 0 ? format : format.left(comma)).valueOr(1);
    parts.count = comma < 0 ? 0 : ToInt32(format.mid(comma + 1)).valueOr(0);
    return parts;
}

QString SearchFormatText(const SearchFormatParts &parts)
{
    // The default pair is stored as "" rather than "1,0", so a format of "" and an untouched
    // dialog give the same text.
    if (parts.start == 1 && parts.count == 0)
        return {};
    return QStringLiteral("%1,%2").arg(parts.start).arg(parts.count);
}

QString DescribeSearchFormat(const QString &format)
{
    const SearchFormatParts parts = ParseSearchFormat(format);
    // Count 0 means to the end of the message, so only the start is named.
    if (parts.count == 0)
        return TranslateFmt(QStringLiteral("From character %s"), QStringLiteral("Från tecken %s"), {QString::number(parts.start)});
    return TranslateFmt(QStringLiteral("From character %s and %s no of characters"),
                        QStringLiteral("Från tecken %s och %s antal tecken"), {QString::number(parts.start), QString::number(parts.count)});
}

TdlgSearchFormat::TdlgSearchFormat(const QString &format, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSearchFormat"));
    setWindowTitle(QStringLiteral("Formatering"));
    const SearchFormatParts parts = ParseSearchFormat(format);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *startLabel = new QLabel(QStringLiteral("Startposition:"), this);
    startLabel->setObjectName(QStringLiteral("laStart"));
    auto *countLabel = new QLabel(QStringLiteral("Antal tecken"), this);
    countLabel->setObjectName(QStringLiteral("laCount"));
    m_start = formatBox("seStart", parts.start, this);
    m_count = formatBox("seCount", parts.count, this);
    grid->addWidget(startLabel, 0, 0);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(countLabel, 1, 0);
    grid->addWidget(m_count, 1, 1);
    layout->addLayout(grid);
    AddOkCancelButtons(this, layout);
    TranslateForm(this, {}, true);
}

QString TdlgSearchFormat::format() const
{
    return SearchFormatText({m_start->value(), m_count->value()});
}

bool EditSearchFormat(QString &format)
{
    TdlgSearchFormat dialog(format);
    // Cancel or close returns here, before format is touched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    format = dialog.format();
    return true;
}

} // namespace vantix::devices
