#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What the card editor holds while the user types, apart from its widgets:
// the fixed inputs, the field inputs by column, the notes and what was read
// when the editor opened. The OK checks and the writer work on this value.
namespace vantix::app {

enum class CardEditMode : int { New = 0, Copy = 1, Edit = 2 };

// The six items of the status list and the CardStatus each stands for.
int StatusFromIndex(int index);
// The item showing a stored status; -1 for a status the list does not show.
int IndexFromStatus(int status);
// The status list's captions, item order.
QStringList StatusCaptions();
// The text for a result code of the layout check (0 to 8), translated.
QString CardCheckText(int code);

// The columns the address block writes, invoice rows then delivery rows.
QStringList AddressColumns();
// The dates and times the editor shows as labels.
inline constexpr const char *kCreatedColumn = "Created";

struct CardForm
{
    CardEditMode mode = CardEditMode::New;
    qint64 person = -1;  // the PersonID the saved card gets; -1 a new person
    qint64 cardId = -1;  // the edited card's CardID (edit mode)
    int statusIndex = -1;
    QString group;
    QString layout;
    QString validFrom;
    QString validTo;
    QString cardNumber;
    // The stored texts of the date labels and the user label's caption.
    QString created;
    QString printed;
    QString delivered;
    QString invoiced;
    QString user;
    // Permit and client inputs (column, text), in the editor's order; the
    // client inputs come first, as the editor looks them up.
    std::vector<std::pair<QString, QString>> clientInputs;
    std::vector<std::pair<QString, QString>> permitInputs;
    // The visible address rows (column, text).
    std::vector<std::pair<QString, QString>> addressInputs;
    QString personNote;
    QString cardNote;
    // The card number came from the counter: shown is what it gave.
    bool counterNumberTaken = false;
    QString counterNumber;
    // What each written column held when the editor read the record
    // (edit mode): the columns the user changed are the ones that differ.
    std::vector<std::pair<QString, QString>> original;
    int originalStatusIndex = -1;
    QString originalPersonNote;
    QString originalCardNote;
    // The person's stored photo and signature as read (edit mode), to tell
    // at the save whether another workstation changed them meanwhile.
    QByteArray originalPhoto;
    QByteArray originalSignature;

    // FindFieldInput's order: the fixed inputs, the address rows, the
    // client inputs, the permit inputs; nullopt when the editor has none.
    std::optional<QString> inputText(const QString &column) const;
    // GetFieldInputText: the permit input, else the client input, else "".
    QString fieldInputText(const QString &column) const;
    bool setInputText(const QString &column, const QString &text);
};

// The columns the writer sets and their texts, in the order written
// (field inputs, then the fixed columns, then the address rows). status is
// what the status column gets; changed the text of "Changed".
std::vector<std::pair<QString, QString>> CardFormColumns(const CardForm &form, int status, const QString &changed);

// StoreCardRecord's status: the chosen one, except that "ready for
// production" becomes "not ready" when a required value is missing or the
// layout check failed.
int StoredCardStatus(int statusIndex, bool requiredMissing, int cardCheckCode);

} // namespace vantix::app
