#pragma once

#include <QDialog>
#include <QString>

class QMenu;
class QTextEdit;

namespace vantix::layout {
class FieldNameMap;
}

// "Kodning": the three magnetic-stripe track texts with their data-field
// tokens coloured. The texts are stored as composite texts, so fixed text
// holding '"' or '!' is refused.
namespace vantix::editor {

class TdlgMag : public QDialog
{
    Q_OBJECT
public:
    TdlgMag(const QString (&tracks)[3], const layout::FieldNameMap &map, QWidget *parent = nullptr);
    QTextEdit *track(int index) const { return m_tracks[index]; }
    QString trackText(int index) const;
    void accept() override;

private:
    void popupFor(QTextEdit *edit, const QPoint &pos);

    const layout::FieldNameMap &m_map;
    QTextEdit *m_tracks[3] = {};
    QMenu *m_pmInsertField = nullptr;
};

// The track whose text the composite form cannot store, -1 when all can.
int FirstUnstorableTrack(const QString (&tracks)[3], const layout::FieldNameMap &map);
// Shows the dialog; true with the three texts replaced on OK.
bool EditTrackTexts(QString (&tracks)[3], const layout::FieldNameMap &map, QWidget *parent = nullptr);

} // namespace vantix::editor
