/*
 * Fills the box on the side that limits first, keeping the ratio. For example, 400 x 300 into 200
 * x 200 compares 1.5 to 2, so the width becomes 200 and the height 150.
 */
#include "foundation/graphics/scale_to_fit.h"

#include "foundation/numbers/rounding.h"

namespace vantix {

bool ScaleToFit(int &width, int &height, int maxWidth, int maxHeight)
{
    if (width < 1 || height < 1 || maxWidth < 1 || maxHeight < 1)
        return false;
    const double ratio = double(width) / double(height);
    if (double(height) / maxHeight >= double(width) / maxWidth) {
        height = maxHeight;
        width = int(RoundHalfEven(maxHeight * ratio));
    } else {
        width = maxWidth;
        height = int(RoundHalfEven(maxWidth / ratio));
    }
    return true;
}

} // namespace vantix
