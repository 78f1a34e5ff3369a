/*
 * Builds the two list-layout dialogs. TdlgEditCol edits one column: a field from the list, an
 * optional caption and a width, either typed or set by dragging a marker over a
 * 4-pixels-per-millimetre ruler. The width text and the marker are kept in step both ways, and a
 * timer scrolls the ruler while the marker rests at either edge. TdlgListProp fills page size,
 * margins, two font groups, the column list, border lines and a table from ListLayoutSettings, and
 * opens TdlgEditCol for new and changed columns. Its apply() replaces the target settings only
 * when nothing was refused.
 */
#include "editor/page_setup/page_setup_controls.h"
#include "editor/page_setup/list_layout_dialog.h"

#include "editor/page_setup/card_size.h"
#include "editor/page_setup/page_setup_controls.h"
#include "editor/canvas/ruler.h"
#include "foundation/language/language.h"
#include "foundation/controls/form_controls.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/number_text.h"
#include "foundation/numbers/rounding.h"
#include "foundation/language/translate_form.h"
#include "foundation/graphics/win_color.h"
#include "layout/fields/field_name_map.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// 848 pixels match 212 mm at the 4 pixels per millimetre used by MarkerWidthText and
// MarkerValueForWidth.
constexpr int kRulerPixels = 848; // 212 mm
constexpr int kScrollBoxWidth = 161;
// Equals the marker picture's width; the viewport width minus this value is the marker's rightmost
// x.
constexpr int kMarkerWidth = 13;
// The marker's leftmost x inside the viewport; the edge scrolling in timerTick tests for exactly
// this value.
constexpr int kMarkerMin = 3;
// Index of the "other colour" entry, one past the sixteen table colours, matching what
// ListColourIndex returns for unlisted values.
constexpr int kOtherColour = 16;

// The names are paired by position with ListColourTable.
const char *const kColourNames[16] = {"Svart", "Mörkröd", "Mörkgrön", "Olivgrön", "Mörkblå",      "Lila",
                                      "Mörk turkos", "Mörkgrå", "Ljusgrå", "Röd", "Grön", "Gul",
                                      "Blå", "Magenta", "Turkos", "Vit"};

// A 16 x 12 swatch of the colour with a black frame, used as the combo entry's icon.
QIcon swatch(qint64 colour)
{
    QPixmap picture(16, 12);
    picture.fill(ColorFromWin(std::int32_t(colour)));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 11);
    return QIcon(picture);
}

QComboBox *colourList(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < 16; ++i)
        list->addItem(swatch(ListColourTable()[i]), QString::fromUtf8(kColourNames[i]), ListColourTable()[i]);
    list->addItem(TranslateText(QStringLiteral("Other color"), QStringLiteral("Annan färg")) + QStringLiteral("..."),
                  qint64(0));
    return list;
}

void selectColour(QComboBox *list, qint64 colour)
{
    const int index = ListColourIndex(colour);
    // A colour outside the table is kept in the other entry's data and swatch, so colourOf later
    // returns it unchanged.
    if (index == kOtherColour) {
        list->setItemData(kOtherColour, colour);
        list->setItemIcon(kOtherColour, swatch(colour));
    }
    list->setCurrentIndex(index);
}

