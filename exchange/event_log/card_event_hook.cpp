/*
 * Keeps one installed raiser in a function-local static and passes each card event on to it.
 */
#include "exchange/event_log/card_event_hook.h"

namespace vantix::exchange {

namespace {

CardEventRaiser &raiser()
{
    static CardEventRaiser installed;
    return installed;
}

} // namespace

void SetCardEventRaiser(CardEventRaiser replacement)
{
    raiser() = std::move(replacement);
}

bool CardEventRaiserInstalled()
{
    return bool(raiser());
}

bool RaiseCardEvent(int event, const database::RowBuffer &record, bool manual, const QImage *signature,
                    const QImage *photo)
{
    // With no raiser installed, the call answers false without raising anything.
    return raiser() && raiser()(event, record, manual, signature, photo);
}

} // namespace vantix::exchange
