/*
 * Lets the user pick a field name and a format for a field token, and turns the choice into token
 * text. ReadTokenFormat parses a stored format into a TokenFormatControls, fill loads that into
 * the dialog's controls, controls reads them back, and BuildTokenText writes the name, marker, a
 * tab and the format. EditFieldTokenAtCaret runs the whole path: it reads the token at an editor's
 * caret, runs ShowEditFieldDialog and writes the result back. A replacement tail that the controls
 * cannot show is carried through the dialog in m_tail, so it survives an edit of a text format.
 */
#include "database/field_tokens/token_dialog.h"

#include "database/field_tokens/field_token_caret.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantix::database {

// Read only by ShowEditFieldDialog, which passes it to the dialog as freeNames. The field box is
// also editable whenever the list offers no names.
bool FieldDialogFreeNames = false;

// ShowEditFieldDialog passes this to BuildTokenText. fill looks for the same literal text when it
// matches a name against the list.
QString TokenDialogMarker()
{
    return QStringLiteral("[DB]");
}

namespace {

// Entries of the editable date-pattern box. fill and controls recognise the first two by position,
// not by text, so their order must stay. The second one equals kLongDateEntry.
const char *const kPatternEntries[] = {"Standard", "Långt datum", "YYYY-MM-DD",
                                       "YY-MM-DD", "D MMM YYYY",  "D Mmmm YYYY",
                                       "MMM-YY",   "MMMM-YYYY",   "Dddd'en den' d mmmm YYYY"};

// One entry of the date-pattern context menu: the text the menu shows and the pattern inserted at
// the box's caret.
struct PatternPart
{
    const char *text;
    const char *pattern;
};
// The constructor turns the null entry into a menu separator, which splits the date parts from the
// time parts.
const PatternPart kPatternParts[] = {
    {"yy - År som 2 siffror", "yy"},
    {"yyyy - År som 4 siffror", "yyyy"},
    {"m - Månad som siffra", "m"},
    {"mm - Månad som 2 siffror", "mm"},
    {"mmm - Månad som kort text", "mmm"},
    {"mmmm - Månad som text", "mmmm"},
    {"d - Dag som siffra", "d"},
    {"dd - Dag som 2 siffror", "dd"},
    {"ddd - Dag som kort text", "ddd"},
    {"dddd - Dag som text", "dddd"},
    {"ddddd - Standarddatum", "ddddd"},
    {"dddddd - Långt datum", "dddddd"},
    {nullptr, nullptr},
    {"h - Timme", "h"},
    {"hh - Timme som 2 siffror", "hh"},
    {"n - Minut", "n"},
    {"nn - Minut som 2 siffror", "nn"},
    {"s - Sekund", "s"},
    {"ss - Sekund som 2 siffror", "ss"},
    {"t - Standardtid", "t"},
    {"tt - Lång tid", "tt"},
};

// Parses one side of a "start,count" format. "*" reads as 0; otherwise the trimmed text must be an
// integer, so an empty side fails.
bool readCount(const QString &text, int &value)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("*")) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = t.toInt(&ok);
    return ok;
}

} // namespace

// Accepts three forms: "date|pattern", "start,count" with an optional "&..." tail, and a bare
// count; anything else gives default controls. Example: "-3,5&a,b" splits at the first comma into
// "-3" and "5&a,b". The tail "&a,b" is cut off, and the result is fromEnd with start 3 and count
// 5.
TokenFormatControls ReadTokenFormat(const QString &format)
{
    TokenFormatControls c;
    if (format.startsWith(QLatin1String("date|"), Qt::CaseInsensitive)) {
        c.date = true;
        const QString pattern = format.mid(5);
        // An empty pattern, and "long" in any case, map to the combo's entry texts. BuildTokenText
        // maps them back.
        if (pattern.isEmpty())
            c.datePattern = QStringLiteral("Standard");
        else if (pattern.compare(QLatin1String("long"), Qt::CaseInsensitive) == 0)
            c.datePattern = kLongDateEntry;
        else
            c.datePattern = pattern;
        return c;
    }
    if (format.contains(',')) {
        const int comma = int(format.indexOf(','));
        QString countText = format.mid(comma + 1);
        const int amp = int(countText.indexOf('&'));
        if (amp >= 0) {
            c.tail = countText.mid(amp);
            countText = countText.left(amp);
        }
        int start = 0;
        int count = 0;
        if (!readCount(format.left(comma), start) || !readCount(countText, count))
            return c;
        // A pair such as "2,-2" is rejected, and start and count stay at zero.
        if (count == -start && count != 0)
            return c;
        // Either side being negative means counting from the end. Both values are then stored as
        // magnitudes under one direction flag.
        c.fromEnd = start < 0 || count < 0;
        c.start = qAbs(start);
        c.count = qAbs(count);
        return c;
    }
    bool ok = false;
    // A bare number sets only the count, so "-4" means the last 4 characters. "*" on its own is
    // not accepted here.
    const int n = format.trimmed().toInt(&ok);
    if (ok) {
        c.fromEnd = n < 0;
        c.count = qAbs(n);
    }
    return c;
}

