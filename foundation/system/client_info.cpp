/*
 * Reads and writes the installation's customer details. The file is Blowfish-enciphered with the
 * key and IV from CipherKeys(), deciphered to ANSI text and parsed as INI-like sections. The
 * [Kund] values and the numbered [Fält] list fill a TClientInfo. LoadClientInfo fills the
 * process-wide ClientInfo, ReadClientInfo fills a caller's record, and SaveClientInfo builds the
 * text, enciphers it and writes it. The extra-item, reseller and About getters all read
 * ClientInfo, so they reflect whatever was last loaded.
 */
#include "foundation/system/client_info.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/blowfish.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/files/whole_file.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <cstring>

namespace vantix {

TClientInfo ClientInfo;

namespace {

constexpr int kBlock = TBlowfish::kBlockSize;
// Field numbers beyond this are not field positions but damage.
constexpr int kMaxFieldNumber = 9999;
const QString kCustomerSection = QStringLiteral("Kund");
const QString kFieldSection = QStringLiteral("Fält");
const QString kMagCode = QStringLiteral("Magnetkod");
const QString kStarMark = QStringLiteral(" *");
const QString kDashMark = QStringLiteral(" -");

struct Reseller
{
    const char *number;
    const char *web;
    const char *mail;
    const char *support;
};

// The two resellers whose About texts the program carries itself.
constexpr Reseller kResellers[] = {
    {"9001", "www.example.com", "support@example.com", "+46 (0)8-000 00 00"},
    {"9002", "www.example.org", "support@example.org", ""},
};

TBlowfish &customerCipher()
{
    static TBlowfish cipher;
    // Mode, key and IV are set on every call, not only when the static cipher is built, so each
    // use starts from the same settings.
    cipher.SetCipherMode(TCipherMode::CBC);
    cipher.SetKey(CipherKeys().CustomerFileKey);
    cipher.SetIV(CipherKeys().CustomerFileIV);
    return cipher;
}

// Values by section and key: the first matching section header, up to the
// next line starting with "["; the last matching key wins.
class SectionText
{
public:
    explicit SectionText(const QString &text)
        : m_lines(text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
    {}

    // name -> value of every name=value line of the section, in order.
    QList<QPair<QString, QString>> entries(const QString &section) const
    {
        QList<QPair<QString, QString>> out;
        const QString header = '[' + section + ']';
        qsizetype i = 0;
        // The header match is case-insensitive and only the first matching header is used; with no
        // such header, i reaches the end and the result is empty.
        while (i < m_lines.size() && !SameTextCI(m_lines[i], header))
            ++i;
        for (++i; i < m_lines.size() && !m_lines[i].startsWith('['); ++i) {
            // Splits at the first '=', so values may contain '='. Names are not trimmed, and lines
            // without '=' are ignored. Example: "a=b=c" gives name "a" and value "b=c".
            const qsizetype eq = m_lines[i].indexOf('=');
            if (eq >= 0)
                out.append({m_lines[i].left(eq), m_lines[i].mid(eq + 1)});
        }
        return out;
    }

    QString value(const QString &section, const QString &key) const
    {
        QString found;
        for (const auto &[name, value] : entries(section))
            if (SameTextCI(name, key))
                found = value;
        return found;
    }

private:
    QStringList m_lines;
};

bool isDecimal(const QString &text)
{
    // At most nine digits keeps toInt within int range (999999999 < 2147483647); signs, blanks and
    // other characters are refused.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void readFieldList(const SectionText &text, TClientInfo &record)
{
    record.StarFields.clear();
    record.DashFields.clear();
    record.HasMagCode = false;
    record.FieldList.clear();
    // Numbers are positions: a missing number is an empty line, so every
    // field after a blank line keeps its place.
    QMap<int, QString> byNumber;
    // Duplicate numbers keep the later line; numbers outside 1..kMaxFieldNumber are dropped.
    for (const auto &[name, value] : text.entries(kFieldSection)) {
        if (!isDecimal(name))
            continue;
        const int n = name.toInt();
        if (n >= 1 && n <= kMaxFieldNumber)
            byNumber[n] = value;
    }
    const int highest = byNumber.isEmpty() ? 0 : byNumber.lastKey();
    // Example: "1=Namn *", "3=Ort", "4=Magnetkod" gives FieldList [Namn, "", Ort], StarFields
    // holding 1, and HasMagCode true.
    for (int n = 1; n <= highest; ++n) {
        QString name = byNumber.value(n);
        // A field carries at most one mark: a name ending in " *" is not checked for " -". The
        // mark is removed before the kMagCode test.
        if (name.endsWith(kStarMark)) {
            record.StarFields = AppendIntItem(record.StarFields, QStringLiteral("\t"), n);
            name.chop(kStarMark.size());
        } else if (name.endsWith(kDashMark)) {
            record.DashFields = AppendIntItem(record.DashFields, QStringLiteral("\t"), n);
            name.chop(kDashMark.size());
        }
        if (name == kMagCode) {
            record.HasMagCode = true;
            // The kMagCode entry ends the list: it is not added, and fields numbered after it are
            // not read.
            break;
        }
        record.FieldList.append(name);
    }
}

bool fillFromFile(const QString &fileName, TClientInfo &record)
{
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray cipher = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // The deciphered bytes stop at the first zero byte and are then decoded as ANSI before
    // parsing.
    const SectionText text(FromAnsi(DecipherClientText(cipher)));
    auto value = [&](const char *key) { return text.value(kCustomerSection, QString::fromUtf8(key)); };

    record.Number = value("Kundnummer");
    record.Password = value("Password");
    record.Company = value("Företag");
    record.Contact = value("Kontakt");
    record.Address = value("Utdel");
    record.ZipCity = value("Post");
    record.Telephone = value("Tele");
    record.Email = value("Epost");
    record.OrgNr = value("OrgNr");
    record.Master = value("Master");
    // kMarkFF stands for TAB inside the one-line value, which reverses BuildClientInfoText.
    record.Extra = value("ExtraFields").replace(kMarkFF, QChar('\t'));
    record.DeliveryAddress = value("LevAdr") == QLatin1String("1");
    record.MasterSettings = value("MasterIns") == QLatin1String("1");
    record.Delivery1 = value("Lev1");
    record.Delivery2 = value("Lev2");
    record.Delivery3 = value("Lev3");
    record.Delivery4 = value("Lev4");
    record.Delivery5 = value("Lev5");
    // A number of five or more characters gives its first four: "90011234" gives "9001".
    record.ResellerNo = record.Number.size() >= 5 ? record.Number.left(4) : QString();
    const QString priceList = value("Prislista");
    // An empty Prislista leaves PriceList as it was, so reloading into ClientInfo keeps an earlier
    // price list.
    if (!priceList.isEmpty()) {
        QString decoded = priceList;
        decoded.replace(kMarkFF, QChar('\r')).replace(kMarkFE, QChar('\n'));
        record.PriceList = decoded;
    }
    readFieldList(text, record);
    // Loaded and FileName are set only after the whole file has been parsed.
    record.Loaded = true;
    record.FileName = fileName;
    return true;
}

} // namespace

QByteArray EncipherClientText(const QByteArray &plain)
{
    TBlowfish &cipher = customerCipher();
    // A whole number of blocks still gets a block of zeros, so the reader
    // always meets a zero byte after the text.
    const qsizetype blocks = plain.size() / kBlock + 1;
    // With Blowfish's 8-byte blocks, 16 bytes of text become 24 with the last block all zeros, and
    // 13 bytes become 16.
    QByteArray out = plain;
    out.resize(blocks * kBlock, '\0');
    auto *p = reinterpret_cast<std::uint8_t *>(out.data());
    for (qsizetype pos = 0; pos < out.size(); pos += kBlock)
        cipher.EncryptBlock(p + pos, p + pos);
    return out;
}

QByteArray DecipherClientText(const QByteArray &cipher)
{
    TBlowfish &bf = customerCipher();
    QByteArray out;
    out.reserve(cipher.size());
    // Blocks are deciphered one by one in place; a short final block is zero-filled before
    // deciphering.
    for (qsizetype pos = 0; pos < cipher.size(); pos += kBlock) {
        std::uint8_t block[kBlock] = {};
        const qsizetype n = std::min<qsizetype>(kBlock, cipher.size() - pos);
        std::memcpy(block, cipher.constData() + pos, std::size_t(n));
        bf.DecryptBlock(block, block);
        if (n == kBlock) {
            out.append(reinterpret_cast<const char *>(block), kBlock);
        } else {
            // Of a short block only its first n bytes count, and any zero bytes among them are
            // dropped.
            for (qsizetype i = 0; i < n; ++i)
                if (block[i] != 0)
                    out.append(char(block[i]));
        }
    }
    // Cuts off the padding written by EncipherClientText; empty input gives an empty result.
    const qsizetype zero = out.indexOf('\0');
    if (zero >= 0)
        out.truncate(zero);
    return out;
}

QString BuildClientInfoText(const TClientInfo &r)
{
    QStringList lines{QStringLiteral("[Kund]"),
                      QStringLiteral("Kundnummer=") + r.Number,
                      QStringLiteral("Password=") + r.Password,
                      QStringLiteral("Företag=") + r.Company,
                      QStringLiteral("Kontakt=") + r.Contact,
                      QStringLiteral("Utdel=") + r.Address,
                      QStringLiteral("Post=") + r.ZipCity,
                      QStringLiteral("Tele=") + r.Telephone,
                      QStringLiteral("Epost=") + r.Email,
                      QStringLiteral("OrgNr=") + r.OrgNr,
                      QStringLiteral("Lev1=") + r.Delivery1,
                      QStringLiteral("Lev2=") + r.Delivery2,
                      QStringLiteral("Lev3=") + r.Delivery3,
                      QStringLiteral("Lev4=") + r.Delivery4,
                      QStringLiteral("Lev5=") + r.Delivery5};
    // Flags are written only when true, and Master and ExtraFields only when non-empty; the reader
    // treats a missing key as empty or false. Prislista is always written, with kMarkFF and
    // kMarkFE standing for CR and LF.
    if (r.DeliveryAddress)
        lines.append(QStringLiteral("LevAdr=1"));
    if (r.MasterSettings)
        lines.append(QStringLiteral("MasterIns=1"));
    if (!r.Master.isEmpty())
        lines.append(QStringLiteral("Master=") + r.Master);
    if (!r.Extra.isEmpty())
        lines.append(QStringLiteral("ExtraFields=") + QString(r.Extra).replace(QChar('\t'), kMarkFF));
    lines.append(QStringLiteral("Prislista=") +
                 QString(r.PriceList).replace(QChar('\r'), kMarkFF).replace(QChar('\n'), kMarkFE));
    lines.append(QString());
    lines.append('[' + kFieldSection + ']');
    int lastWritten = 0;
    for (int i = 0; i < r.FieldList.size(); ++i) {
        const int n = i + 1;
        QString name = r.FieldList.at(i);
        // Empty names are not written; the reader turns the missing number back into an empty
        // line, so later fields keep their numbers. Trailing empty names are lost on reading back.
        if (name.isEmpty())
            continue;
        // A mark is added unless the name already ends with it, so a name can get both marks when
        // both lists hold n.
        if (ContainsIntItem(r.StarFields, QStringLiteral("\t"), n) && !name.endsWith(kStarMark))
            name += kStarMark;
        if (ContainsIntItem(r.DashFields, QStringLiteral("\t"), n) && !name.endsWith(kDashMark))
            name += kDashMark;
        lines.append(QString::number(n) + '=' + name);
        lastWritten = n;
    }
    if (r.HasMagCode)
        lines.append(QString::number(lastWritten + 1) + '=' + kMagCode);
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

bool LoadClientInfo(const QString &fileName)
{
    return fillFromFile(fileName, ClientInfo);
}

bool ReadClientInfo(const QString &fileName, TClientInfo &record)
{
    // A missing file leaves record untouched; any other failure resets it to defaults, because
    // fresh is assigned either way.
    if (!QFileInfo::exists(fileName))
        return false;
    TClientInfo fresh;
    const bool ok = fillFromFile(fileName, fresh);
    record = fresh;
    return ok;
}

bool SaveClientInfo(const QString &fileName, TClientInfo &record, QString *problem)
{
    if (record.Number.size() != 4 && record.Number.size() != 8) {
        ShowMessage({QCoreApplication::applicationName(), QStringLiteral("Felaktigt Kundnr"),
                     MbOk | MbIconInformation});
        return false;
    }
    const QString target = fileName.isEmpty() ? record.FileName : fileName;
    // With neither a given name nor a loaded file name, saving fails without a message.
    if (target.isEmpty())
        return false;
    const QByteArray cipher = EncipherClientText(ToAnsi(BuildClientInfoText(record)));
    if (!WriteWholeFile(target, cipher, problem))
        return false;
    // On success the record points at the written file, so a later save with an empty name goes to
    // the same place.
    record.Loaded = true;
    record.FileName = target;
    return true;
}

QString GetClientFieldList(const QString &fileName)
{
    TClientInfo fromFile;
    const TClientInfo *record = &ClientInfo;
    if (!fileName.isEmpty()) {
        // An unreadable file yields an empty list, not ClientInfo's fields.
        ReadClientInfo(fileName, fromFile);
        record = &fromFile;
    }
    QString list;
    // Empty fields still add their TAB: [Namn, "", Ort] gives "Namn<TAB><TAB>Ort<TAB>".
    for (const QString &name : record->FieldList)
        list += name + '\t';
    return list;
}

QString GetClientExtraName(int index)
{
    const QString item = GetItem(index, ClientInfo.Extra);
    const qsizetype eq = item.indexOf('=');
    // An item without '=' is all name with an empty value; a '=' inside the value stays with the
    // value.
    return eq < 0 ? item : item.left(eq);
}

QString GetClientExtraValue(int index)
{
    const QString item = GetItem(index, ClientInfo.Extra);
    const qsizetype eq = item.indexOf('=');
    return eq < 0 ? QString() : item.mid(eq + 1);
}

QString GetClientExtra(const QString &name)
{
    const int count = CountClientExtras();
    for (int i = 0; i < count; ++i)
        if (SameTextCI(GetClientExtraName(i), name))
            return GetClientExtraValue(i);
    return {};
}

int CountClientExtras()
{
    return CountItems(ClientInfo.Extra);
}

QString GetClientResellerNo()
{
    // Master overrides the number. Only 8-character numbers yield their first four, whereas
    // ResellerNo takes the first four of any number of five or more.
    if (!ClientInfo.Master.isEmpty())
        return ClientInfo.Master;
    if (ClientInfo.Number.size() == 8)
        return ClientInfo.Number.left(4);
    return {};
}

QString GetClientAboutText(const QString &key)
{
    // An About item in the customer's extras wins over the built-in reseller texts; keys in the
    // table are matched case-sensitively.
    const QString own = GetClientExtra(key);
    if (!own.isEmpty())
        return own;
    const QString reseller = GetClientResellerNo();
    for (const Reseller &r : kResellers) {
        if (reseller != QLatin1String(r.number))
            continue;
        if (key == QLatin1String("AboutWeb"))
            return QString::fromUtf8(r.web);
        if (key == QLatin1String("AboutMail"))
            return QString::fromUtf8(r.mail);
        if (key == QLatin1String("AboutSupport"))
            return QString::fromUtf8(r.support);
    }
    return {};
}

QString GetClientIdFromFileName(const QString &fileName)
{
    // Takes the last path part after either slash. Example: "dir/Client_1234 x.dat" drops "Client"
    // and the character after it, then cuts at the blank, giving "1234".
    QString name = fileName.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    if (name.left(6).compare(QLatin1String("Client"), Qt::CaseInsensitive) == 0)
        name = name.mid(7);
    // A name of just "enc" after the prefix gives an empty id.
    if (name.compare(QLatin1String("enc"), Qt::CaseInsensitive) == 0)
        return {};
    const qsizetype blank = name.indexOf(' ');
    if (blank >= 0)
        name.truncate(blank);
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0)
        name.truncate(dot);
    return name.trimmed();
}

} // namespace vantix
