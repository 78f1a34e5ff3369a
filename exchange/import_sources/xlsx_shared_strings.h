#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The shared texts of an .xlsx workbook, which its cells name by position.
// A workbook may hold hundreds of megabytes of them: the first are held in
// memory as UTF-8, the rest go to a table of their own in the private store
// and are looked up by position, so that many or long shared texts cost
// what the store costs rather than their size in memory.
class QSqlQuery;

namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

// The shared texts held in memory, their UTF-8 and 4 bytes each for where
// it ends, at most.
inline constexpr qint64 kHeldSharedTextBytes = qint64(16) << 20;
// The texts past them are stored a run of texts that follow one another to
// a row, this many at most or, but for one text alone, this many bytes:
// writers number the texts as their cells first use them, so a sheet asks
// for the stored ones mostly one after another.
inline constexpr qsizetype kStoredSharedTextRun = 256;
inline constexpr qsizetype kStoredSharedTextRunBytes = 32 << 10;

class XlsxSharedStrings
{
public:
    // The table in the store is named unlike every table there and every
    // name in avoid (the sheets', which become tables), ignoring case.
    XlsxSharedStrings(database::DbConnection &store, const QStringList &avoid);
    // Takes the table out of the store.
    ~XlsxSharedStrings();
    XlsxSharedStrings(const XlsxSharedStrings &) = delete;
    XlsxSharedStrings &operator=(const XlsxSharedStrings &) = delete;

    // The next text; false, with the store's reason, when it could not be
    // kept. The texts added go to the store in one transaction of their own,
    // which finishAdding commits; no other may be open until then.
    bool add(const QString &text, QString *error);
    bool finishAdding(QString *error);
    // Forgets every text.
    void clear();

    qint64 size() const { return qint64(m_held.ends.size()) + m_stored; }
    // The text at index (0 <= index < size()) and its UTF-8 bytes; false,
    // with the store's reason, when it could not be read.
    bool text(qint64 index, QString *text, qint64 *bytes, QString *error);

private:
    // Texts one after another in UTF-8, and where each ends.
    struct Run
    {
        QByteArray texts;
        std::vector<quint32> ends;
        qsizetype size() const { return qsizetype(ends.size()); }
        void add(const QByteArray &text);
        QByteArray at(qsizetype i, qint64 *bytes) const;
    };
    // A run read back from the store, by its row.
    struct ReadRun
    {
        qsizetype row = -1;
        Run run;
    };

    bool fail(const QString &why, QString *error);
    bool storeRun(QString *error);
    const Run *storedRun(qsizetype row, QString *error);
    void dropTable();

    database::DbConnection &m_store;
    QStringList m_avoid; // case-folded
    Run m_held;
    QString m_table;       // empty until a text goes to the store
    bool m_adding = false; // the store's transaction is open
    qint64 m_stored = 0;   // texts past the held ones, the pending run's too
    Run m_pending;
    std::vector<qint64> m_runFirst; // the first stored text of each stored run, by row
    std::unique_ptr<QSqlQuery> m_insert;
    std::unique_ptr<QSqlQuery> m_select;
    std::vector<ReadRun> m_read; // the runs read last, the latest first
};

} // namespace vantix::exchange
