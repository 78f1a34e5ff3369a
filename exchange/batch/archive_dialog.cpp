/*
 * Builds a read-only statistics dialog for an archive group: three labels hold patterns with %d
 * and %s placeholders, and a block of disabled controls sits below them. The dialog is translated
 * first, then ReadArchiveStatistics is queried and its values are filled into whatever text each
 * label holds by then. ShowTidyUpArchive opens it modally for the database in the shared batch
 * context.
 */
#include "exchange/batch/archive_dialog.h"

#include "exchange/batch/card_batch.h"

#include "database/card_database.h"
#include "foundation/language/translate_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// The label's own (possibly translated) pattern, its place holders filled
// in order.
QString fillPattern(QString pattern, const QStringList &values)
{
    for (const QString &value : values) {
        const qsizetype d = pattern.indexOf(QLatin1String("%d"));
        const qsizetype s = pattern.indexOf(QLatin1String("%s"));
        // Takes whichever of %d and %s comes first. For example, with "min: %s max: %s" and values
        // {a, b}, the first pass replaces the first %s with a, and the next search finds the
        // remaining %s for b.
        const qsizetype at = d < 0 ? s : (s < 0 ? d : std::min(d, s));
        // With no placeholder left the extra values are dropped; with too few values the remaining
        // placeholders stay in the text.
        if (at < 0)
            break;
        pattern.replace(at, 2, value);
    }
    return pattern;
}

QString countText(qint64 count)
{
    // Negative counts are shown as "?".
    return count < 0 ? QStringLiteral("?") : QString::number(count);
}

} // namespace

ArchiveDialog::ArchiveDialog(database::CardDatabase &cards, const QString &archiveGroup, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgTidyUpArchive"));
    setWindowTitle(QStringLiteral("dlgTidyUpArchive"));
    auto *layout = new QVBoxLayout(this);
    auto label = [&](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l);
        return l;
    };
    // Each label starts with an untranslated pattern that still holds its placeholders.
    laCards = label("laCards", QStringLiteral("Totalt antal kort: %d"));
    laPersons = label("laPersons", QStringLiteral("Totalt antal personer: %d"));
    laValidTo = label("laValidTo", QStringLiteral("Giltigt tom - min: %s max: %s"));
    // Shown as the dialog has always shown them; nothing acts on them yet.
    auto *inert = new QGridLayout;
    auto *validLabel = new QLabel(QStringLiteral("Giltigt tom:"), this);
    validLabel->setObjectName(QStringLiteral("laTidyValidTo"));
    auto *date = new QLineEdit(QStringLiteral("2000-02-02"), this);
    date->setObjectName(QStringLiteral("edTidyDate"));
    auto *pick = new QToolButton(this);
    pick->setObjectName(QStringLiteral("btTidyDate"));
    pick->setText(QStringLiteral("..."));
    auto *allButLatest = new QRadioButton(QStringLiteral("Rensa bort alla kort utom det senaste"), this);
    allButLatest->setObjectName(QStringLiteral("rbAllButLatest"));
    auto *old = new QRadioButton(QStringLiteral("Rensa bort gamla kort"), this);
    old->setObjectName(QStringLiteral("rbOld"));
    inert->addWidget(allButLatest, 0, 0, 1, 3);
    inert->addWidget(old, 1, 0, 1, 3);
    inert->addWidget(validLabel, 2, 0);
    inert->addWidget(date, 2, 1);
    inert->addWidget(pick, 2, 2);
    // Disabled so they are shown but take no input.
    for (QWidget *w : {static_cast<QWidget *>(validLabel), static_cast<QWidget *>(date),
                       static_cast<QWidget *>(pick), static_cast<QWidget *>(allButLatest),
                       static_cast<QWidget *>(old)})
        w->setEnabled(false);
    layout->addLayout(inert);
    // Translation must run before the fill below, because each fill reads the label's current text
    // as its pattern; filling first would leave no placeholders for the translated text.
    TranslateForm(this, {}, true);

    const ArchiveStatistics s = ReadArchiveStatistics(cards, archiveGroup);
    laCards->setText(fillPattern(laCards->text(), {countText(s.cards)}));
    laPersons->setText(fillPattern(laPersons->text(), {countText(s.persons)}));
    // Two values go to the two placeholders in order, the minimum first.
    laValidTo->setText(fillPattern(laValidTo->text(), {s.validToMin, s.validToMax}));
}

void ShowTidyUpArchive()
{
    database::CardDatabase *cards = CardBatch().cards;
    // Without an open database in the batch context nothing is shown.
    if (!cards)
        return;
    // The dialog lives on the stack and is destroyed once the modal exec returns.
    ArchiveDialog dialog(*cards, cards->archiveGroup);
    dialog.exec();
}

} // namespace vantix::exchange
