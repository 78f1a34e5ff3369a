#pragma once

#include <QString>

namespace vantix::layout {

// Every user-facing text of the layout model passes through here, so the
// language layer can take over in one place. Returns the Swedish text.
inline QString LayoutText(const QString &key, const QString &swedishDefault)
{
    Q_UNUSED(key);
    return swedishDefault;
}

} // namespace vantix::layout