qint64 colourOf(const QComboBox *list)
{
    // The value is the current item's data, so for the other entry it is whatever colour was last
    // stored there.
    return list->currentData().toLongLong();
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel *caption(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void selectOrShow(QComboBox *combo, const QString &text)
{
    // MatchFixedString compares without regard to case. Text that is not found goes into the edit
    // field, which only shows on an editable combo; both callers pass editable ones.
    const int i = combo->findText(text, Qt::MatchFixedString);
    if (i >= 0)
        combo->setCurrentIndex(i);
    else
        combo->setEditText(text);
}

} // namespace

// ---- the column editor

TdlgEditCol::TdlgEditCol(const QStringList &fields, bool editing, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEditCol"));
    setWindowTitle(editing ? TranslateText(QStringLiteral("Edit column"), QStringLiteral("Ändra kollumn"))
                           : TranslateText(QStringLiteral("New column"), QStringLiteral("Ny kollumn")));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_comboBox1 = new QComboBox(this);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_comboBox1->addItems(fields);
    m_edDisplay = lineEdit(this, "edDisplay", QString());
    m_edit1 = lineEdit(this, "Edit1", QString());
    form->addRow(caption(this, "Label1", "Datafält"), m_comboBox1);
    form->addRow(caption(this, "Label2", "Benämning"), m_edDisplay);
    form->addRow(caption(this, "Label3", "Bredd"), m_edit1);
    layout->addLayout(form);

    // The box is narrower than the ruler strip, so the horizontal scroll bar decides which 161 of
    // the 848 pixels show.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    m_scroll->setFixedWidth(kScrollBoxWidth);
    m_scroll->setFixedHeight(52);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget;
    strip->setFixedSize(kRulerPixels, 30);
    m_ruler = new TLinjalx(strip);
    m_ruler->setObjectName(QStringLiteral("Linjalx1"));
    m_ruler->SetSida(TLinjalxSida::lsTop);
    m_ruler->setGeometry(0, 0, kRulerPixels, 20);
    m_scroll->setWidget(strip);
    // The marker stays in the visible box; the view scrolls under it.
    m_image1 = new QLabel(m_scroll->viewport());
    m_image1->setObjectName(QStringLiteral("Image1"));
    QPixmap pointer(kMarkerWidth, 12);
    pointer.fill(Qt::transparent);
    {
        QPainter painter(&pointer);
        painter.setBrush(Qt::black);
        // The pointer's tip is at x 6 of the 13-pixel picture.
        painter.drawPolygon(QPolygon({QPoint(0, 11), QPoint(6, 0), QPoint(12, 11)}));
    }
    m_image1->setPixmap(pointer);
    m_image1->setFixedSize(kMarkerWidth, 12);
    // y 20 places the marker directly under the 20-pixel-high ruler.
    m_image1->move(kMarkerMin, 20);
    // The dialog filters the marker's mouse events to drag it (see eventFilter).
    m_image1->installEventFilter(this);
    layout->addWidget(m_scroll);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // Every 500 ms timerTick checks whether the marker rests at an edge, and if the ruler can move
    // further it scrolls 40 pixels, which is 10 mm.
    m_timer1->setInterval(500);
    connect(m_timer1, &QTimer::timeout, this, [this] { timerTick(); });
    m_timer1->start();

    layout->addWidget(OkCancelButtons(this));
    TranslateForm(this, QString(), true);
    // Connected last, so the width placed later by setColumn or setNewColumn moves the marker
    // through widthTyped.
    connect(m_edit1, &QLineEdit::textChanged, this, [this] { widthTyped(); });
}

void TdlgEditCol::setColumn(const QString &columnText, const QString &width)
{
    // A field that is not in the list selects the first entry, and an empty width becomes "40,00".
    const ListColumn column = SplitListColumn(columnText);
    const int i = m_comboBox1->findText(column.field, Qt::MatchFixedString);
    m_comboBox1->setCurrentIndex(std::max(0, i));
    m_edDisplay->setText(column.caption);
    m_edit1->setText(width.isEmpty() ? QStringLiteral("40,00") : width);
}

void TdlgEditCol::setNewColumn(const QString &previousColumn, const QString &width)
{
    QStringList fields;
    for (int i = 0; i < m_comboBox1->count(); ++i)
        fields << m_comboBox1->itemText(i);
    // indexOf is case-sensitive here, although NextColumnField matched ignoring case; a miss falls
    // back to entry 0.
    m_comboBox1->setCurrentIndex(std::max(0, int(fields.indexOf(NextColumnField(fields, previousColumn)))));
    m_edDisplay->clear();
    m_edit1->setText(width);
}

QString TdlgEditCol::result() const
{
    // The result is "field[=caption]", a TAB and the width. accept() refuses TAB in all three
    // texts, so the caller's split on TAB yields exactly these two parts.
    return ListColumnText(m_comboBox1->currentText(), m_edDisplay->text()) + '\t' + m_edit1->text();
}

void TdlgEditCol::accept()
{
    // Columns and widths are stored joined by ";", items end at TAB.
    const QString texts[3] = {m_comboBox1->currentText(), m_edDisplay->text(), m_edit1->text()};
    for (const QString &text : texts) {
        if (text.contains(';') || text.contains('\t')) {
            ShowMessageBoxFlags(TranslateText(QStringLiteral("A column cannot hold ; or TAB."),
                                              QStringLiteral("En kolumn kan inte innehålla ; eller TAB.")),
                                MbIconError);
            return;
        }
    }
    // The width must read as a positive number of millimetres through ReadPositiveMm.
    if (!ReadPositiveMm(m_edit1->text())) {
        ShowMessageBoxFlags(TranslateFmt(QStringLiteral("%s is not a valid number."),
                                         QStringLiteral("%s är inte ett giltigt tal."), {m_edit1->text()}),
                            MbIconError);
        return;
    }
    QDialog::accept();
}

int TdlgEditCol::scroll() const
{
    return m_scroll->horizontalScrollBar()->value();
}

void TdlgEditCol::widthTyped()
{
    // While dragging, markerMoved writes the text, so the marker must not be moved back from here.
    // An invalid width leaves the marker where it is.
    if (m_dragging || !ReadPositiveMm(m_edit1->text()))
        return;
    const int value = MarkerValueForWidth(m_edit1->text());
    // The ruler scrolls to put the width's pixel in the middle of the viewport. QScrollBar clamps
    // the value to its range, so near either end the marker sits off-centre. Example: "40" gives
    // 160; with the scroll clamped to 0, the marker goes to x 155.
    m_scroll->horizontalScrollBar()->setValue(value - m_scroll->viewport()->width() / 2);
    m_image1->move(value - scroll() - 5, m_image1->y());
}

void TdlgEditCol::markerMoved()
{
    // The blocker keeps textChanged from reaching widthTyped, which would otherwise re-scroll the
    // view under the user's drag.
    const QSignalBlocker block(m_edit1);
    m_edit1->setText(MarkerWidthText(m_image1->x(), scroll()));
}

void TdlgEditCol::centreOnMarker()
{
    // Re-centres on the marker's current value after a drag. The marker is then moved by the same
    // amount the view scrolled, so its value and the width text stay unchanged.
    const int value = m_image1->x() + scroll() + 5;
    m_scroll->horizontalScrollBar()->setValue(value - m_scroll->viewport()->width() / 2);
    m_image1->move(value - scroll() - 5, m_image1->y());
}

void TdlgEditCol::timerTick()
{
    // The same rightmost x the drag clamps to, so a marker dragged hard right sits exactly on it.
    const int limit = m_scroll->viewport()->width() - kMarkerWidth;
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // At the right edge, the view scrolls 40 pixels on and the new width is written, so holding
    // the marker there adds 10 mm every 500 ms until the ruler ends. The left edge works the same
    // way down to scroll 0.
    if (m_image1->x() == limit && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 40);
        markerMoved();
    } else if (m_image1->x() == kMarkerMin && bar->value() > 0) {
        bar->setValue(std::max(0, bar->value() - 40));
        markerMoved();
    }
}

