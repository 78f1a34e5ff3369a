#pragma once

#include <QString>

// Modulus-10 check digits printed on cards and encoded on stripes.
namespace vantix {

// weighting 1: Luhn (weights 2,1 from the right, products above 9 less 9);
// weighting 2: EAN/GTIN (weights 3,1); any other: weights 2,1 plain.
// Empty for an empty text or one with a character that is not a digit.
QString Mod10CheckDigit(const QString &digits, int weighting);
QString LuhnCheckDigit(const QString &digits);

} // namespace vantix
