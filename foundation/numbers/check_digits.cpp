/*
 * Computes modulus-10 check digits by walking the digits from the right. A heavy weight alternates
 * with 1, starting with the heavy one, and the sum is kept modulo 10.
 */
#include "foundation/numbers/check_digits.h"

namespace vantix {

QString Mod10CheckDigit(const QString &digits, int weighting)
{
    if (digits.isEmpty())
        return {};
    if (weighting <= 0)
        weighting = 1;
    // Weighting 2 uses 3 as its heavy weight; all others use 2.
    const int heavy = weighting == 2 ? 3 : 2;
    int sum = 0;
    bool heavyTurn = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits[i];
        if (!(c >= '0' && c <= '9'))
            return {};
        int product = (c.unicode() - '0') * (heavyTurn ? heavy : 1);
        if (weighting == 1 && product > 9)
            product -= 9;
        sum = (sum + product) % 10;
        heavyTurn = !heavyTurn;
    }
    // e.g. Luhn of "7992739871" sums to 67, so 7, and gives "3".
    return QString(QChar('0' + (10 - sum) % 10));
}

QString LuhnCheckDigit(const QString &digits)
{
    return Mod10CheckDigit(digits, 1);
}

} // namespace vantix