bool TdlgEditCol::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image1) {
        // The cast is only used in the three mouse cases below.
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_dragging = true;
            // Records the grab point inside the marker, so a move keeps that point under the
            // cursor instead of jumping the marker's left edge there.
            m_dragOffset = int(mouse->position().x());
            return true;
        case QEvent::MouseMove:
            if (m_dragging) {
                // The cursor is mapped into the viewport, the grab offset is removed, and the
                // result is clamped between kMarkerMin and the right limit.
                const int x = m_image1->mapToParent(mouse->position().toPoint()).x() - m_dragOffset;
                const int limit = m_scroll->viewport()->width() - kMarkerWidth;
                m_image1->move(std::clamp(x, kMarkerMin, limit), m_image1->y());
                markerMoved();
            }
            return true;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            // Release ends the drag and scrolls so that the chosen width comes to the middle.
            centreOnMarker();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the list dialog

QGroupBox *TdlgListProp::buildFontGroup(const char *name, const char *title, const char *prefix, FontGroup &group)
{
    // The prefix builds every object name: "Col" gives "cbColFontName", "cbColFontSize",
    // "cbColFontColor", "btColBold", "btColItalic" and "meColExample".
    const QString p = QString::fromLatin1(prefix);
    auto *box = new QGroupBox(QString::fromUtf8(title), this);
    box->setObjectName(QString::fromLatin1(name));
    auto *grid = new QGridLayout(box);
    group.name = new QComboBox(box);
    group.name->setObjectName(QStringLiteral("cb") + p + QStringLiteral("FontName"));
    group.name->setEditable(true);
    // Both combos are editable, so a family or size that is not in the list can be typed.
    group.name->addItems(QFontDatabase::families());
    group.size = new QComboBox(box);
    group.size->setObjectName(QStringLiteral("cb") + p + QStringLiteral("FontSize"));
    group.size->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        group.size->addItem(QString::number(s));
    group.colour = colourList(box, ("cb" + std::string(prefix) + "FontColor").c_str());
    group.bold = new QToolButton(box);
    group.bold->setObjectName(QStringLiteral("bt") + p + QStringLiteral("Bold"));
    group.bold->setText(QStringLiteral("Fet"));
    group.bold->setCheckable(true);
    group.italic = new QToolButton(box);
    group.italic->setObjectName(QStringLiteral("bt") + p + QStringLiteral("Italic"));
    group.italic->setText(QStringLiteral("Kursiv"));
    group.italic->setCheckable(true);
    group.example = new QPlainTextEdit(QStringLiteral("ABC abc 123"), box);
    group.example->setObjectName(QStringLiteral("me") + p + QStringLiteral("Example"));
    group.example->setReadOnly(true);
    group.example->setFixedHeight(48);
    grid->addWidget(group.name, 0, 0, 1, 2);
    grid->addWidget(group.size, 0, 2);
    grid->addWidget(group.colour, 1, 0);
    grid->addWidget(group.bold, 1, 1);
    grid->addWidget(group.italic, 1, 2);
    grid->addWidget(group.example, 2, 0, 1, 3);
    // group is one of the dialog's own members, so the reference captured by these lambdas lives
    // as long as the connections.
    const auto update = [this, &group] { updateExample(group); };
    connect(group.name, &QComboBox::currentTextChanged, this, update);
    connect(group.size, &QComboBox::currentTextChanged, this, update);
    connect(group.bold, &QToolButton::toggled, this, update);
    connect(group.italic, &QToolButton::toggled, this, update);
    // activated fires on every user choice, even when the same entry is picked again, so choosing
    // the other entry reopens the colour chooser. The chooser starts from the stored colour, and a
    // cancel keeps that colour.
    connect(group.colour, &QComboBox::activated, this, [this, &group](int index) {
        if (index == kOtherColour) {
            const QColor chosen =
                QColorDialog::getColor(ColorFromWin(std::int32_t(colourOf(group.colour))), this);
            if (chosen.isValid()) {
                group.colour->setItemData(kOtherColour, qint64(WinFromColor(chosen)));
                group.colour->setItemIcon(kOtherColour, swatch(WinFromColor(chosen)));
            }
        }
        updateExample(group);
    });
    return box;
}

QFont TdlgListProp::fontOf(const FontGroup &group) const
{
    QFont font(group.name->currentText());
    // The size text is read with StrToFloatAny and rounded half to even; 0 or less keeps QFont's
    // default size.
    const int size = int(RoundHalfEven(StrToFloatAny(group.size->currentText().trimmed())));
    if (size > 0)
        font.setPointSize(size);
    font.setBold(group.bold->isChecked());
    font.setItalic(group.italic->isChecked());
    return font;
}

void TdlgListProp::updateExample(const FontGroup &group)
{
    group.example->setFont(fontOf(group));
    QPalette palette = group.example->palette();
    // Only the text colour of the example changes; the rest of its palette stays as it was.
    palette.setColor(QPalette::Text, ColorFromWin(std::int32_t(colourOf(group.colour))));
    group.example->setPalette(palette);
}

void TdlgListProp::fillFontGroup(FontGroup &group, const QFont &font, const QString &size, qint64 colour)
{
    // The family is matched without regard to case. A family that is not found is shown as typed
    // text, and an empty family selects the first installed one.
    const int i = group.name->findText(font.family(), Qt::MatchFixedString);
    if (i >= 0)
        group.name->setCurrentIndex(i);
    else if (!font.family().isEmpty())
        group.name->setEditText(font.family());
    else
        group.name->setCurrentIndex(0);
    selectOrShow(group.size, size);
    selectColour(group.colour, colour);
    group.bold->setChecked(font.bold());
    group.italic->setChecked(font.italic());
    // Also called directly, so the example is right even when none of the setters above changed
    // anything and no signal fired.
    updateExample(group);
}

TdlgListProp::TdlgListProp(const ListLayoutSettings &settings, const ListDialogContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("dlgListProp"));
    setWindowTitle(QStringLiteral("Listlayoutegenskaper"));
    auto *layout = new QGridLayout(this);

    // The page group receives ListPageA4Choice to map the size texts to its choice.
    m_page = new A4PageGroup("gbPage", QStringLiteral("Sidstorlek"), ListPageA4Choice, this);
    layout->addWidget(m_page, 0, 0);

    auto *margins = new QGroupBox(QStringLiteral("Marginaler"), this);
    margins->setObjectName(QStringLiteral("gbMargins"));
    auto *marginForm = new QFormLayout(margins);
    m_eTop = lineEdit(margins, "eTop", settings.ListMarginTop);
    m_eBottom = lineEdit(margins, "eBottom", settings.ListMarginBottom);
    m_eLeft = lineEdit(margins, "eLeft", settings.ListMarginLeft);
    m_eRight = lineEdit(margins, "eRight", settings.ListMarginRight);
    marginForm->addRow(caption(margins, "laTop", "Överkant"), m_eTop);
    marginForm->addRow(caption(margins, "laBottom", "Underkant"), m_eBottom);
    marginForm->addRow(caption(margins, "laLeft", "Vänsterkant"), m_eLeft);
    marginForm->addRow(caption(margins, "laRight", "Högerkant"), m_eRight);
    layout->addWidget(margins, 0, 1);

    layout->addWidget(buildFontGroup("gbColFont", "Kolumnrubrik", "Col", m_colFont), 1, 0);
    layout->addWidget(buildFontGroup("gbRowFont", "Rader", "Row", m_rowFont), 1, 1);

    auto *columnBox = new QGroupBox(QStringLiteral("Kolumner"), this);
    columnBox->setObjectName(QStringLiteral("gbColumns"));
    auto *columnGrid = new QGridLayout(columnBox);
    m_rbVariable = new QRadioButton(QStringLiteral("Variabla kolumner"), columnBox);
    m_rbVariable->setObjectName(QStringLiteral("rbVariable"));
    m_rbFixed = new QRadioButton(QStringLiteral("Fasta kolumner"), columnBox);
    m_rbFixed->setObjectName(QStringLiteral("rbFixed"));
    m_lvCol = new QTreeWidget(columnBox);
    m_lvCol->setObjectName(QStringLiteral("lvCol"));
    m_lvCol->setRootIsDecorated(false);
    m_lvCol->setHeaderLabels({QStringLiteral("Kolumn"), QStringLiteral("Bredd")});
    m_btNew = new QPushButton(QStringLiteral("Ny"), columnBox);
    m_btNew->setObjectName(QStringLiteral("btNew"));
    m_btEdit = new QPushButton(QStringLiteral("Ändra"), columnBox);
    m_btEdit->setObjectName(QStringLiteral("btEdit"));
    m_btDelete = new QPushButton(QStringLiteral("Ta bort"), columnBox);
    m_btDelete->setObjectName(QStringLiteral("btDelete"));
    columnGrid->addWidget(m_rbVariable, 0, 0);
    columnGrid->addWidget(m_rbFixed, 0, 1);
    columnGrid->addWidget(m_lvCol, 1, 0, 1, 3);
    columnGrid->addWidget(m_btNew, 2, 0);
    columnGrid->addWidget(m_btEdit, 2, 1);
    columnGrid->addWidget(m_btDelete, 2, 2);
    layout->addWidget(columnBox, 2, 0);
    connect(m_rbVariable, &QRadioButton::toggled, this, [this] { columnModeChanged(); });
    connect(m_lvCol, &QTreeWidget::itemSelectionChanged, this, [this] { columnModeChanged(); });
    connect(m_btNew, &QPushButton::clicked, this, [this] { btNewClick(); });
    connect(m_btEdit, &QPushButton::clicked, this, [this] { btEditClick(); });
    connect(m_lvCol, &QTreeWidget::itemDoubleClicked, this, [this] { btEditClick(); });
    connect(m_btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });

    auto *lines = new QGroupBox(QStringLiteral("Kantlinjer"), this);
    lines->setObjectName(QStringLiteral("gbLines"));
    auto *lineGrid = new QGridLayout(lines);
    m_ckColLines = new QCheckBox(QStringLiteral("Kolumner"), lines);
    m_ckColLines->setObjectName(QStringLiteral("ckColLines"));
    m_ckRowLines = new QCheckBox(QStringLiteral("Rader"), lines);
    m_ckRowLines->setObjectName(QStringLiteral("ckRowLines"));
    m_cbLinesColor = colourList(lines, "cbLinesColor");
    m_cbLinesSize = new QComboBox(lines);
    m_cbLinesSize->setObjectName(QStringLiteral("cbLinesSize"));
    m_cbLinesSize->setEditable(true);
    for (int quarter = 1; quarter <= 8; ++quarter)
        m_cbLinesSize->addItem(FormatFloat(QStringLiteral("0.00"), quarter * 0.25));
    lineGrid->addWidget(m_ckColLines, 0, 0);
    lineGrid->addWidget(m_ckRowLines, 0, 1);
    lineGrid->addWidget(m_cbLinesColor, 1, 0);
    lineGrid->addWidget(m_cbLinesSize, 1, 1);
    layout->addWidget(lines, 2, 1);

    m_gbOther = new QGroupBox(QStringLiteral("Övrigt"), this);
    m_gbOther->setObjectName(QStringLiteral("gbOther"));
    auto *otherForm = new QFormLayout(m_gbOther);
    m_cbTable = new QComboBox(m_gbOther);
    m_cbTable->setObjectName(QStringLiteral("cbTable"));
    otherForm->addRow(caption(m_gbOther, "laTable", "Tabell"), m_cbTable);
    layout->addWidget(m_gbOther, 3, 0);

    layout->addWidget(OkCancelButtons(this), 4, 0, 1, 2);
    TranslateForm(this, QString(), true);

    // Filling.
    const QString pattern = QStringLiteral("0.00");
    // Stored sizes are reformatted with "0.00" before display, so they show with two decimals
    // whatever form they were stored in.
    m_page->setSize(FormatFloat(pattern, StrToFloatAny(settings.ListPageWidth)),
                    FormatFloat(pattern, StrToFloatAny(settings.ListPageHeight)));

    const QStringList tables = LayoutNameList(context.programFolder, QStringLiteral("*.tab"));
    m_cbTable->addItems(tables);
    // A saved table that is not among the found names turns the combo editable, with that name as
    // its text, so the name is kept on OK.
    const int table = TableListIndex(tables, settings.ListTableName);
    if (table >= 0) {
        m_cbTable->setCurrentIndex(table);
    } else {
        m_cbTable->setEditable(true);
        m_cbTable->setCurrentText(settings.ListTableName);
    }
    // A table chosen while the group shows offers its fields to the columns.
    connect(m_cbTable, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        // Connected only after the initial selection, so opening the dialog keeps the context's
        // fields. A hidden group means dialog mode, where the fields are never reloaded.
        if (m_gbOther->isHidden())
            return;
        // The table file holds one field name per line; CRLF and LF both split, and blank lines
        // are dropped. If the name is empty or the file cannot be opened, the previous fields
        // stay.
        QFile file(FindTableFile(name));
        if (!name.isEmpty() && file.open(QIODevice::ReadOnly))
            m_context.fields = QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                        Qt::SkipEmptyParts);
    });

    ListLayoutSettings copy = settings;
    // The fonts come from a local copy of the settings; the size text and the colour are passed
    // separately.
    fillFontGroup(m_colFont, copy.columnFont(), settings.ListColumnFontSize, settings.ListColumnFontColor);
    fillFontGroup(m_rowFont, copy.rowFont(), settings.ListRowFontSize, settings.ListRowFontColor);
    // Captions and widths are TAB-terminated lists paired by position; a missing width gives an
    // empty cell.
    const QStringList columns = settings.ListColumnCaptions.split('\t', Qt::SkipEmptyParts);
    const QStringList widths = settings.ListColumnWidths.split('\t');
    for (qsizetype i = 0; i < columns.size(); ++i)
        addColumnItem(columns[i], widths.value(i));
    (columns.isEmpty() ? m_rbVariable : m_rbFixed)->setChecked(true);
    if (m_lvCol->topLevelItemCount() > 0)
        m_lvCol->setCurrentItem(m_lvCol->topLevelItem(0));
    // Called directly because, when rbFixed gets checked, rbVariable was already unchecked and
    // emits no toggled signal, so the list and button states would otherwise not be set.
    columnModeChanged();
    m_ckColLines->setChecked(settings.ListColumnLines);
    m_ckRowLines->setChecked(settings.ListRowLines);
    selectColour(m_cbLinesColor, settings.ListLineColor);
    // A stored line width that is not among the quarter-millimetre sizes is shown as typed text.
    selectOrShow(m_cbLinesSize, settings.ListLineWidth);
    // In dialog mode the table group is hidden, but apply() still writes the table text back
    // unchanged.
    m_gbOther->setVisible(!context.dialogMode);
}

