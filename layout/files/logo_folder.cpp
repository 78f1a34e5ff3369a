#include "layout/files/logo_folder.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/files/contained_path.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/messages/message_sink.h"
#include "layout/layout_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vantix::layout {

namespace {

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

bool TempLogoFolder::Prepare(bool empty)
{
    m_current.clear();
    if (!exists()) {
        Remove();
        QString problem;
        m_path = MakeTemporaryFolder(QStringLiteral("LayoutEdit_LogoDir_"), &problem);
        if (m_path.isEmpty()) {
            ShowMessage({QCoreApplication::applicationName(),
                         LayoutText("Can not create folder", "Kan inte skapa mappen") + QStringLiteral(": ") +
                             problem,
                         MbIconInformation});
            return false;
        }
    }
    if (empty)
        Clear();
    return true;
}

void TempLogoFolder::Clear()
{
    m_current.clear();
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
    m_path.clear();
}

bool TempLogoFolder::exists() const
{
    return !m_path.isEmpty() && QDir(m_path).exists();
}

bool TempLogoFolder::holdsFiles() const
{
    return exists() && !QDir(m_path).entryList(QDir::Files | QDir::Hidden).isEmpty();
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
    for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden))
        if (file.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    return {};
}

bool TempLogoFolder::StoreLogoFile(const QString &name, const QByteArray &bytes)
{
    const QString fileName = MakeLogoFileName(name);
    if (fileName.isEmpty() || bytes.isEmpty() || !exists())
        return false;
    if (!findLogoFile(name).isEmpty())
        return false;
    const QString path = PathInsideFolder(m_path, fileName);
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool TempLogoFolder::LoadLogoFile(const QString &name)
{
    const QString file = findLogoFile(name);
    if (file.isEmpty())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    m_current = in.readAll();
    return true;
}

} // namespace vantix::layout
