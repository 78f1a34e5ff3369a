#pragma once

#include "editor/page_setup/list_layout.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QTreeWidget;

// "Listlayoutegenskaper" with its column editor: the page, margins,
// caption and row fonts, border lines, fixed or variable columns and the
// table of a list layout.
namespace vantix::editor {

class A4PageGroup;
class TLinjalx;

// "Ny kollumn" / "Ändra kollumn": a data field, an optional caption and the
// width, set by typing or by dragging the marker along a ruler.
class TdlgEditCol : public QDialog
{
    Q_OBJECT
public:
    TdlgEditCol(const QStringList &fields, bool editing, QWidget *parent = nullptr);
    // Editing: the column's field and caption; new: the field after the previous column's.
    void setColumn(const QString &columnText, const QString &width);
    void setNewColumn(const QString &previousColumn, const QString &width);
    // The field, "=" and the caption when there is one, TAB, the width.
    QString result() const;
    QLineEdit *widthEdit() const { return m_edit1; }
    QLabel *marker() const { return m_image1; }
    QScrollArea *scrollBox() const { return m_scroll; }
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void widthTyped();
    void markerMoved();
    void centreOnMarker();
    void timerTick();
    int scroll() const;

    QComboBox *m_comboBox1 = nullptr;
    QLineEdit *m_edDisplay = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QScrollArea *m_scroll = nullptr;
    TLinjalx *m_ruler = nullptr;
    QLabel *m_image1 = nullptr;
    QTimer *m_timer1 = nullptr;
    bool m_dragging = false;
    int m_dragOffset = 0;
};

struct ListDialogContext
{
    QStringList fields;
    QString programFolder;
    bool dialogMode = true; // the table group is hidden
};

class TdlgListProp : public QDialog
{
    Q_OBJECT
public:
    TdlgListProp(const layout::ListLayoutSettings &settings, const ListDialogContext &context,
                 QWidget *parent = nullptr);
    ListLayoutInput input() const;
    // The settings on OK: the texts checked and applied, then fonts,
    // colours and lines. "" when applied, else the message.
    QString apply(layout::ListLayoutSettings &settings) const;
    void accept() override;
    QTreeWidget *columns() const { return m_lvCol; }
    void btNewClick();
    void btEditClick();
    void btDeleteClick();

private:
    struct FontGroup
    {
        QComboBox *name = nullptr;
        QComboBox *size = nullptr;
        QComboBox *colour = nullptr;
        QToolButton *bold = nullptr;
        QToolButton *italic = nullptr;
        QPlainTextEdit *example = nullptr;
    };
    QGroupBox *buildFontGroup(const char *name, const char *caption, const char *prefix, FontGroup &group);
    void fillFontGroup(FontGroup &group, const QFont &font, const QString &size, qint64 colour);
    void updateExample(const FontGroup &group);
    QFont fontOf(const FontGroup &group) const;
    void columnModeChanged();
    void addColumnItem(const QString &column, const QString &width);

    ListDialogContext m_context;
    A4PageGroup *m_page = nullptr;
    QLineEdit *m_eTop = nullptr;
    QLineEdit *m_eBottom = nullptr;
    QLineEdit *m_eLeft = nullptr;
    QLineEdit *m_eRight = nullptr;
    FontGroup m_colFont;
    FontGroup m_rowFont;
    QRadioButton *m_rbVariable = nullptr;
    QRadioButton *m_rbFixed = nullptr;
    QTreeWidget *m_lvCol = nullptr;
    QPushButton *m_btNew = nullptr;
    QPushButton *m_btEdit = nullptr;
    QPushButton *m_btDelete = nullptr;
    QCheckBox *m_ckColLines = nullptr;
    QCheckBox *m_ckRowLines = nullptr;
    QComboBox *m_cbLinesColor = nullptr;
    QComboBox *m_cbLinesSize = nullptr;
    QGroupBox *m_gbOther = nullptr;
    QComboBox *m_cbTable = nullptr;
};

// Shows the list dialog; true with the settings replaced on OK.
bool EditListProperties(layout::ListLayoutSettings &settings, const ListDialogContext &context,
                        QWidget *parent = nullptr);

} // namespace vantix::editor
