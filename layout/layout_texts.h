#pragma once

#include "foundation/language/language.h"

#include <QString>

namespace vantix::layout {

// Every user-facing text of the layout model passes through here: the
// English key and the built-in Swedish text.
inline QString LayoutText(const QString &key, const QString &swedishDefault)
{
    return TranslateText(key, swedishDefault);
}

} // namespace vantix::layout
