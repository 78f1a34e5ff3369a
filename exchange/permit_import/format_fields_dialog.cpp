/*
 * Builds the "Formatera data" rows from TAB lists of name=label and name=template items and a ";"
 * list of name=type items, lets the user give each row a template, and joins the templates back
 * into a TAB list. The dialog holds the rows and the import field names. Every change to a row
 * goes through setTemplate, which stores the template and redraws the row. Fields named in the
 * field or formula dialogs join the import fields, and fillMenu then rebuilds the context menu so
 * they can be picked. EditFormatFields reads RemoteFields and Info from the settings, runs the
 * dialog and changes formats only on OK.
 */
#include "exchange/permit_import/format_fields_dialog.h"

#include "exchange/reports/report_small_dialogs.h"

#include "database/field_tokens/formula_dialog.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/text/property_string.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

const QChar kTab = QLatin1Char('\t');

// The text after the first "=" of the first item whose name equals name, ignoring case. An item
// without "=" gives an empty value, and so does a name that no item has, so the caller cannot tell
// the two apart.
QString valueOf(const QStringList &items, const QString &name)
{
    for (const QString &item : items)
        if (item.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return item.section(QLatin1Char('='), 1);
    return {};
}

} // namespace

QList<FormatRow> BuildFormatRows(const QString &formats, const QString &destinationFields, const QString &info)
{
    const QStringList templates = formats.split(kTab, Qt::SkipEmptyParts);
    const QStringList types = info.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QList<FormatRow> rows;
    for (const QString &item : destinationFields.split(kTab, Qt::SkipEmptyParts)) {
        FormatRow row;
        row.name = item.section(QLatin1Char('='), 0, 0);
        // "Town=Ort" gives name Town and label Ort, while a bare "Town" uses Town for both.
        row.label = item.contains(QLatin1Char('=')) ? item.section(QLatin1Char('='), 1) : row.name;
        // Type and template are matched by name, ignoring case, and stay empty when info or
        // formats lack the name.
        row.type = valueOf(types, row.name);
        row.templateText = valueOf(templates, row.name);
        rows << row;
    }
    return rows;
}

QString CollectFormats(const QList<FormatRow> &rows)
{
    QStringList items;
    // Rows with an empty template are left out, so a row set to "(Ingenting)" drops out of the
    // stored formats.
    for (const FormatRow &row : rows)
        if (!row.templateText.isEmpty())
            items << row.name + QLatin1Char('=') + row.templateText;
    return items.join(kTab);
}

bool IsSingleFieldToken(const QString &templateText)
{
    // "{Date:yyyy}" passes. "{A}{B}" fails on its second "{", "{A} x" fails because the first "}"
    // is not last, and an empty template fails at once.
    return templateText.startsWith(QLatin1Char('{')) && templateText.count(QLatin1Char('{')) == 1 &&
           templateText.indexOf(QLatin1Char('}')) == templateText.size() - 1;
}

QString MarkDeliveryAddressLabels(const QString &fields)
{
    static const char *const kPairs[][2] = {{"DelAddressRef", "AddressRef"},
                                            {"DelCoAddress", "CoAddress"},
                                            {"DelStreetAddress", "StreetAddress"},
                                            {"DelPostalAddress", "PostalAddress"},
                                            {"DelCountry", "Country"}};
    // SkipEmptyParts drops empty items, so the joined result can be shorter than fields.
    QStringList items = fields.split(kTab, Qt::SkipEmptyParts);
    for (const auto &pair : kPairs) {
        // An address column with an empty label never matches, so its delivery column keeps its
        // label.
        const QString address = valueOf(items, QLatin1String(pair[1]));
        // With "StreetAddress=Gata" and "DelStreetAddress=Gata", the second item becomes
        // "DelStreetAddress=Lev. Gata".
        for (QString &item : items)
            if (item.section(QLatin1Char('='), 0, 0).compare(QLatin1String(pair[0]), Qt::CaseInsensitive) == 0 &&
                !address.isEmpty() && item.section(QLatin1Char('='), 1) == address)
                item = item.section(QLatin1Char('='), 0, 0) + QStringLiteral("=Lev. ") + address;
    }
    return items.join(kTab);
}