// Inverse of ReadTokenFormat. A date with the "Standard" pattern, or a text format whose start,
// count and tail are all empty, gives no format and returns the bare name. Otherwise one sign is
// applied to start and count, and a zero count stays "0". Example: fromEnd with count 4 gives
// "-4"; start 3 and count 0 from the beginning give "3,0".
QString BuildTokenText(const QString &name, const TokenFormatControls &c, const QString &marker)
{
    QString format;
    if (c.date) {
        if (c.datePattern != QLatin1String("Standard"))
            format = QStringLiteral("date|") +
                     (c.datePattern == kLongDateEntry ? QStringLiteral("long") : c.datePattern);
    } else if (c.start > 0 || c.count > 0 || !c.tail.isEmpty()) {
        const int sign = c.fromEnd ? -1 : 1;
        const QString count = QString::number(c.count == 0 ? 0 : sign * c.count);
        if (c.start > 0 || !c.tail.isEmpty())
            format = QString::number(sign * c.start) + QLatin1Char(',') + count + c.tail;
        else
            format = count;
    }
    if (format.isEmpty())
        return name;
    // Names that already hold "[" or ":" get no marker. Otherwise "Name" with marker "[DB]" and
    // format "-4" becomes "Name[DB]", a tab, then "-4".
    const bool plainName = !name.contains('[') && !name.contains(':');
    return name + (plainName ? marker : QString()) + QLatin1Char('\t') + format;
}

