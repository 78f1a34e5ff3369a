/*
 * Decides which card objects a rubber band picks and in what order they are selected. Both tests
 * gather their matches as Keyed entries, and inSelectionOrder sorts them by top, left and stacking
 * place before returning the object numbers.
 */
#include "editor/selection/band_selection.h"

#include <algorithm>
#include <tuple>

namespace vantix::editor {

namespace {

// One match: its top and left for sorting, its index among the candidates as stacking place, and
// the object number to return.
struct Keyed
{
    int top, left, place, object;
};

// Top, then left, then stacking place, compared as numbers.
QList<int> inSelectionOrder(QList<Keyed> taken)
{
    std::stable_sort(taken.begin(), taken.end(), [](const Keyed &a, const Keyed &b) {
        // The place is each candidate's own index, so no two keys are equal and the order is fully
        // fixed.
        return std::tie(a.top, a.left, a.place) < std::tie(b.top, b.left, b.place);
    });
    QList<int> result;
    for (const Keyed &k : taken)
        result.append(k.object);
    return result;
}

} // namespace

QRect BandBetween(const QPoint &press, const QPoint &mouse)
{
    // Press (50, 40) and mouse (20, 60) give x 20, y 40, width 30, height 20.
    return QRect(std::min(press.x(), mouse.x()), std::min(press.y(), mouse.y()), std::abs(mouse.x() - press.x()),
                 std::abs(mouse.y() - press.y()));
}

QList<int> ObjectsTouchingBand(const QList<BandCandidate> &candidates, const QRect &band)
{
    QList<Keyed> taken;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const BandCandidate &c = candidates[i];
        const QRect &o = c.bounds;
        // Strict comparisons, so a band ending at x 100 does not take an object starting at x 100.
        const bool overlaps = o.x() < band.x() + band.width() && band.x() < o.x() + o.width() &&
                              o.y() < band.y() + band.height() && band.y() < o.y() + o.height();
        if (c.enabled && overlaps)
            taken.append({o.y(), o.x(), int(i), c.object});
    }
    return inSelectionOrder(taken);
}

QList<int> ObjectsInsideBand(const QList<BandCandidate> &candidates, const QRect &band)
{
    QList<Keyed> taken;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QRect &o = candidates[i].bounds;
        // Unlike the touching test, the enabled flag is not checked here.
        const bool inside = band.x() < o.x() && o.x() + o.width() < band.x() + band.width() && band.y() < o.y() &&
                            o.y() + o.height() < band.y() + band.height();
        if (inside)
            taken.append({o.y(), o.x(), int(i), candidates[i].object});
    }
    return inSelectionOrder(taken);
}

} // namespace vantix::editor
