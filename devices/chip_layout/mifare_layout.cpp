/*
 * Holds one chip layout per process in a function-local static and provides open, save, close,
 * password and listing operations on it. Opening first resets that state, then loads a ".kvx"
 * archive (an XML entry plus optional key lines), a plain file or given text. A companion ".key"
 * file is read only when no key lines came with the archive. Saving writes plain XML, or for
 * ".kvx" writes the XML and key lines into a scratch folder, calls an optional hook, and builds
 * the archive from those files. Plain reads and saves report through the shared error text;
 * archive opens report through message boxes instead.
 */
#include "devices/chip_layout/mifare_layout.h"

#include "devices/chip_layout/layout_tokens.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/files/file_names.h"
#include "foundation/files/held_scratch_folder.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/crypto/md5.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/crypto/safe_archive.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace vantix::devices {

namespace {

// The single shared state. Close resets only document and open, so keys, fileName and error stay
// until the next open clears or replaces them.
struct OpenLayout
{
    // Set only together with open = true, after a parse that produced a root.
    std::optional<XmlDocument> document;
    bool open = false;
    QString fileName;
    // Key lines "name=value" joined by TAB, filled from the archive's second entry or from a
    // companion ".key" file.
    QString keys;
    QString error;
};

OpenLayout &state()
{
    static OpenLayout layout;
    return layout;
}

const QString kPassword = QStringLiteral("Password");

// Splits on CRLF, CR or LF and drops a single trailing empty line, so a final line break adds no
// empty item: "A=1\r\nB=2\r\n" gives "A=1\tB=2".
QString linesToTabList(const QString &text)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(kTab);
}

// Only the first four characters count, lowered by LowerAZ: "Key_A" and "KEY B" match, while
// "Keys" and names shorter than four characters never do.
bool isKeyName(const QString &name)
{
    const QString head = LowerAZ(name.left(4));
    return head == QLatin1String("key_") || head == QLatin1String("key ");
}

// Skips empty names and names already listed, so each list keeps the order of first appearance.
void addOnce(const QString &name, QString &list)
{
    if (!name.isEmpty() && IndexOfItem(name, list) < 0)
        list = AppendItem(name, list, QString(kTab));
}

// "Name:upper" gives "Name"; a token without ":" comes back whole.
QString fieldPart(const QString &token)
{
    const qsizetype colon = token.indexOf(':');
    return colon < 0 ? token : token.left(colon);
}

// The data-rest token is filled by the sector builder from an earlier overflow, so it is never
// listed as a field.
bool isDataRest(const QString &name)
{
    return SameTextCI(name, QStringLiteral("mfdatarest"));
}

// Entry 0 is the XML, entry 1 (when present) the key lines.
bool openEnciphered(const QString &fileName, XmlDocument &document)
{
    // A negative count is an error code that SafeArchiveErrorText turns into the message shown.
    const int entries = OpenSafeArchive(fileName, CipherKeys().ChipLayoutArchiveKey, false);
    if (entries < 0) {
        ShowMessageBox(SafeArchiveErrorText(entries), MbIconError, MbOk);
        return false;
    }
    // Declared only after the open succeeded, so every later return, including the parse failures,
    // closes the archive, and a failed open is never closed.
    struct Closer
    {
        ~Closer() { CloseSafeArchive(); }
    } closer;
    QBuffer xml;
    xml.open(QIODevice::ReadWrite);
    // The XML entry is extracted into memory, not to disk; a negative size is an error code shown
    // as a number.
    const qint64 size = ExtractSafeEntryToStream(0, xml);
    if (size < 0) {
        ShowMessageBox(TranslateFmt("Error %d", "Fel %d", {size}), MbIconError, MbOk);
        return false;
    }
    QString error;
    // The parser's own message is discarded here, so after an archive open fails,
    // MifareLayoutError() stays empty.
    if (!ParseXml(xml.data(), document, error)) {
        ShowMessageBox(TranslateText("Failed to load layout.", "Misslyckades att ladda layout."), MbIconError,
                       MbOk);
        return false;
    }
    // A key entry that cannot be read only shows a message: the open still succeeds with empty
    // keys, and OpenMifareLayout may then take a companion ".key" file.
    if (entries >= 2) {
        QBuffer keys;
        keys.open(QIODevice::ReadWrite);
        if (ExtractSafeEntryToStream(1, keys) < 0)
            ShowMessageBox(TranslateText("Failed to load keys.", "Misslyckades att ladda nycklar."),
                           MbIconError, MbOk);
        else
            state().keys = linesToTabList(FromAnsi(keys.data()));
    }
    return true;
}