void TdlgListProp::columnModeChanged()
{
    const bool fixed = m_rbFixed->isChecked();
    // Edit and Delete need a current item that is also selected; after a delete, the current item
    // may be gone or unselected.
    const bool selected = m_lvCol->currentItem() != nullptr && !m_lvCol->selectedItems().isEmpty();
    m_lvCol->setEnabled(fixed);
    m_btNew->setEnabled(fixed);
    m_btEdit->setEnabled(fixed && selected);
    m_btDelete->setEnabled(fixed && selected);
    QFont font = m_lvCol->font();
    // Italic text marks the listed columns as unused in variable mode. They stay in the list and
    // apply again when fixed columns are chosen.
    font.setItalic(!fixed);
    m_lvCol->setFont(font);
}

void TdlgListProp::addColumnItem(const QString &column, const QString &width)
{
    auto *item = new QTreeWidgetItem(m_lvCol, {column, width});
    // Each new item becomes current, so after adding a column, the new one is selected.
    m_lvCol->setCurrentItem(item);
}

void TdlgListProp::btNewClick()
{
    const int count = m_lvCol->topLevelItemCount();
    // A new column proposes the field after the last column's field and copies its width. With no
    // columns, it proposes the first field and "40,00". The fields come from the context or from
    // the table last chosen in the Other group.
    const QTreeWidgetItem *last = count > 0 ? m_lvCol->topLevelItem(count - 1) : nullptr;
    TdlgEditCol editor(m_context.fields, false, this);
    editor.setNewColumn(last ? last->text(0) : QString(), last ? last->text(1) : QStringLiteral("40,00"));
    if (editor.exec() != QDialog::Accepted)
        return;
    // result() is the column text, a TAB and the width.
    const QStringList result = editor.result().split('\t');
    addColumnItem(result.value(0), result.value(1));
}

