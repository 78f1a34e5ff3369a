/*
 * Keeps up to ten undo entries and an index on the entry undo applies next. add() trims and
 * appends, stepBack() and stepForward() move the index, and the captions read the entries around
 * it.
 */
#include "editor/undo/undo_list.h"

namespace vantix::editor {

namespace {

QString entryCaption(const QString &verb, const UndoEntry &entry, const QStringList &words)
{
    // The kind picks its word, with UndoMove taking the first; a kind outside the list gives an
    // empty word.
    QString text = verb + u' ' + words.value(entry.kind - 1);
    if (!entry.before.description.isEmpty())
        text += u' ' + entry.before.description;
    return text;
}

void replaceIn(UndoPart &part, int oldIdentity, int newIdentity)
{
    for (UndoItem &item : part.items)
        if (item.object == oldIdentity)
            item.object = newIdentity;
}

} // namespace

void UndoList::add(UndoEntry entry)
{
    // At index -1, after everything has been undone, this erases every entry.
    m_entries.erase(m_entries.begin() + (m_index + 1), m_entries.end());
    m_entries.append(std::move(entry));
    // For example, an eleventh entry drops the oldest, leaving ten entries with the index at 9.
    while (m_entries.size() > kCapacity)
        m_entries.removeFirst();
    m_index = count() - 1;
}

void UndoList::clear()
{
    m_entries.clear();
    m_index = -1;
}

std::optional<UndoEntry> UndoList::stepBack()
{
    if (!canUndo())
        return std::nullopt;
    // Returns the entry at the index and then moves the index back one, so redo picks this entry
    // next.
    return m_entries.at(m_index--);
}

std::optional<UndoEntry> UndoList::stepForward()
{
    if (!canRedo())
        return std::nullopt;
    return m_entries.at(++m_index);
}

void UndoList::replaceObject(int oldIdentity, int newIdentity)
{
    for (UndoEntry &entry : m_entries) {
        replaceIn(entry.before, oldIdentity, newIdentity);
        replaceIn(entry.after, oldIdentity, newIdentity);
    }
}

QString UndoList::undoCaption(const QStringList &words) const
{
    return canUndo() ? entryCaption(QStringLiteral("Ångra"), m_entries.at(m_index), words) : QString();
}

QString UndoList::redoCaption(const QStringList &words) const
{
    return canRedo() ? entryCaption(QStringLiteral("Gör om"), m_entries.at(m_index + 1), words) : QString();
}

} // namespace vantix::editor