bool readPlainFile(const QString &fileName, XmlDocument &document)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The QFile message becomes the error text; a parse failure fills it through ParseXml.
        state().error = file.errorString();
        return false;
    }
    return ParseXml(file.readAll(), document, state().error);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    return WriteWholeFile(path, bytes, &state().error);
}

// "Filen <file> kunde inte skrivas: <cause>.", the file the user saves.
QString archiveProblem(const QString &fileName, const QString &cause)
{
    return TranslateText(QStringLiteral("The file %1 could not be written: %2."),
                         QStringLiteral("Filen %1 kunde inte skrivas: %2."))
        .arg(QFileInfo(fileName).fileName(), cause);
}

// A member waits in the temporary folder under a name the user never gave:
// its failure is told by the archive's name and the temporary folder. It
// is its owner's alone before a byte of it is written.
bool writeMember(const HeldScratchFolder &folder, const QString &name, const QByteArray &bytes,
                 const QString &fileName)
{
    // writeFile fills the code that TemporaryFolderProblem turns into text.
    int cause = 0;
    if (folder.writeFile(name, bytes, &cause))
        return true;
    state().error = archiveProblem(fileName, TemporaryFolderProblem(cause));
    return false;
}

constexpr char kSaveFolderStem[] = "vantix-chip-";

// Empty until SetChipLayoutSaveHook sets it; it stays set for every later save in the process.
std::function<void()> &savedMembersHook()
{
    static std::function<void()> hook;
    return hook;
}

// The name of the first key line Windows-1252 cannot store; the value, a
// key, is never shown.
QString unstorableKeyName(const QString &keys)
{
    // Returns the text before the first "=", or the whole line when it has none; the value after
    // "=" is never returned.
    for (const QString &line : keys.split(kTab))
        if (!IsAnsiRepresentable(line))
            return line.section(QLatin1Char('='), 0, 0);
    return {};
}

// The members are written into a private folder that goes with the archive
// built, so the sector keys never lie in clear in the shared temporary
// folder.
bool saveEnciphered(const QString &fileName, const XmlDocument &document)
{
    const QString &keys = state().keys;
    // Checked before any folder or file is made, so this failure touches nothing on disk.
    if (!IsAnsiRepresentable(keys)) {
        // The key lines are Windows-1252; nothing may turn into "?".
        state().error = archiveProblem(
            fileName, TranslateText(QStringLiteral("the key line %1 holds a character that Windows-1252 cannot "
                                                   "store"),
                                    QStringLiteral("nyckelraden %1 innehåller ett tecken som inte kan lagras i "
                                                   "Windows-1252"))
                          .arg(unstorableKeyName(keys)));
        return false;
    }
    // The members, the layout and the sector keys in clear, are written
    // into a private folder removed on every return; one a killed save
    // left, unchanged for the writers' hour, the next save removes.
    const HeldScratchFolder folder(TemporaryFolder(), QString::fromLatin1(kSaveFolderStem));
    if (!folder.made()) {
        state().error = archiveProblem(fileName, TemporaryFolderProblem(folder.error()));
        return false;
    }
    const QString base = ExtractFileNameOnly(fileName, false);
    const QString source = folder.path() + QLatin1Char('/');
    // Each file-list line is the member name, five TABs, then the folder path with its trailing
    // "/"; lines are joined by CRLF.
    const auto member = [&](const QString &name) { return name + QStringLiteral("\t\t\t\t\t") + source; };
    if (!writeMember(folder, base + QStringLiteral(".xml"), WriteXml(document), fileName))
        return false;
    QString fileList = member(base + QStringLiteral(".xml"));
    // With no keys, no ".key" member is written, and a later open sees fewer than two entries and
    // reads no key lines.
    if (!keys.isEmpty()) {
        QString text = keys;
        // Reverses linesToTabList: TABs become CRLF, and no final line break is added. ToAnsi then
        // encodes the text, which passed the Windows-1252 check above.
        text.replace(kTab, QStringLiteral("\r\n"));
        if (!writeMember(folder, base + QStringLiteral(".key"), ToAnsi(text), fileName))
            return false;
        fileList += QStringLiteral("\r\n") + member(base + QStringLiteral(".key"));
    }
    // Runs only once every member is on disk, before the archive exists.
    if (savedMembersHook())
        savedMembersHook()();
    if (CreateSafeArchive(fileList, fileName, CipherKeys().ChipLayoutArchiveKey,
                          QString::fromLatin1(kChipLayoutArchiveTitle), QString()))
        return true;
    // The archive's own file problem comes first; only when that is empty is the failure put down
    // to the temporary side.
    state().error = SafeArchiveFileProblem();
    if (state().error.isEmpty())
        state().error = archiveProblem(fileName, SafeArchiveTemporaryProblem());
    return false;
}

} // namespace

