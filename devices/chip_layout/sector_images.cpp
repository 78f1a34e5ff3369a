/*
 * Turns each Sector of the open layout into a 64-byte image. Attribute placeholders are resolved
 * from chip values; KeyA, AC and KeyB fill the trailer bytes 48 to 63. Each Object's text, after
 * placeholder and value-function expansion, is hex placed into the data bytes 0 to 47. Object
 * bytes past byte 47 become the data rest and are stored under the sector's Num and AID as
 * continuations, which later "{mfdatarest}" tokens and "continue(key)" calls read back. That state
 * is a process-wide static reset only by BuildSectorImages, so it carries across sectors in
 * document order. The read, blank and write plans build on this; the write plan checks trailer
 * texts before building and each built record after.
 */
#include "devices/chip_layout/sector_images.h"

#include "devices/chip_layout/chip_hex.h"
#include "devices/chip_layout/chip_values.h"
#include "devices/chip_layout/layout_tokens.h"
#include "devices/chip_layout/mifare_layout.h"
#include "devices/chip_layout/sector_trailer.h"
#include "foundation/numbers/conversion.h"
#include "foundation/text/placeholders.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

#include <algorithm>
#include <optional>

namespace vantix::devices {

namespace {

// Four blocks of 16 bytes.
constexpr qsizetype kSectorSize = 64;
constexpr qsizetype kDataSize = 48; // blocks 0 to 2; block 3 is the trailer
constexpr qsizetype kBlockSize = 16;
// hex(n, v) with n beyond this is a typo, not a field: refuse it rather
// than build texts of any size.
constexpr int kMaxHexBytes = 1024;

// dataRest: the hex of the last Object's overflow, empty when it fit. continuations: a property
// string mapping Num or AID to overflow hex.
struct BuildState
{
    QString dataRest;
    QString continuations;
};

BuildState &buildState()
{
    static BuildState state;
    return state;
}

// Non-integer text and values beyond 32 bits both give nothing: "12" gives 12, "x" gives nothing.
std::optional<qint32> integerOf(const QString &text)
{
    if (!IsInteger(text))
        return std::nullopt;
    const auto number = ToInt32(text);
    return number.ok ? std::optional<qint32>(number.value) : std::nullopt;
}

// The text before the first "," as an integer (fallback when there is no
// "," or no integer) and the rest.
std::pair<int, QString> splitCount(const QString &argument, int fallback)
{
    // "4,3132" gives {4, "3132"}; "3132" gives {fallback, "3132"}; "a,31" gives {fallback, "31"},
    // because the text before a comma is dropped even when it is not an integer.
    const qsizetype comma = argument.indexOf(',');
    if (comma < 0)
        return {fallback, argument};
    return {integerOf(argument.left(comma)).value_or(fallback), argument.mid(comma + 1)};
}

// Where the sector's last Object started and where its bytes ended (past
// byte 47 when it overflowed).
struct Placement
{
    qint64 position = 0;
    qint64 end = 0;
};

class SectorBuilder
{
public:
    // Whether fallback names apply is decided once, for all values read by this builder.
    explicit SectorBuilder(const QString &chipValues)
        : m_values(chipValues)
        , m_fallback(UsesFallbackNames(chipValues))
    {}

    QString value(const QString &name) const { return GetChipValue(name, m_values, m_fallback); }

    // Every {name} token replaced by its value (the whole token is the name).
    QString resolveAttribute(const QString &text) const
    {
        if (!text.contains('}'))
            return text;
        // The replacer always yields a value, so a token without a chip value never fails here.
        return *ReplaceBraceTokens(
            text, [this](const QString &name) { return std::optional<QString>(value(name)); });
    }

