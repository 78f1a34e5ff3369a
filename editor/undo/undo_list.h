#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The layout editor's short list of undoable changes. An entry holds values,
// never editor pixels or addresses: each object is named by its identity and
// kept as its whole record (box in millimetres), so an entry survives a zoom
// change and records may hold any character. Undo steps back through the
// list, redo forward; a new entry drops what was undone.
namespace vantix::editor {

enum UndoKind : int {
    UndoMove = 1,
    UndoSize = 2,
    UndoDelete = 3,
    UndoAdjust = 4, // position and size together: the align commands
    UndoEdit = 5,   // a property change
};

// One object of an entry: its identity, its record, and for an edit the
// property values of the page shown (the record being the last of them).
struct UndoItem
{
    int object = 0;
    QString record;
    QStringList values;
    bool operator==(const UndoItem &) const = default;
};

// The selection at one moment: its description ("text", "barcodes" ...) and
// its objects in selection order.
struct UndoPart
{
    QString description;
    QList<UndoItem> items;
    bool operator==(const UndoPart &) const = default;
};

struct UndoEntry
{
    int kind = UndoMove;
    UndoPart before;
    UndoPart after; // empty for a delete: its before part holds what went
};

class UndoList
{
public:
    static constexpr int kCapacity = 10;

    // Drops the entries after the current one, appends, keeps the newest ten;
    // the new entry becomes the one undo applies next.
    void add(UndoEntry entry);
    void clear();

    bool isEmpty() const { return m_entries.isEmpty(); }
    int count() const { return int(m_entries.size()); }
    // The entry undo applies next; -1 when none.
    int index() const { return m_index; }
    const UndoEntry &entry(int i) const { return m_entries.at(i); }
    bool canUndo() const { return !m_entries.isEmpty() && m_index >= 0; }
    bool canRedo() const { return m_index < count() - 1; }

    // The entry to undo, the index moving back; nothing when undo is off.
    std::optional<UndoEntry> stepBack();
    // The entry to redo, the index moving forward; nothing when redo is off.
    std::optional<UndoEntry> stepForward();

    // An object built again under a new identity: every entry now names it so.
    void replaceObject(int oldIdentity, int newIdentity);

    // "Ångra <word>[ <description>]" for the entry at the index and "Gör om
    // ..." for the one after it; "" when the command is off. words: the five
    // undo words in kind order.
    QString undoCaption(const QStringList &words) const;
    QString redoCaption(const QStringList &words) const;

private:
    QList<UndoEntry> m_entries;
    int m_index = -1;
};

} // namespace vantix::editor