// A root with no children; OpenMifareLayout uses it when given neither a file name nor text.
QString NewMifareLayoutText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<mifarelayout>\r\n</mifarelayout>");
}

bool OpenMifareLayout(const QString &fileName, const QString &xmlText)
{
    OpenLayout &layout = state();
    // Keys are cleared before loading because openEnciphered writes them straight into the state.
    layout.open = false;
    layout.keys.clear();
    layout.document.reset();
    layout.error.clear();

    XmlDocument document;
    bool loaded = false;
    if (!fileName.isEmpty()) {
        // A missing path, or one that is not a regular file, fails with the error text left empty.
        if (!QFileInfo(fileName).isFile())
            return false;
        loaded = HasExtension(fileName, QStringLiteral("kvx")) ? openEnciphered(fileName, document)
                                                               : readPlainFile(fileName, document);
    } else {
        loaded = ParseXml(xmlText.isEmpty() ? NewMifareLayoutText() : xmlText, document, layout.error);
    }
    // A parse that yields no root counts as a failure; the document is then dropped and open stays
    // false.
    if (!loaded || !document.hasRoot)
        return false;
    layout.document = std::move(document);
    layout.open = true;
    // Only when the archive gave no keys: "card.kvx" without a key entry, or "card.xml", looks for
    // "card.key". A companion that cannot be read leaves the keys empty without a message.
    if (layout.keys.isEmpty() && !fileName.isEmpty()) {
        const QString companion = RemoveExtension(fileName) + QStringLiteral(".key");
        if (QFileInfo(companion).isFile())
            if (const auto lines = ReadAnsiLines(companion))
                layout.keys = lines->join(kTab);
    }
    layout.fileName = fileName;
    return true;
}

void SetChipLayoutSaveHook(std::function<void()> hook)
{
    // Replaces any earlier hook; an empty function turns the call off.
    savedMembersHook() = std::move(hook);
}

bool SaveMifareLayout(const QString &fileName)
{
    OpenLayout &layout = state();
    if (!layout.open || !layout.document)
        return false;
    // Cleared only after the open check, so a false for "no layout" keeps the earlier error.
    layout.error.clear();
    if (HasExtension(fileName, QStringLiteral("kvx")))
        return saveEnciphered(fileName, *layout.document);
    return writeFile(fileName, WriteXml(*layout.document));
}

// Always true, also when nothing was open.
bool CloseMifareLayout()
{
    state().document.reset();
    state().open = false;
    return true;
}

QString GetLayoutPassword()
{
    const XmlDocument *document = OpenMifareLayoutDocument();
    return document ? document->root.attribute(kPassword) : QString();
}