void TdlgListProp::btEditClick()
{
    QTreeWidgetItem *item = m_lvCol->currentItem();
    if (!item || !m_rbFixed->isChecked())
        return;
    TdlgEditCol editor(m_context.fields, true, this);
    editor.setColumn(item->text(0), item->text(1));
    if (editor.exec() != QDialog::Accepted)
        return;
    const QStringList result = editor.result().split('\t');
    item->setText(0, result.value(0));
    item->setText(1, result.value(1));
}

void TdlgListProp::btDeleteClick()
{
    // Deleting a null pointer does nothing, and a deleted item leaves the tree; the button states
    // are then recomputed.
    delete m_lvCol->currentItem();
    columnModeChanged();
}

ListLayoutInput TdlgListProp::input() const
{
    ListLayoutInput in;
    in.width = m_page->widthEdit()->text();
    in.height = m_page->heightEdit()->text();
    in.top = m_eTop->text();
    in.bottom = m_eBottom->text();
    in.left = m_eLeft->text();
    in.right = m_eRight->text();
    in.columnFontSize = m_colFont.size->currentText();
    in.rowFontSize = m_rowFont.size->currentText();
    in.lineWidth = m_cbLinesSize->currentText();
    // Variable mode sends no columns, which ApplyListLayoutInput stores as empty captions and
    // widths, and the grid draws those as variable columns. The list itself keeps its items.
    if (m_rbFixed->isChecked()) {
        for (int i = 0; i < m_lvCol->topLevelItemCount(); ++i) {
            in.columns << m_lvCol->topLevelItem(i)->text(0);
            in.columnWidths << m_lvCol->topLevelItem(i)->text(1);
        }
    }
    return in;
}