FormatFieldsDialog::FormatFieldsDialog(const QList<FormatRow> &rows, const QStringList &importFields, QWidget *parent)
    : QDialog(parent)
    , m_rows(rows)
    , m_importFields(importFields)
{
    setObjectName(QStringLiteral("dlgFormatFields"));
    setWindowTitle(QStringLiteral("Formatera data"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    // Grid row n shows m_rows[n]. The cells cannot be edited, so templates change only through the
    // menu and the dialogs.
    grid = new QTableWidget(int(m_rows.size()), 3, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Destinationsfält"), QStringLiteral("Datatyp"), QStringLiteral("Importdata")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int row = 0; row < m_rows.size(); ++row)
        showRow(row);
    layout->addWidget(grid, 1);
    laNote = new QLabel(QStringLiteral("Med knappen 'Kombinera data' kan du slå ihop flera datafält."), this);
    laNote->setObjectName(QStringLiteral("laNote"));
    layout->addWidget(laNote);
    auto *buttons = new QHBoxLayout;
    btField = new QPushButton(QStringLiteral("Ange datafält"), this);
    btField->setObjectName(QStringLiteral("btField"));
    btCombine = new QPushButton(QStringLiteral("Kombinera data"), this);
    btCombine->setObjectName(QStringLiteral("btCombine"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btField);
    buttons->addWidget(btCombine);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    m_menu = new QMenu(this);
    m_fieldMenu = new QMenu(QStringLiteral("Datafält"), this);
    fillMenu();
    // The buttons and the menu act on the current row, so a row is selected from the start.
    if (!m_rows.isEmpty())
        grid->selectRow(0);

    connect(grid, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(grid->viewport()->mapToGlobal(at)); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { chooseField(); });
    connect(btField, &QPushButton::clicked, this, &FormatFieldsDialog::chooseField);
    connect(btCombine, &QPushButton::clicked, this, &FormatFieldsDialog::combineData);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormatFieldsDialog::showRow(int row)
{
    const FormatRow &r = m_rows[row];
    grid->setItem(row, 0, new QTableWidgetItem(r.label));
    grid->setItem(row, 1, new QTableWidgetItem(r.type));
    grid->setItem(row, 2, new QTableWidgetItem(r.templateText));
}

void FormatFieldsDialog::fillMenu()
{
    // fillMenu runs again whenever fields are added; without the clears, the old actions would
    // stay as duplicates.
    m_menu->clear();
    m_fieldMenu->clear();
    // Each action reads the current row when it is triggered, not when the menu is built.
    m_menu->addAction(QStringLiteral("(Ingenting)"), this, [this] { setTemplate(grid->currentRow(), {}); });
    m_menu->addAction(QStringLiteral("Lägg till/ändra"), this, &FormatFieldsDialog::combineData);
    m_fieldMenu->addAction(QStringLiteral("Nytt fält"), this, &FormatFieldsDialog::addNewField);
    for (const QString &field : m_importFields) {
        const QString token = QLatin1Char('{') + field + QLatin1Char('}');
        m_fieldMenu->addAction(token, this, [this, token] { setTemplate(grid->currentRow(), token); });
    }
    m_menu->addMenu(m_fieldMenu);
}

void FormatFieldsDialog::setTemplate(int row, const QString &templateText)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].templateText = templateText;
    showRow(row);
}

void FormatFieldsDialog::addNewField()
{
    QString name;
    // A cancelled or blank name changes nothing.
    if (!EditString(QStringLiteral("Nytt fält"), QStringLiteral("Fältnamn"), name) || name.trimmed().isEmpty())
        return;
    name = name.trimmed();
    // A name already there, in any case, is not added twice, but the row still gets its token.
    if (!m_importFields.contains(name, Qt::CaseInsensitive))
        m_importFields << name;
    fillMenu();
    setTemplate(grid->currentRow(), QLatin1Char('{') + name + QLatin1Char('}'));
}

void FormatFieldsDialog::chooseField()
{
    const int row = grid->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    const QString current = m_rows[row].templateText;
    // A formula goes to the formula editor, so it is not cut down to one token.
    if (!current.isEmpty() && !IsSingleFieldToken(current)) {
        combineData();
        return;
    }
    // The braces are stripped and the token split at the first colon: "{Date:yyyy-MM-dd}" gives
    // name Date and format yyyy-MM-dd.
    const QString token = current.mid(1, current.size() - 2);
    const qsizetype colon = token.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? token : token.left(colon);
    const QString format = colon < 0 ? QString() : token.mid(colon + 1);
    // fieldList goes in and out of the dialog, so fields named there can be added afterwards.
    QString fieldList = m_importFields.join(kTab);
    QString result;
    if (!database::ShowEditFieldDialog(QStringLiteral("Ange datafält"), name, format, result, fieldList) ||
        result.isEmpty())
        return;
    // Templates are stored in a TAB-separated list by CollectFormats, so a tab inside one would
    // split it.
    result.remove(kTab);
    for (const QString &field : fieldList.split(kTab, Qt::SkipEmptyParts))
        if (!m_importFields.contains(field, Qt::CaseInsensitive))
            m_importFields << field;
    fillMenu();
    // A result that does not start with "{" is wrapped in braces.
    if (!result.startsWith(QLatin1Char('{')))
        result = QLatin1Char('{') + result + QLatin1Char('}');
    setTemplate(row, result);
}

void FormatFieldsDialog::combineData()
{
    const int row = grid->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    QString fieldList = m_importFields.join(kTab);
    QString result;
    // Here an empty result is stored too, so the formula dialog can clear a row, unlike
    // chooseField.
    if (!database::EditFormulaEx(QStringLiteral("Importdata"), m_rows[row].label, m_rows[row].templateText, result,
                                 true, fieldList))
        return;
    for (const QString &field : fieldList.split(kTab, Qt::SkipEmptyParts))
        if (!m_importFields.contains(field, Qt::CaseInsensitive))
            m_importFields << field;
    fillMenu();
    setTemplate(row, result);
}

bool EditFormatFields(QString &formats, const QString &destinationFields, const QString &settings)
{
    // The RemoteFields names are the import fields offered in the menu and the dialogs, and Info
    // supplies the data types.
    const QStringList remote = GetPropValue(QStringLiteral("RemoteFields"), settings).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    FormatFieldsDialog dialog(BuildFormatRows(formats, destinationFields, GetPropValue(QStringLiteral("Info"), settings)),
                              remote);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only rows that still have a template end up in formats.
    formats = CollectFormats(dialog.rows());
    return true;
}

} // namespace vantix::exchange