// Semicolons are treated like tabs before SplitItems splits the list. Items whose name part is
// empty are dropped.
QStringList FieldListNames(const QString &fieldList)
{
    QStringList names;
    QString list = fieldList;
    list.replace(';', '\t');
    for (const QString &item : SplitItems(list)) {
        const int eq = int(item.indexOf('='));
        const QString name = eq >= 0 ? item.mid(eq + 1) : item;
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

TokenDialog::TokenDialog(const QString &fieldList, bool freeNames, QWidget *parent)
    : QDialog(parent)
    , m_names(FieldListNames(fieldList))
    , m_free(freeNames)
{
    setObjectName(QStringLiteral("dlgEditField"));
    setWindowTitle(QStringLiteral("Datafält"));
    auto *layout = new QVBoxLayout(this);
    auto *fieldLabel = new QLabel(QStringLiteral("Datafält"), this);
    fieldLabel->setObjectName(QStringLiteral("laFields"));
    layout->addWidget(fieldLabel);
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("cbFields"));
    m_fields->setMaxVisibleItems(24);
    // Typed names are allowed when free names are on, or when the list offers nothing to choose
    // from.
    m_fields->setEditable(m_free || m_names.isEmpty());
    layout->addWidget(m_fields);

    auto *group = new QGroupBox(QStringLiteral("Formatering"), this);
    group->setObjectName(QStringLiteral("gbFormat"));
    auto *form = new QFormLayout(group);
    m_text = new QRadioButton(QStringLiteral("Text"), group);
    m_text->setObjectName(QStringLiteral("rbText"));
    m_text->setChecked(true);
    form->addRow(m_text);
    m_direction = new QComboBox(group);
    m_direction->setObjectName(QStringLiteral("cbDirection"));
    m_direction->addItems({QStringLiteral("Början"), QStringLiteral("Slutet")});
    form->addRow(QStringLiteral("Börja från"), m_direction);
    m_start = new QSpinBox(group);
    m_start->setObjectName(QStringLiteral("udStart"));
    m_start->setRange(0, 100);
    form->addRow(QStringLiteral("Startposition"), m_start);
    m_count = new QSpinBox(group);
    m_count->setObjectName(QStringLiteral("udCount"));
    m_count->setRange(0, 100);
    form->addRow(QStringLiteral("Antal tecken"), m_count);
    m_date = new QRadioButton(QStringLiteral("Datum"), group);
    m_date->setObjectName(QStringLiteral("rbDate"));
    form->addRow(m_date);
    m_datePattern = new QComboBox(group);
    m_datePattern->setObjectName(QStringLiteral("cbDateFormat"));
    m_datePattern->setEditable(true);
    for (const char *entry : kPatternEntries)
        m_datePattern->addItem(QString::fromUtf8(entry));
    // Right-clicking the pattern box opens m_patternMenu instead of the line edit's own menu.
    m_datePattern->setContextMenuPolicy(Qt::CustomContextMenu);
    form->addRow(m_datePattern);
    layout->addWidget(group);

    m_patternMenu = new QMenu(this);
    m_patternMenu->setObjectName(QStringLiteral("pmDateFormat"));
    // Each action keeps its pattern in its data. Triggering it inserts the pattern at the pattern
    // box's caret, so a pattern can be built up part by part.
    for (const PatternPart &part : kPatternParts) {
        if (!part.text) {
            m_patternMenu->addSeparator();
            continue;
        }
        QAction *action = m_patternMenu->addAction(QString::fromUtf8(part.text));
        action->setData(QString::fromLatin1(part.pattern));
        connect(action, &QAction::triggered, this,
                [this, action] { m_datePattern->lineEdit()->insert(action->data().toString()); });
    }
    // The examples are recomputed each time the menu opens, so they show the current date and
    // time.
    connect(m_patternMenu, &QMenu::aboutToShow, this, &TokenDialog::updatePatternMenu);
    connect(m_datePattern, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_patternMenu->popup(m_datePattern->mapToGlobal(at)); });

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Both radio buttons have the group box as parent and are auto-exclusive, so watching the text
    // button alone catches every switch.
    connect(m_text, &QRadioButton::toggled, this, &TokenDialog::updateEnabled);
    // The menu's entries are pattern names, not texts to translate.
    TranslateForm(this, QStringLiteral("pmDateFormat"), true);
    // The fields come after translation, which would put remembered items back.
    m_fields->addItems(m_names);
    // Applies the enabled states that match the initially checked text choice.
    updateEnabled();
}

// The text controls are enabled only with the text choice, and the pattern box only with the date
// choice.
void TokenDialog::updateEnabled()
{
    const bool text = m_text->isChecked();
    m_direction->setEnabled(text);
    m_start->setEnabled(text);
    m_count->setEnabled(text);
    m_datePattern->setEnabled(!text);
}

void TokenDialog::updatePatternMenu()
{
    for (QAction *action : m_patternMenu->actions()) {
        if (action->isSeparator())
            continue;
        QString text = action->text();
        // Strips the example appended by the previous showing, so examples do not pile up.
        const int example = int(text.indexOf(QLatin1String(" ( ")));
        if (example >= 0)
            text.truncate(example);
        action->setText(text + QStringLiteral(" ( ") + FormatDateTime(action->data().toString(), Now()) +
                        QStringLiteral(" )"));
    }
}

