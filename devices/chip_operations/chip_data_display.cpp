/*
 * Builds the dialog that shows a chip's sectors as a grid of bytes, and the checklist dialog that
 * picks which sectors are shown. TdlgChipDataDisplay keeps a ChipGrid model. fillSectorHeaders
 * lays out one header row per visible sector, fillSectorBlocks writes the record bytes into the
 * rows below, and showModel copies the model into the table, where ChipCellDelegate draws each
 * cell. A click on the sector count opens TdlgChipDataSectors through PickDisplayedSectors and
 * refills the grid. showChipDataDisplay runs the dialog modally and, on OK, strips the hidden
 * sectors' records from the caller's list.
 */
#include "devices/chip_operations/chip_data_display.h"

#include "devices/chip_layout/mifare_layout.h"
#include "foundation/system/app_folders.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::devices {

namespace {

// Each cell is 20 by 17 pixels, and the table is sized to show 20 rows; further rows scroll.
constexpr int kColumnWidth = 20;
constexpr int kRowHeight = 17;
constexpr int kVisibleRows = 20;
// This item data role carries the row's ChipGrid::RowKind, so the delegate can pick out header
// rows.
constexpr int kKindRole = Qt::UserRole + 1;

// Centred text two pixels below the cell's top, and the black lines that
// frame each sector: along a header row's top, column 0's left and column
// 15's right side.
class ChipCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints every part of the cell itself, so background and text colour come only from the
    // brushes that showModel sets on the item.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, index.data(Qt::BackgroundRole).value<QBrush>());
        painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        painter->drawText(r.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, index.data().toString());
        painter->setPen(Qt::black);
        // A header row's top edge separates one sector from the previous one, and the side lines
        // run down every row of columns 0 and 15.
        if (index.data(kKindRole).toInt() == int(ChipGrid::RowKind::Header))
            painter->drawLine(r.topLeft(), r.topRight());
        if (index.column() == 0)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (index.column() == kChipGridColumns - 1)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

QColor ChipCellColor(ChipGrid::RowKind kind, int column, const QPalette &palette)
{
    switch (kind) {
    case ChipGrid::RowKind::Header:
        return palette.color(QPalette::Button);
    case ChipGrid::RowKind::Marked:
        return palette.color(QPalette::ToolTipBase);
    case ChipGrid::RowKind::Trailer:
        // Trailer columns follow the block 3 layout: 0-5 are key A, 6-9 are the access and
        // general-purpose bytes, and 10-15 are key B. For example, column 7 is green.
        if (column <= 5)
            return QColor(224, 224, 255); // key A
        if (column <= 9)
            return QColor(224, 255, 224); // access bits
        return QColor(255, 224, 224);     // key B
    case ChipGrid::RowKind::Data:
        break;
    }
    // Data rows, and any kind not listed, use the palette's base colour.
    return palette.color(QPalette::Base);
}

TdlgChipDataDisplay::TdlgChipDataDisplay(const QStringList &sectorList, bool preview, bool showTrailers,
                                         QWidget *parent)
    : QDialog(parent)
    , m_records(sectorList)
    , m_showTrailers(showTrailers)
{
    setObjectName(QStringLiteral("dlgChipDataDisplay"));
    setWindowTitle(QStringLiteral("Chiplayout"));
    auto *layout = new QVBoxLayout(this);
    // A fixed size constraint makes the dialog take the size of its contents and prevents
    // resizing.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    m_tabs->addTab(QStringLiteral("Hex"));
    m_tabs->addTab(QStringLiteral("Ansi"));
    layout->addWidget(m_tabs);

    m_grid = new QTableWidget(0, kChipGridColumns, this);
    m_grid->setObjectName(QStringLiteral("sgMFLayout"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    m_grid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setShowGrid(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setItemDelegate(new ChipCellDelegate(m_grid));
    // The width is the columns plus the always-on vertical scroll bar plus both frame edges, so no
    // horizontal scrolling is needed; the height fits kVisibleRows rows.
    m_grid->setFixedSize(kChipGridColumns * kColumnWidth + m_grid->verticalScrollBar()->sizeHint().width() +
                             2 * m_grid->frameWidth(),
                         kVisibleRows * kRowHeight + 2 * m_grid->frameWidth());
    layout->addWidget(m_grid);

    auto *bottom = new QHBoxLayout;
    m_count = new QLabel(QStringLiteral("Sektorer:"), this);
    m_count->setObjectName(QStringLiteral("laSectorCount"));
    m_count->setCursor(Qt::PointingHandCursor);
    // A label has no click signal, so the dialog filters the label's events and treats a mouse
    // release as a click.
    m_count->installEventFilter(this);
    bottom->addWidget(m_count, 1);
    auto *okPanel = new QWidget(this);
    okPanel->setObjectName(QStringLiteral("paOK"));
    auto *okRow = new QHBoxLayout(okPanel);
    okRow->setContentsMargins(0, 0, 0, 0);
    m_ok = new QPushButton(QStringLiteral("OK"), okPanel);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_ok->setDefault(true);
    okRow->addWidget(m_ok);
    bottom->addWidget(okPanel);
    m_cancelPanel = new QWidget(this);
    m_cancelPanel->setObjectName(QStringLiteral("paCancel"));
    auto *cancelRow = new QHBoxLayout(m_cancelPanel);
    cancelRow->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new QPushButton(QStringLiteral("Avbryt"), m_cancelPanel);
    cancel->setObjectName(QStringLiteral("btCancel"));
    cancelRow->addWidget(cancel);
    bottom->addWidget(m_cancelPanel);
    layout->addLayout(bottom);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The caption is read after TranslateForm has run. Every later count is built from this saved
    // text, not from the label's current text, which already carries a number.
    TranslateForm(this, {}, true);
    m_countCaption = m_count->text();
    m_cancelPanel->setVisible(preview);
    // The preview title replaces the default one, and either title then gets the layout file's
    // name appended.
    if (preview)
        setWindowTitle(TranslateText(QStringLiteral("Write to chip"), QStringLiteral("Skriv till chip")));
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + ExtractFileNameOnly(MifareLayoutFileName(), true));

    // Headers must come first, because fillBlocks places bytes by the header rows and stops at the
    // number of header sectors.
    fillSectorHeaders();
    // The tab is set before the signal is connected, so the first fill stays in hex and tabChanged
    // is not called.
    m_tabs->setCurrentIndex(0);
    fillSectorBlocks();
    connect(m_tabs, &QTabBar::currentChanged, this, &TdlgChipDataDisplay::tabChanged);
    // Each opening also writes the grid to a file in the application folder, with trailer cells
    // masked by ChipGridDumpText.
    DumpChipGridToFile(m_model, GetAppFolder() + QLatin1String(kChipGridDumpFile));
}

void TdlgChipDataDisplay::fillSectorHeaders()
{
    QStringList sectors;
    ListMifareSectors(sectors);
    // Sectors hidden in m_hidden get no header rows, so the count shows only the remaining
    // sectors.
    m_model.fillHeaders(sectors, m_hidden);
    m_count->setText(SectorCountCaption(m_countCaption, m_model.sectorCount()));
}

void TdlgChipDataDisplay::fillSectorBlocks()
{
    m_model.fillBlocks(m_records, m_hidden, m_showTrailers);
    // fillBlocks always writes hex, so when the Ansi tab is current the fresh cells are converted
    // straight away.
    if (m_tabs->currentIndex() == 1)
        m_model.convert(true);
    showModel();
}

void TdlgChipDataDisplay::showModel()
{
    // Rows beyond the new count are dropped; existing items are reused, and only new cells get a
    // new item.
    m_grid->setRowCount(m_model.rowCount());
    const QPalette palette = m_grid->palette();
    const QColor text = palette.color(QPalette::WindowText);
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const ChipGrid::RowKind kind = m_model.rowKind(row);
        for (int column = 0; column < kChipGridColumns; ++column) {
            QTableWidgetItem *item = m_grid->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_grid->setItem(row, column, item);
            }
            item->setText(m_model.cell(row, column));
            // The row kind goes into each item for ChipCellDelegate, which draws the header line
            // from it.
            item->setData(kKindRole, int(kind));
            item->setBackground(ChipCellColor(kind, column, palette));
            item->setForeground(text);
        }
    }
}

void TdlgChipDataDisplay::tabChanged(int index)
{
    // Converts the model's cells in place between hex and characters; index 1 is the Ansi tab.
    m_model.convert(index == 1);
    showModel();
}

void TdlgChipDataDisplay::pickSectors()
{
    if (!PickDisplayedSectors(m_records, m_hidden, this))
        return;
    // After any accepted pick, trailer bytes stay masked, even if the dialog opened showing them.
    m_showTrailers = false;
    fillSectorHeaders();
    fillSectorBlocks();
}

bool TdlgChipDataDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // Consumes the release on the count label; every other event goes on to the base filter.
    if (watched == m_count && event->type() == QEvent::MouseButtonRelease) {
        pickSectors();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TdlgChipDataSectors::TdlgChipDataSectors(const QStringList &items, const QList<bool> &ticked, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgChipDataSectors"));
    setWindowTitle(QStringLiteral("Sektorer"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Ange sektorer"), this);
    caption->setObjectName(QStringLiteral("laSectors"));
    top->addWidget(caption, 1);
    auto *all = new QToolButton(this);
    all->setObjectName(QStringLiteral("sbSelectAll"));
    all->setText(QStringLiteral("Välj alla"));
    auto *none = new QToolButton(this);
    none->setObjectName(QStringLiteral("sbSelectNone"));
    none->setText(QStringLiteral("Välj ingen"));
    top->addWidget(all);
    top->addWidget(none);
    layout->addLayout(top);

    m_sectors = new QListWidget(this);
    m_sectors->setObjectName(QStringLiteral("clbSectors"));
    m_sectors->setFlow(QListView::TopToBottom);
    m_sectors->setWrapping(true);
    m_sectors->setResizeMode(QListView::Adjust);
    layout->addWidget(m_sectors, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Avbryt"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the check state of every item; the two select buttons share it.
    const auto tickAll = [this](Qt::CheckState state) {
        for (int i = 0; i < m_sectors->count(); ++i)
            m_sectors->item(i)->setCheckState(state);
    };
    connect(all, &QToolButton::clicked, this, [tickAll] { tickAll(Qt::Checked); });
    connect(none, &QToolButton::clicked, this, [tickAll] { tickAll(Qt::Unchecked); });

    TranslateForm(this, {}, true);
    // Items are added after TranslateForm has run. If the ticked list is shorter than items, the
    // remaining items stay unticked.
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto *item = new QListWidgetItem(items[i], m_sectors);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i < ticked.size() && ticked[i] ? Qt::Checked : Qt::Unchecked);
    }
}

QList<bool> TdlgChipDataSectors::ticked() const
{
    QList<bool> out;
    // Returns one flag per list item, in list order, matching the order in which the items were
    // built from the records.
    for (int i = 0; i < m_sectors->count(); ++i)
        out.append(m_sectors->item(i)->checkState() == Qt::Checked);
    return out;
}

bool PickDisplayedSectors(const QStringList &records, QString &hiddenSectors, QWidget *parent)
{
    QList<bool> ticked;
    const QStringList items = SectorPickerItems(records, hiddenSectors, ticked);
    TdlgChipDataSectors dialog(items, ticked, parent);
    // On Cancel, hiddenSectors is left as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The hidden set is rebuilt from scratch, so a sector that was hidden before and is now ticked
    // becomes visible again.
    hiddenSectors = HiddenSectorsFromPicks(records, dialog.ticked());
    return true;
}

namespace {

bool showChipDataDisplay(QStringList &sectorList, bool preview, bool showTrailers)
{
    TdlgChipDataDisplay dialog(sectorList, preview, showTrailers);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // Records are removed only on OK and only when something is hidden; Cancel keeps sectorList
    // whole.
    if (confirmed && !dialog.hiddenSectors().isEmpty())
        RemoveHiddenSectors(sectorList, dialog.hiddenSectors());
    return confirmed;
}

} // namespace

bool ShowChipDataPreview(QStringList &sectorList, bool showTrailers)
{
    return showChipDataDisplay(sectorList, true, showTrailers);
}

bool ShowChipData(QStringList &sectorList, bool showTrailers)
{
    // The result is ignored. OK still strips the hidden sectors' records, but the caller always
    // gets true.
    showChipDataDisplay(sectorList, false, showTrailers);
    return true;
}

} // namespace vantix::devices
