/*
 * Maps image names to flat files in a private temporary folder, falling back to memory when the
 * folder cannot take them. Every name goes through MakeLogoFileName and is keyed in lower case, so
 * m_stored, m_empty and the folder scan in findLogoFile all ignore case. Prepare makes the folder
 * before any image is stored. StoreLogoFile keeps bytes in Held only when the write fails, and
 * logoBytes and LoadLogoFile prefer those held bytes to the folder. KeepEmpty marks a name as
 * deliberately empty, and Forget drops both the marks and the file.
 */
#include "layout/files/logo_folder.h"
#include "foundation/files/whole_file.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/files/contained_path.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/messages/message_sink.h"
#include "layout/layout_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace vantix::layout {

namespace {

// ANSI control codes 0–31, 127–144 and 147–159 count as unsafe, as do the listed punctuation
// characters. A negative code from CharToAnsi skips the range test, leaving only the punctuation
// check.
bool unsafeChar(QChar ch)
{
    const int code = CharToAnsi(ch);
    if (code >= 0 && (code <= 31 || (code >= 127 && code <= 144) || (code >= 147 && code <= 159)))
        return true;
    return QStringView(u"\"*/:<>?|\\").contains(ch);
}

} // namespace

QString MakeLogoFileName(const QString &name)
{
    QString result = name;
    for (qsizetype i = 0; i < result.size(); ++i) {
        // Only a dot at index size-4 survives. For example, in "a.b.jpg" (7 characters) the dot at
        // index 1 becomes "_" and the dot at index 3 stays, giving "a_b.jpg".
        if (unsafeChar(result[i]) || (result[i] == '.' && i != result.size() - 4))
            result[i] = '_';
    }
    return result;
}

TempLogoFolder::TempLogoFolder() = default;

TempLogoFolder::~TempLogoFolder()
{
    Remove();
}

// m_current is always dropped here, while held images are dropped only when empty is true.
bool TempLogoFolder::Prepare(bool empty)
{
    m_current.clear();
    if (empty)
        m_stored.clear();
    if (!exists()) {
        // A folder gone meanwhile is made anew; what is held stays held.
        m_path.clear();
        QString problem;
        m_path = MakeTemporaryFolder(QStringLiteral("LayoutEdit_LogoDir_"), &problem);
        if (m_path.isEmpty()) {
            ShowMessage({QCoreApplication::applicationName(),
                         LayoutText("Can not create folder", "Kan inte skapa mappen") + QStringLiteral(": ") +
                             problem + QLatin1Char('.'),
                         MbIconInformation});
            return false;
        }
    }
    // Clear runs after the folder is ensured, so leftover files in a reused folder are deleted as
    // well.
    if (empty)
        Clear();
    return true;
}

void TempLogoFolder::Clear()
{
    m_current.clear();
    m_stored.clear();
    m_empty.clear();
    // Without a folder, only the in-memory state is reset.
    if (!exists())
        return;
    QDir dir(m_path);
    for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(file);
}

void TempLogoFolder::Remove()
{
    Clear();
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    // With m_path empty, exists() turns false and a later Prepare makes a fresh folder.
    m_path.clear();
}

bool TempLogoFolder::exists() const
{
    return !m_path.isEmpty() && QDir(m_path).exists();
}

bool TempLogoFolder::holdsFiles() const
{
    // Files present in the folder but never recorded in m_stored also count.
    return !m_stored.empty() || (exists() && !QDir(m_path).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QString TempLogoFolder::path() const
{
    return m_path;
}

QString TempLogoFolder::findLogoFile(const QString &name) const
{
    const QString fileName = MakeLogoFileName(name);
    if (fileName.isEmpty() || !exists())
        return {};
    const QDir dir(m_path);
    // The folder listing is scanned rather than the path being built, so a file whose name differs
    // only in case still matches.
    for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden))
        if (file.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    return {};
}

bool TempLogoFolder::writeToFolder(const QString &fileName, const QByteArray &bytes) const
{
    if (!exists())
        return false;
    // An empty path from PathInsideFolder stops the write.
    const QString path = PathInsideFolder(m_path, fileName);
    if (path.isEmpty())
        return false;
    // Nothing of a failed write stays to be taken for the image.
    return WriteWholeFile(path, bytes);
}

bool TempLogoFolder::StoreLogoFile(const QString &name, const QByteArray &bytes)
{
    const QString fileName = MakeLogoFileName(name);
    if (fileName.isEmpty() || bytes.isEmpty())
        return false;
    const QString key = fileName.toLower();
    // A name already stored, or already present as a file, is refused. The first copy of a name is
    // therefore kept, and later duplicates return false.
    if (m_stored.count(key) || !findLogoFile(name).isEmpty())
        return false;
    Held held{name, {}};
    // A successful write leaves Held.bytes empty, which readers take as a signal to read the file
    // instead.
    if (!writeToFolder(fileName, bytes))
        held.bytes = bytes;
    m_stored.emplace(key, std::move(held));
    return true;
}

QByteArray TempLogoFolder::logoBytes(const QString &name) const
{
    const auto held = m_stored.find(MakeLogoFileName(name).toLower());
    // Held bytes win. If a stored image's file was deleted and no bytes are held, the result is
    // empty even though hasLogo stays true.
    if (held != m_stored.end() && !held->second.bytes.isEmpty())
        return held->second.bytes;
    const QString file = findLogoFile(name);
    if (file.isEmpty())
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

bool TempLogoFolder::LoadLogoFile(const QString &name)
{
    const auto held = m_stored.find(MakeLogoFileName(name).toLower());
    if (held != m_stored.end() && !held->second.bytes.isEmpty()) {
        // On failure m_current is left unchanged, so the previously loaded image remains.
        m_current = held->second.bytes;
        return true;
    }
    const QString file = findLogoFile(name);
    if (file.isEmpty())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    m_current = in.readAll();
    return true;
}

bool TempLogoFolder::hasLogo(const QString &name) const
{
    // This is also true for a file sitting in the folder that was never stored through
    // StoreLogoFile.
    return m_stored.count(MakeLogoFileName(name).toLower()) > 0 || !findLogoFile(name).isEmpty();
}

void TempLogoFolder::KeepEmpty(const QString &name)
{
    const QString fileName = MakeLogoFileName(name);
    // A name that already has an image is not marked. keptEmpty also rechecks hasLogo, so a later
    // StoreLogoFile overrides the mark.
    if (!fileName.isEmpty() && !hasLogo(name))
        m_empty.insert(fileName.toLower());
}

bool TempLogoFolder::keptEmpty(const QString &name) const
{
    return m_empty.count(MakeLogoFileName(name).toLower()) > 0 && !hasLogo(name);
}

void TempLogoFolder::Forget(const QString &name)
{
    m_empty.erase(MakeLogoFileName(name).toLower());
    // Both marks go and the file is deleted, so imageBytes falls through to the image's own file
    // on disk.
    m_stored.erase(MakeLogoFileName(name).toLower());
    if (const QString file = findLogoFile(name); !file.isEmpty())
        QFile::remove(file);
}

} // namespace vantix::layout
