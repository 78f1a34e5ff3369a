/*
 * Small QString conversions: reversing, taking tails, splitting at the first blank, re-reading
 * Windows-1252 bytes as code page 850 through iconv, and turning characters unfit for control
 * names into "__HH__" codes. Each function stands alone and keeps no state. OemToAnsiText opens
 * and closes its own iconv descriptor on every call.
 */
#include "foundation/text/text_conversions.h"

#include "foundation/text/ansi_codec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace vantix {

QString ReverseText(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[text.size() - 1 - i] = text[i];
    return out;
}

QString RightText(const QString &text, int count)
{
    // A zero or negative count gives an empty text before QString::right is reached.
    if (count <= 0)
        return {};
    return text.right(count);
}

QChar LastChar(const QString &text)
{
    return text.isEmpty() ? QChar(0) : text.back();
}

int LastPos(const QString &sub, const QString &text)
{
    if (sub.isEmpty())
        return int(text.size());
    // lastIndexOf gives -1 when sub is missing, so adding 1 yields 0 for none and a 1-based
    // position otherwise: "b" in "abcb" is found at index 3, which gives 4.
    return int(text.lastIndexOf(sub, -1, Qt::CaseSensitive) + 1);
}

QString TextBeforeBlank(const QString &text)
{
    const qsizetype blank = text.indexOf(' ');
    return blank < 0 ? text : text.left(blank);
}

QString TextAfterBlank(const QString &text)
{
    const qsizetype blank = text.indexOf(' ');
    return blank < 0 ? QStringLiteral("-1") : text.mid(blank + 1);
}

QString OemToAnsiText(const QString &text)
{
    if (text.isEmpty())
        return text;
    iconv_t cd = iconv_open("UTF-8", "CP850");
    if (cd == iconv_t(-1))
        return text;
    QByteArray in = ToAnsi(text);
    // Every byte of code page 850 is defined and takes at most 3 UTF-8 bytes.
    std::vector<char> out(std::size_t(in.size()) * 3 + 4);
    char *inPtr = in.data();
    std::size_t inLeft = std::size_t(in.size());
    char *outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Both a failed conversion and a failed iconv_open return the input text unchanged.
    if (rc == std::size_t(-1))
        return text;
    return QString::fromUtf8(out.data(), qsizetype(out.size() - outLeft));
}

QString EncodeSpecialChars(const QString &text)
{
    static const QString special = QString::fromUtf8(" #$%&()+,.-:=?@^åäöü");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        QChar key = c;
        // Upper-case Å Ä Ö Ü are looked up and coded as their lower-case forms, because only the
        // lower-case forms are in the special set.
        if (c == QChar(0xC5) || c == QChar(0xC4) || c == QChar(0xD6) || c == QChar(0xDC))
            key = c.toLower();
        if (!special.contains(key)) {
            out += c;
            continue;
        }
        // The code is upper-case hex padded to two digits. A blank gives "__20__", and 'Å' is
        // looked up as 'å' and gives "__E5__".
        const QString code = QString::number(CharToAnsi(key), 16).toUpper().rightJustified(2, '0');
        out += QLatin1String("__") + code + QLatin1String("__");
    }
    return out;
}

} // namespace vantix
