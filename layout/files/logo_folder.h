#pragma once

#include <QByteArray>
#include <QString>

// The editor's private folder holding the images of the open layout, one
// flat file per image named by MakeLogoFileName of its stored name. It is
// made in the program's temporary folder (TemporaryFolder()) and removed
// with the object.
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

    // Creates the folder when missing; empties it when asked. False (after
    // telling the user) when it cannot be created: images then come from files.
    bool Prepare(bool empty);
    void Clear();
    void Remove();

    bool exists() const;
    bool holdsFiles() const;
    QString path() const;

    // Keeps the first copy of a name; empty images and empty names are not stored.
    bool StoreLogoFile(const QString &name, const QByteArray &bytes);
    // Loads the image of that name (found ignoring case) into currentImage().
    bool LoadLogoFile(const QString &name);
    const QByteArray &currentImage() const { return m_current; }
    // The file of that name in the folder, "" when none.
    QString findLogoFile(const QString &name) const;

private:
    QString m_path; // "" until made
    QByteArray m_current;
};

} // namespace vantix::layout
