#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>

class QComboBox;
class QFrame;
class QScrollArea;

// "Inmatningsfält": how many columns a group of the card editor's inputs
// uses and the order of its fields, which the user changes by dragging
// the fields' panels.
namespace vantix::app {

class TdlgFieldLayout : public QDialog
{
    Q_OBJECT
public:
    TdlgFieldLayout(int columns, const QStringList &fieldList, QWidget *parent = nullptr);

    int columnMode() const;
    // The column names in the order the panels now stand.
    const QStringList &fieldOrder() const { return m_order; }
    QComboBox *cbFieldLayout() const { return m_layout; }
    QScrollArea *scrollBox() const { return m_box; }
    // The panel of a column (its Hint), or null.
    QFrame *panelOf(const QString &column) const;
    // Columns in use for the current choice and box.
    int columnCount() const;
    void ReorderFieldPanels();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void RebuildFieldPanels();
    QFrame *CreateFieldPanel(int position, const QString &name, int cellWidth);
    int cellWidth() const;

    QStringList m_items;
    QStringList m_order;
    QComboBox *m_layout = nullptr;
    QScrollArea *m_box = nullptr;
    QWidget *m_content = nullptr;
    QFrame *m_dragged = nullptr;
    QPoint m_grab;
    bool m_busy = false;
};

// OK writes the chosen column mode and the re-ordered column names (bare
// names) back and gives true; Cancel changes nothing.
bool ChooseFieldLayout(int &columns, QString &fieldList);

} // namespace vantix::app
