#pragma once

#include "devices/chip_layout/xml_tree.h"

#include <QString>
#include <QStringList>

#include <functional>

// The chip layout: one XML document, open one at a time per process, that
// says what each sector of a Mifare Classic card carries. Three file forms:
// ".xml"; ".xml" with a companion ".key" (read, never written); and ".kvx",
// a protected archive of the XML and the key lines. The ".kvx" key is a
// setting with a built-in default, so the archive hides the sector keys
// from a casual look only.
namespace vantix::devices {

inline constexpr char kChipLayoutArchiveTitle[] = "Encrypted MifareLayout";

// The text of a new, empty layout.
QString NewMifareLayoutText();

// Replaces the open layout (also when it fails). With a file name the file
// is read (a missing file gives false); without one xmlText, or the new
// layout when that is empty too. True when the document has a root.
bool OpenMifareLayout(const QString &fileName, const QString &xmlText = {});
// ".kvx": the XML and the key lines as a protected archive; any other name:
// the XML alone. False when no layout is open or writing failed.
// A ".kvx" save writes its members into a private folder of the temporary
// folder that it removes on every return (one a killed save left, an hour
// old and held by no save, goes with the next save). False when no layout
// is open or writing failed, with the cause in MifareLayoutError().
bool SaveMifareLayout(const QString &fileName);
// Called once a ".kvx" save's members are written, before the archive is
// made: tests stop a save there.
void SetChipLayoutSaveHook(std::function<void()> hook);
bool CloseMifareLayout();

// The root's "Password" (the digest), "" when none or no layout is open.
QString GetLayoutPassword();
// Stores the digest of a non-empty password, removes it for an empty one;
// the root's other attributes keep their order (an empty one is dropped).
// False only when no layout is open.
bool SetLayoutPassword(const QString &password);

// The placeholder names of the open layout as TAB lists, each once: key
// names ("Key_..." / "Key ...") of the sector attributes, and the field
// names (cut at ":") of the attributes and the objects.
bool ListLayoutPlaceholders(QString &keyNames, QString &fieldNames);
// One property string per Sector: its attributes and "Objects".
bool ListMifareSectors(QStringList &list);
// The XML of every child of the root, one line each.
bool ListMifareLayoutNodes(QStringList &list);

// Open-layout state.
bool MifareLayoutOpen();
QString MifareLayoutFileName();
// The key lines "name=value" joined by TAB; the chip-layout field editor
// reads and replaces them.
QString &MifareLayoutKeys();
// Why the last open of a plain file failed (the parser's message), or the
// last save could not write its file (FileWriteProblem, or for a ".kvx"
// its temporary folder or key lines, naming the file).
QString MifareLayoutError();
// The open document, nullptr when none.
const XmlDocument *OpenMifareLayoutDocument();

} // namespace vantix::devices
