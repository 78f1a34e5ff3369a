#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <set>

// The editor's private folder holding the images of the open layout, one
// flat file per image named by MakeLogoFileName of its stored name. It is
// made in the program's temporary folder (TemporaryFolder()) and removed
// with the object. An image the folder cannot take (it cannot be made, is
// full or not writable) is held in memory instead, so that a save writes
// back every image it was given.
namespace vantix::layout {

// Unsafe file-name characters, "\" and every dot but the one before a
// three-letter extension become "_" ("\logo\firma.jpg" -> "_logo_firma.jpg").
QString MakeLogoFileName(const QString &name);

class TempLogoFolder
{
public:
    TempLogoFolder();
    ~TempLogoFolder();
    TempLogoFolder(const TempLogoFolder &) = delete;
    TempLogoFolder &operator=(const TempLogoFolder &) = delete;

    // Creates the folder when missing; empties it (and what is held) when
    // asked. False (after telling the user) when it cannot be created:
    // images stored then are held in memory.
    bool Prepare(bool empty);
    void Clear();
    void Remove();

    bool exists() const;
    // Images in the folder or held in memory.
    bool holdsFiles() const;
    QString path() const;

    // Keeps the first copy of a name; empty images and empty names are not
    // stored. Held in memory when the folder cannot take it.
    bool StoreLogoFile(const QString &name, const QByteArray &bytes);
    // Loads the image of that name (found ignoring case) into currentImage().
    bool LoadLogoFile(const QString &name);
    const QByteArray &currentImage() const { return m_current; }
    // The bytes of that name, from memory or the folder; empty when none.
    QByteArray logoBytes(const QString &name) const;
    // The file of that name in the folder, "" when none.
    QString findLogoFile(const QString &name) const;
    // True when an image of that name was stored (and not forgotten).
    bool hasLogo(const QString &name) const;
    // The layout opened held the image of that name empty: it is kept so,
    // not taken from a file, until forgotten or an image of the name is
    // stored.
    void KeepEmpty(const QString &name);
    bool keptEmpty(const QString &name) const;
    // The image of that name is no longer the stored one (its object took
    // a new picture): it is dropped, and taken from its file again.
    void Forget(const QString &name);

private:
    bool writeToFolder(const QString &fileName, const QByteArray &bytes) const;

    QString m_path; // "" until made
    QByteArray m_current;
    // Every image stored, by its lower-case logo file name: its name as
    // stored, and its bytes when the folder could not take them.
    struct Held
    {
        QString name;
        QByteArray bytes;
    };
    std::map<QString, Held> m_stored;
    std::set<QString> m_empty; // lower-case logo file names

};

} // namespace vantix::layout