    // The sector's image; nothing when an Object cannot be built.
    std::optional<QString> build(const XmlNode &sector, bool asRecord) const
    {
        // Starts all zero, so any trailer or data byte that no attribute or Object sets stays 0.
        QByteArray image(kSectorSize, '\0');
        QString num;
        QString aid;
        // Num and AID are only kept, for the record and for continuations; KeyA, AC and KeyB are
        // written after the 48 data bytes, in that order.
        for (const auto &[name, text] : sector.attributes) {
            const QString resolved = resolveAttribute(text);
            if (SameTextCI(name, QStringLiteral("Num")))
                num = resolved;
            else if (SameTextCI(name, QStringLiteral("AID")))
                aid = resolved;
            else if (SameTextCI(name, QStringLiteral("KeyA")))
                PlaceBytes(image, kDataSize, HexToBytes(resolved), kKeySize);
            else if (SameTextCI(name, QStringLiteral("AC")))
                PlaceBytes(image, kDataSize + kKeySize, HexToBytes(resolved), kAccessSize);
            else if (SameTextCI(name, QStringLiteral("KeyB")))
                PlaceBytes(image, kDataSize + kKeySize + kAccessSize, HexToBytes(resolved), kKeySize);
        }
        // One Placement per sector, so placement restarts at byte 0 for each Sector; a single
        // failing Object fails the whole sector and the build.
        Placement placement;
        for (const XmlNode *object : sector.childElements(QStringLiteral("Object")))
            if (!placeObject(*object, num, aid, placement, image))
                return std::nullopt;
        if (!asRecord)
            return BytesToChars(image);
        QString record;
        record = SetPropValue(QStringLiteral("Num"), num, record);
        record = SetPropValue(QStringLiteral("AID"), aid, record);
        // The trailer is cut back out at 48, 54 and 58, and Block3 repeats those same 16 bytes.
        record = SetPropValue(QStringLiteral("KeyA"), BytesToHex(image.mid(48, 6)), record);
        record = SetPropValue(QStringLiteral("AC"), BytesToHex(image.mid(54, 4)), record);
        record = SetPropValue(QStringLiteral("KeyB"), BytesToHex(image.mid(58, 6)), record);
        for (int block = 0; block < 4; ++block)
            record = SetPropValue(QStringLiteral("Block%1").arg(block),
                                  BytesToHex(image.mid(block * kBlockSize, kBlockSize)), record);
        return record;
    }

private:
    // {mfdatarest} and {name[:format]} of an Object's text.
    std::optional<QString> resolveObject(const QString &text) const
    {
        // "{mfdatarest}" (any case) gives the previous overflow. "{Name}" gives the value
        // unchanged. "{Name:fmt}" decodes the value from hex to chars, formats them, and encodes
        // them as hex again.
        return ReplaceBraceTokens(text, [this](const QString &token) -> std::optional<QString> {
            if (SameTextCI(token, QStringLiteral("mfdatarest")))
                return buildState().dataRest;
            const qsizetype colon = token.indexOf(':');
            const QString resolved = value(colon < 0 ? token : token.left(colon));
            if (colon < 0)
                return resolved;
            // The format works on the value's chars.
            return TextToHex(ApplyValueFormat(token.mid(colon + 1), BytesToChars(HexToBytes(resolved))));
        });
    }

