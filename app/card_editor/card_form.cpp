/*
 * Maps between the status list's items and stored card statuses, gives captions and check-result
 * texts, and implements CardForm's lookups by column plus the flattening of a form into the column
 * and text pairs the writer stores. Column names match case-insensitively throughout.
 * StoredCardStatus turns a ready-to-print choice into not ready when the checks failed.
 */
#include "app/card_editor/card_form.h"

#include "database/tables/card_schema.h"
#include "foundation/language/language.h"

#include <array>

namespace vantix::app {

namespace {

// Item i of the status list stands for element i; the captions of StatusCaptions must keep this
// order.
constexpr std::array<int, 6> kStatusOfItem{database::CardApplication, database::CardReadyToPrint,
                                           database::CardActive,      database::CardRejected,
                                           database::CardBlocked,     database::CardCancelled};

// The first case-insensitive match wins; the returned pointer is valid only while the vector stays
// unchanged.
const std::pair<QString, QString> *findIn(const std::vector<std::pair<QString, QString>> &items,
                                          const QString &column)
{
    for (const auto &item : items)
        if (item.first.compare(column, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

} // namespace

int StatusFromIndex(int index)
{
    // Any index outside 0 to 5, -1 for no selection included, gives -1.
    return index >= 0 && index < int(kStatusOfItem.size()) ? kStatusOfItem[std::size_t(index)] : -1;
}

int IndexFromStatus(int status)
{
    switch (status) {
    // Not ready, ready and printed all show as item 1, and item 1 maps back to CardReadyToPrint,
    // so a printed card read and saved again through the list comes back as ready to print.
    case database::CardNotReady:
    case database::CardReadyToPrint:
    case database::CardPrinted:
        return 1;
    case database::CardActive:
        return 2;
    case database::CardBlocked:
        return 4;
    case database::CardCancelled:
        return 5;
    case database::CardApplication:
        return 0;
    case database::CardRejected:
        return 3;
    // A status outside these cases shows as no item.
    default:
        return -1;
    }
}

QStringList StatusCaptions()
{
    return {QStringLiteral("Ansökan"), QStringLiteral("Klart för tillv."), QStringLiteral("Tillverkat"),
            QStringLiteral("Avslag"),  QStringLiteral("Spärrat"),          QStringLiteral("Makulerat")};
}

QString CardCheckText(int code)
{
    // The code is the array index, so the order must match the layout check's result codes.
    static const std::array<std::pair<const char *, const char *>, 9> texts{{
        {"CardOK", "Kort OK"},
        {"LayoutNotFound", "Layout saknas"},
        {"LayoutCorrupt", "Layout felaktig"},
        {"BackLayoutNotFound", "Baksideslayout saknas"},
        {"BackLayoutCorrupt", "Baksideslayout felaktig"},
        {"NeedsPhoto", "Foto saknas"},
        {"BackNeedsPhoto", "Foto saknas på baksidan"},
        {"NeedsSign", "Namnteckning saknas"},
        {"BackNeedsSign", "Namnteckning saknas på baksidan"},
    }};
    // Codes outside 0 to 8 give an empty text, not a translation.
    if (code < 0 || code >= int(texts.size()))
        return {};
    const auto &t = texts[std::size_t(code)];
    return TranslateText(QString::fromLatin1(t.first), QString::fromUtf8(t.second));
}

QStringList AddressColumns()
{
    return {QStringLiteral("AddressRef"),    QStringLiteral("CoAddress"),        QStringLiteral("StreetAddress"),
            QStringLiteral("PostalAddress"), QStringLiteral("Country"),          QStringLiteral("DelAddressRef"),
            QStringLiteral("DelCoAddress"),  QStringLiteral("DelStreetAddress"), QStringLiteral("DelPostalAddress"),
            QStringLiteral("DelCountry")};
}

std::optional<QString> CardForm::inputText(const QString &column) const
{
    // The fixed inputs are looked up first, so a field column with one of these names never
    // reaches the lists below.
    const std::array<std::pair<const char *, const QString *>, 4> fixed{{
        {"CardNumber", &cardNumber},
        {"ValidFrom", &validFrom},
        {"ValidTo", &validTo},
        {"Layout", &layout},
    }};
    for (const auto &[name, text] : fixed)
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return *text;
    if (column.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0)
        return group;
    // The caption of the chosen item; no selection gives an empty text.
    if (column.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0)
        return statusIndex >= 0 ? StatusCaptions().value(statusIndex) : QString();
    // The first list holding the column wins: address rows, then client inputs, then permit
    // inputs.
    for (const auto *list : {&addressInputs, &clientInputs, &permitInputs})
        if (const auto *item = findIn(*list, column))
            return item->second;
    // No input for the column: CheckCardForm then skips the column.
    return std::nullopt;
}

QString CardForm::fieldInputText(const QString &column) const
{
    // Here the permit input wins over a client input of the same column, the reverse of
    // inputText's order.
    if (const auto *item = findIn(permitInputs, column))
        return item->second;
    if (const auto *item = findIn(clientInputs, column))
        return item->second;
    return {};
}

// Only field and address inputs can be set; the first match is changed, and false means the column
// has no input, so the text is dropped.
bool CardForm::setInputText(const QString &column, const QString &text)
{
    for (auto *list : {&addressInputs, &clientInputs, &permitInputs})
        for (auto &item : *list)
            if (item.first.compare(column, Qt::CaseInsensitive) == 0) {
                item.second = text;
                return true;
            }
    return false;
}

std::vector<std::pair<QString, QString>> CardFormColumns(const CardForm &form, int status, const QString &changed)
{
    std::vector<std::pair<QString, QString>> columns;
    // Permit inputs come before client inputs in the written order.
    for (const auto *list : {&form.permitInputs, &form.clientInputs})
        columns.insert(columns.end(), list->begin(), list->end());
    // A stored status the list does not show stays as it is.
    if (status >= 0)
        columns.emplace_back(QStringLiteral("Status"), QString::number(status));
    columns.emplace_back(QStringLiteral("Group"), form.group);
    columns.emplace_back(QStringLiteral("Layout"), form.layout);
    columns.emplace_back(QStringLiteral("ValidFrom"), form.validFrom);
    columns.emplace_back(QStringLiteral("ValidTo"), form.validTo);
    columns.emplace_back(QStringLiteral("CardNumber"), form.cardNumber);
    columns.emplace_back(QStringLiteral("Created"), form.created);
    // Changed comes from the caller, not from the form, so the writer sets the time of this save.
    columns.emplace_back(QStringLiteral("Changed"), changed);
    columns.emplace_back(QStringLiteral("Printed"), form.printed);
    columns.emplace_back(QStringLiteral("Delivered"), form.delivered);
    columns.emplace_back(QStringLiteral("Invoiced"), form.invoiced);
    columns.emplace_back(QStringLiteral("User"), form.user);
    columns.insert(columns.end(), form.addressInputs.begin(), form.addressInputs.end());
    return columns;
}

int StoredCardStatus(int statusIndex, bool requiredMissing, int cardCheckCode)
{
    const int status = StatusFromIndex(statusIndex);
    // For example index 1 maps to CardReadyToPrint; with a required value missing or any nonzero
    // check code it is stored as CardNotReady. Other statuses pass unchanged, and -1 stays -1.
    if (status == database::CardReadyToPrint && (requiredMissing || cardCheckCode != 0))
        return database::CardNotReady;
    return status;
}

} // namespace vantix::app
