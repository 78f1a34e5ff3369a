#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;

// "Flytta objekt": moves the selection by a typed offset in millimetres,
// or a copy of it.
namespace vantix::editor {

class TdlgMove : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgMove(QWidget *parent = nullptr);
    QLineEdit *xEdit() const { return m_x; }
    QLineEdit *yEdit() const { return m_y; }
    QCheckBox *copyBox() const { return m_copy; }
    // X, TAB, Y, TAB, then "1" when a copy is asked for.
    QString result() const;

private:
    QLineEdit *m_x = nullptr;
    QLineEdit *m_y = nullptr;
    QCheckBox *m_copy = nullptr;
};

// The dialog's result text; "" when cancelled.
QString MoveDialog(QWidget *parent = nullptr);

struct MoveRequest
{
    QString x, y; // mm as typed
    bool copy = false;
};
// Nothing for the empty (cancelled) result.
std::optional<MoveRequest> ParseMoveDialogResult(const QString &result);

} // namespace vantix::editor