bool SetLayoutPassword(const QString &password)
{
    OpenLayout &layout = state();
    if (!layout.open || !layout.document)
        return false;
    // Rebuilds the list: each attribute named Password in any case is replaced at its position by
    // "Password" = digest, or dropped when the password is empty. Other empty attributes are
    // dropped too. For example, [Name="A", password="x", Note=""] with "secret" becomes [Name="A",
    // Password=MD5 of "secret"].
    XmlAttributes &attributes = layout.document->root.attributes;
    const QString digest = password.isEmpty() ? QString() : MD5OfText(password);
    XmlAttributes rewritten;
    bool placed = false;
    for (const auto &[name, value] : attributes) {
        if (SameTextCI(name, kPassword)) {
            placed = true;
            if (!digest.isEmpty())
                rewritten.append({kPassword, digest});
        } else if (!value.isEmpty()) {
            rewritten.append({name, value});
        }
    }
    // A new password with no existing attribute goes last.
    if (!placed && !digest.isEmpty())
        rewritten.append({kPassword, digest});
    attributes = rewritten;
    return true;
}

bool ListLayoutPlaceholders(QString &keyNames, QString &fieldNames)
{
    keyNames.clear();
    fieldNames.clear();
    const XmlDocument *document = OpenMifareLayoutDocument();
    if (!document)
        return false;
    // Key names come only from Sector attributes that contain "}", and they are kept whole. Every
    // name from Object texts goes to the field list, so KeyA="{Key_A}" lists "Key_A" as a key
    // name, while an Object "{Name:upper}" lists "Name" as a field.
    for (const XmlNode *sector : document->root.childElements(QStringLiteral("Sector"))) {
        for (const auto &attribute : sector->attributes) {
            if (!attribute.second.contains('}'))
                continue;
            for (const QString &name : BraceTokenNames(attribute.second)) {
                if (isKeyName(name))
                    addOnce(name, keyNames);
                else if (!isDataRest(name))
                    addOnce(fieldPart(name), fieldNames);
            }
        }
        for (const XmlNode *object : sector->childElements(QStringLiteral("Object")))
            for (const QString &name : BraceTokenNames(object->textContent()))
                if (!isDataRest(fieldPart(name)))
                    addOnce(fieldPart(name), fieldNames);
    }
    return true;
}

bool ListMifareSectors(QStringList &list)
{
    list.clear();
    const XmlDocument *document = OpenMifareLayoutDocument();
    if (!document)
        return false;
    for (const XmlNode *sector : document->root.childElements(QStringLiteral("Sector"))) {
        QString props;
        // Each attribute goes into the property string, followed by the count of Object children:
        // Num="1" with two Objects gives Num=1 and Objects=2.
        for (const auto &[name, value] : sector->attributes)
            props = SetPropValue(name, value, props);
        const auto objects = sector->childElements(QStringLiteral("Object")).size();
        list.append(SetPropInt(QStringLiteral("Objects"), props, qint64(objects)));
    }
    return true;
}

bool ListMifareLayoutNodes(QStringList &list)
{
    list.clear();
    const XmlDocument *document = OpenMifareLayoutDocument();
    if (!document)
        return false;
    // Iterates all children of the root, not only elements.
    for (const XmlNode &node : document->root.children)
        list.append(NodeToXml(node));
    return true;
}

bool MifareLayoutOpen()
{
    return state().open;
}

QString MifareLayoutFileName()
{
    return state().fileName;
}

// A reference into the shared state: edits change what the next ".kvx" save writes, and they
// survive Close.
QString &MifareLayoutKeys()
{
    return state().keys;
}

QString MifareLayoutError()
{
    return state().error;
}

const XmlDocument *OpenMifareLayoutDocument()
{
    const OpenLayout &layout = state();
    // The pointer stays valid only until the next open or close resets the document.
    return layout.open && layout.document ? &*layout.document : nullptr;
}

} // namespace vantix::devices