QString TdlgListProp::apply(ListLayoutSettings &settings) const
{
    // Everything is written to a copy, and settings is replaced only at the end, so a refused text
    // leaves it unchanged.
    ListLayoutSettings out = settings;
    QFont &column = out.columnFont();
    QFont &row = out.rowFont();
    // Family, bold and italic are set here. The point sizes come from ApplyListLayoutInput, which
    // sets them only when a size text is given.
    column.setFamily(m_colFont.name->currentText());
    column.setBold(m_colFont.bold->isChecked());
    column.setItalic(m_colFont.italic->isChecked());
    row.setFamily(m_rowFont.name->currentText());
    row.setBold(m_rowFont.bold->isChecked());
    row.setItalic(m_rowFont.italic->isChecked());
    const QString refused = ApplyListLayoutInput(input(), out);
    if (!refused.isEmpty())
        return refused;
    // The colours, line flags and table are set only after all the texts have passed.
    out.ListColumnFontColor = colourOf(m_colFont.colour);
    out.ListRowFontColor = colourOf(m_rowFont.colour);
    out.ListColumnLines = m_ckColLines->isChecked();
    out.ListRowLines = m_ckRowLines->isChecked();
    out.ListLineColor = colourOf(m_cbLinesColor);
    out.ListTableName = m_cbTable->currentText();
    settings = out;
    return {};
}

void TdlgListProp::accept()
{
    // The check runs against a scratch object, so only EditListProperties writes the caller's
    // settings.
    ListLayoutSettings check;
    const QString refused = apply(check);
    if (!refused.isEmpty()) {
        ShowMessageBoxFlags(refused, MbIconError);
        return;
    }
    QDialog::accept();
}

bool EditListProperties(ListLayoutSettings &settings, const ListDialogContext &context, QWidget *parent)
{
    TdlgListProp dialog(settings, context, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The accepted dialog is applied once more, this time into the caller's settings; the result
    // is true only if nothing is refused.
    return dialog.apply(settings).isEmpty();
}

} // namespace vantix::editor
