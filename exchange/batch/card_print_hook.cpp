/*
 * Holds one process-wide print job in a function-local static that SetCardRecordPrinter replaces.
 * PrintCardRecord returns a default-constructed result while the held std::function is empty, and
 * otherwise passes every argument to it.
 */
#include "exchange/batch/card_print_hook.h"

namespace vantix::exchange {

namespace {

CardRecordPrinter &printer()
{
    static CardRecordPrinter installed;
    return installed;
}

} // namespace

void SetCardRecordPrinter(CardRecordPrinter replacement)
{
    printer() = std::move(replacement);
}

bool CardRecordPrinterInstalled()
{
    return bool(printer());
}

printing::CardPrintResult PrintCardRecord(int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                                          const QImage &signature, const QImage &photo)
{
    if (!printer())
        return {};
    return printer()(printMode, buttonIndex, record, copyMode, signature, photo);
}

} // namespace vantix::exchange