void TokenDialog::fill(const QString &fieldName, const QString &format)
{
    // MatchFixedString compares without regard to case.
    int index = m_fields->findText(fieldName, Qt::MatchFixedString);
    if (index < 0 && !fieldName.isEmpty()) {
        // A name with a bracket is retried without its bracket part, and a plain name is retried
        // with "[DB]" added. For example, "Field1[DB]" falls back to "Field1".
        const QString alternative = fieldName.contains('[') ? fieldName.left(fieldName.indexOf('['))
                                                            : fieldName + QStringLiteral("[DB]");
        index = m_fields->findText(alternative, Qt::MatchFixedString);
    }
    // With a fixed list, an unknown name selects the first entry. With free names the index stays
    // -1 and no entry is selected.
    if (index < 0 && !m_free && m_fields->count() > 0)
        index = 0;
    m_fields->setCurrentIndex(index);
    // An editable box shows the name as it was passed, even when an entry with different case
    // matched.
    if (m_fields->isEditable())
        m_fields->setEditText(fieldName);

    const TokenFormatControls c = ReadTokenFormat(format);
    // Kept so that controls can write the tail back unchanged.
    m_tail = c.tail;
    if (c.date) {
        m_date->setChecked(true);
        // The first two entries by place: their texts may be translated.
        const int entry = c.datePattern == QLatin1String("Standard") ? 0
                          : c.datePattern == kLongDateEntry          ? 1
                                                                     : m_datePattern->findText(c.datePattern);
        // A pattern that is not in the list is shown as typed text in the editable box.
        if (entry >= 0)
            m_datePattern->setCurrentIndex(entry);
        else
            m_datePattern->setEditText(c.datePattern);
    } else {
        m_text->setChecked(true);
        m_direction->setCurrentIndex(c.fromEnd ? 1 : 0);
        m_start->setValue(c.start);
        m_count->setValue(c.count);
    }
    updateEnabled();
}

// The date pattern is read even when the text choice is checked; BuildTokenText uses it only for
// dates.
TokenFormatControls TokenDialog::controls() const
{
    TokenFormatControls c;
    c.date = m_date->isChecked();
    c.datePattern = m_datePattern->currentText();
    const int entry = m_datePattern->currentIndex();
    // When entry 0 or 1 is selected and its text was not edited, the canonical names are returned.
    // This way a translated entry text still yields "Standard" or the long-date format.
    if (entry <= 1 && entry >= 0 && c.datePattern == m_datePattern->itemText(entry))
        c.datePattern = entry == 0 ? QStringLiteral("Standard") : kLongDateEntry;
    c.fromEnd = m_direction->currentIndex() == 1;
    c.start = m_start->value();
    c.count = m_count->value();
    if (!c.date)
        c.tail = m_tail; // kept while the format stays a text format
    return c;
}

QString TokenDialog::fieldText() const
{
    return m_fields->currentText();
}

QString TokenDialog::tokenText(const QString &marker) const
{
    return BuildTokenText(fieldText(), controls(), marker);
}

bool ShowEditFieldDialog(const QString &caption, const QString &fieldName, const QString &format,
                         QString &tokenText, QString &fieldList)
{
    TokenDialog dialog(fieldList, FieldDialogFreeNames);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.fill(fieldName, format);
    // Cleared first, so a cancelled dialog leaves it empty.
    tokenText.clear();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString name = dialog.fieldText();
    // A name that is not among the list's names is appended with a tab, so it is offered next
    // time. The comparison is case-sensitive.
    if (!name.isEmpty() && !FieldListNames(fieldList).contains(name))
        fieldList = AppendItem(name, fieldList, QStringLiteral("\t"));
    tokenText = dialog.tokenText(TokenDialogMarker());
    return true;
}

void InsertFieldToken(const QString &fieldList, QWidget *edit)
{
    // Works on a copy, so any name the dialog appends is discarded.
    QString copy = fieldList;
    EditFieldTokenAtCaret(copy, edit);
}

void EditFieldTokenAtCaret(QString &fieldList, QWidget *edit)
{
    const QString token = GetFieldTokenAtCaret(edit);
    // An empty token at the caret means a new token is inserted; otherwise the existing token is
    // edited.
    const QString caption =
        token.isEmpty() ? TranslateText(QStringLiteral("Insert field"), QStringLiteral("Infoga datafält"))
                        : TranslateText(QStringLiteral("Edit field"), QStringLiteral("Ändra datafält"));
    // The token's name is the text before its first tab. The rest, with any further tabs removed,
    // is the format.
    const QString name = token.section('\t', 0, 0);
    const QString format = token.section('\t', 1).remove('\t');
    QString result;
    // A cancelled dialog or an empty result leaves the editor untouched.
    if (!ShowEditFieldDialog(caption, name, format, result, fieldList) || result.isEmpty())
        return;
    // Focus returns to the editor before its text is replaced.
    edit->setFocus();
    // The tab between name and format is removed from the text written into the editor.
    ReplaceFieldTokenAtCaret(QString(result).remove('\t'), edit);
}

} // namespace vantix::database