    // Each function over the whole text, in this order.
    static std::optional<QString> applyValueFunctions(const QString &text)
    {
        // Each function scans the output of the ones before it, so "hex(4,continue(X))" works:
        // continue is replaced first, and hex then sees plain hex.
        auto out = ReplaceFunctionCalls(text, QStringLiteral("continue("), [](const QString &key) {
            return std::optional<QString>(GetPropValue(key, buildState().continuations));
        });
        if (out)
            out = ReplaceFunctionCalls(*out, QStringLiteral("rcl("), [](const QString &argument) {
                // "kind,data"; without a comma the kind is 0 and the whole argument is data.
                const auto [kind, data] = splitCount(argument, 0);
                return std::optional<QString>(MakeLengthPrefixedRecord(kind, data));
            });
        if (out)
            out = ReplaceFunctionCalls(*out, QStringLiteral("hex("),
                                       [](const QString &argument) -> std::optional<QString> {
                                           // The count defaults to 2 bytes. The value is hex whose
                                           // chars must spell a decimal integer: if they are "12",
                                           // hex(4, ...) gives IntToHexBytes(12, 4). Chars that
                                           // are not an integer give n zero bytes.
                                           const auto [bytes, valueHex] = splitCount(argument, 2);
                                           if (bytes > kMaxHexBytes)
                                               return std::nullopt;
                                           const QString chars = BytesToChars(HexToBytes(valueHex));
                                           if (!IsInteger(chars))
                                               return IntToHexBytes(0, bytes);
                                           const auto number = integerOf(chars);
                                           if (!number)
                                               return std::nullopt; // beyond 32 bits
                                           return IntToHexBytes(*number, bytes);
                                       });
        if (out)
            out = ExpandRawFunction(*out);
        if (out)
            out = ReplaceFunctionCalls(*out, QStringLiteral("org("), [](const QString &argument) {
                // Decodes the hex, strips spaces and dashes, and re-encodes, so the hex of "12-34"
                // becomes the hex of "1234".
                QString chars = BytesToChars(HexToBytes(argument));
                chars.remove(QLatin1Char(' '));
                chars.remove(QLatin1Char('-'));
                return TextToHex(chars);
            });
        return out;
    }

    bool placeObject(const XmlNode &object, const QString &num, const QString &aid, Placement &placement,
                     QByteArray &image) const
    {
        // The text is trimmed, and a failure at either stage fails the Object.
        auto text = resolveObject(object.textContent().trimmed());
        if (text)
            text = applyValueFunctions(*text);
        if (!text)
            return false;
        qint64 &position = placement.position;
        bool placed = false;
        // Attributes apply in order: Block sets the position to block × 16, and Byte adds to the
        // current position. Block="1" Byte="4" gives 20, while Byte="4" alone gives the previous
        // Object's start plus 4. Any value that is not an integer fails the Object.
        for (const auto &[name, value] : object.attributes) {
            const bool block = SameTextCI(name, QStringLiteral("Block"));
            if (!block && !SameTextCI(name, QStringLiteral("Byte")))
                continue;
            const auto number = integerOf(value);
            if (!number)
                return false;
            position = block ? qint64(*number) * kBlockSize : position + *number;
            placed = true;
        }
        // An Object without a place follows the previous one's bytes: taking
        // its start would write over them. After an overflow it would take
        // the continuation's place, so the plan is refused.
        if (!placed) {
            if (placement.end > kDataSize)
                return false;
            position = placement.end;
        }
        // An odd digit cannot be placed: the conversion would drop it.
        if (position < 0 || text->size() % 2 != 0)
            return false;
        const QByteArray bytes = HexToBytes(*text);
        // The bytes that fit before byte 48: at position 40 with 12 bytes, fit is 8 and 4 bytes
        // overflow. At position 48 or beyond, fit is 0 and all bytes overflow.
        const qsizetype fit = qsizetype(std::clamp<qint64>(kDataSize - position, 0, bytes.size()));
        BuildState &state = buildState();
        // Overwritten by every Object, even with empty, so only the last Object's overflow
        // remains.
        state.dataRest = BytesToHex(bytes.mid(fit));
        if (!state.dataRest.isEmpty()) {
            // Stored only when there is overflow, under Num and under AID whenever each is
            // non-empty.
            if (!num.isEmpty())
                state.continuations = SetPropValue(num, state.dataRest, state.continuations);
            if (!aid.isEmpty())
                state.continuations = SetPropValue(aid, state.dataRest, state.continuations);
        }
        PlaceBytes(image, qsizetype(position), bytes, fit);
        // Counts the overflowing bytes too, so an end above 48 tells the next unplaced Object that
        // this one overflowed.
        placement.end = position + bytes.size();
        return true;
    }

    QString m_values;
    bool m_fallback;
};

// The sectors of the open layout, nullptr when none is open.
const XmlNode *layoutRoot()
{
    const XmlDocument *document = OpenMifareLayoutDocument();
    return document ? &document->root : nullptr;
}

QString readPlanName(const QString &attribute)
{
    // Returns the spelling used in read plans, "NUM" giving "num" and "keya" giving "KeyA"; any
    // other attribute gives "" and is left out.
    static const QString names[] = {QStringLiteral("num"), QStringLiteral("aid"), QStringLiteral("KeyA"),
                                    QStringLiteral("AC"), QStringLiteral("KeyB")};
    for (const QString &name : names)
        if (SameTextCI(attribute, name))
            return name;
    return {};
}

} // namespace

bool BuildSectorImages(const QString &chipValues, QStringList &list, bool asRecords)
{
    // Reset even when no layout is open, so data rest and continuations never carry over from an
    // earlier build.
    buildState() = BuildState();
    const XmlNode *root = layoutRoot();
    if (!root)
        return false;
    // Cleared only once a layout is found: without one, the caller's list is untouched.
    list.clear();
    const SectorBuilder builder(chipValues);
    for (const XmlNode *sector : root->childElements(QStringLiteral("Sector"))) {
        const auto line = builder.build(*sector, asRecords);
        if (!line)
            return false;
        list.append(*line);
    }
    return true;
}

bool BuildSectorReadPlan(const QString &chipValues, QStringList &list)
{
    // Reads only the five trailer and identity attributes and leaves the build state alone.
    const XmlNode *root = layoutRoot();
    if (!root)
        return false;
    list.clear();
    const SectorBuilder builder(chipValues);
    for (const XmlNode *sector : root->childElements(QStringLiteral("Sector"))) {
        QString record;
        for (const auto &[name, text] : sector->attributes)
            if (const QString item = readPlanName(name); !item.isEmpty())
                record = SetPropValue(item, builder.resolveAttribute(text), record);
        list.append(record);
    }
    return true;
}

bool BuildSectorBlankPlan(const QString &chipValues, QStringList &list)
{
    if (!BuildSectorReadPlan(chipValues, list))
        return false;
    // 32 hex digits are the 16 zero bytes of one data block.
    const QString zeros(32, QLatin1Char('0'));
    for (QString &record : list) {
        for (int block = 0; block < 3; ++block)
            record = SetPropValue(QStringLiteral("Block%1").arg(block), zeros, record);
        record = SetPropValue(QStringLiteral("Block3"), QString::fromLatin1(kTransportTrailer), record);
    }
    return true;
}

bool BuildSectorWritePlan(const QString &chipValues, QStringList &records, QString &failure)
{
    failure.clear();
    records.clear();
    QStringList trailers;
    if (!BuildSectorReadPlan(chipValues, trailers))
        return false;
    // Trailers are checked from the resolved attribute texts before any image is built; the fault
    // names the sector by the read plan's "num".
    for (const QString &sector : trailers) {
        const TrailerFault fault = CheckTrailerTexts(GetPropValue(QStringLiteral("KeyA"), sector),
                                                     GetPropValue(QStringLiteral("AC"), sector),
                                                     GetPropValue(QStringLiteral("KeyB"), sector));
        if (fault != TrailerFault::None) {
            failure = TrailerFaultText(fault, GetPropValue(QStringLiteral("num"), sector));
            return false;
        }
    }
    // An image failure leaves failure empty, and records is cleared on every failure so no partial
    // plan is returned.
    if (!BuildSectorImages(chipValues, records, true)) {
        records.clear();
        return false;
    }
    for (const QString &record : records) {
        if (!CheckSectorRecordForWrite(record, failure)) {
            records.clear();
            return false;
        }
    }
    return true;
}

bool CheckSectorRecordForWrite(const QString &record, QString &failure)
{
    // Reads "Num" with the records' capitalisation, not the read plan's "num".
    const TrailerFault fault = CheckTrailerHex(GetPropValue(QStringLiteral("Block3"), record));
    failure = TrailerFaultText(fault, GetPropValue(QStringLiteral("Num"), record));
    return fault == TrailerFault::None;
}

QString ChipDataRest()
{
    // Valid only after BuildSectorImages, and until the next one resets it.
    return buildState().dataRest;
}

QString ChipContinuations()
{
    return buildState().continuations;
}

} // namespace vantix::devices
