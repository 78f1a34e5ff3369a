#pragma once

#include "devices/chip_operations/chip_grid.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPalette;
class QPushButton;
class QTabBar;
class QTableWidget;

// The chip data display: the sectors of the open chip layout as a grid of
// bytes (Hex and Ansi tabs), shown before a chip is written or cleared and
// after it is read, with the sector picker behind its sector count.
namespace vantix::devices {

// The background of a grid cell.
QColor ChipCellColor(ChipGrid::RowKind kind, int column, const QPalette &palette);

class TdlgChipDataDisplay : public QDialog
{
public:
    TdlgChipDataDisplay(const QStringList &sectorList, bool preview, bool showTrailers,
                        QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    QTabBar *tabs() const { return m_tabs; }
    QLabel *sectorCountLabel() const { return m_count; }
    QPushButton *okButton() const { return m_ok; }
    QWidget *cancelPanel() const { return m_cancelPanel; }
    const ChipGrid &model() const { return m_model; }
    // Sectors the user unticked: number=0 items.
    const QString &hiddenSectors() const { return m_hidden; }
    // The sector picker; on OK the grid is filled again with the trailers masked.
    void pickSectors();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillSectorHeaders();
    void fillSectorBlocks();
    void showModel();
    void tabChanged(int index);

    QStringList m_records;
    QString m_hidden;
    bool m_showTrailers;
    ChipGrid m_model;
    QTabBar *m_tabs = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QString m_countCaption;
    QPushButton *m_ok = nullptr;
    QWidget *m_cancelPanel = nullptr;
};

class TdlgChipDataSectors : public QDialog
{
public:
    TdlgChipDataSectors(const QStringList &items, const QList<bool> &ticked, QWidget *parent = nullptr);
    QListWidget *sectors() const { return m_sectors; }
    QList<bool> ticked() const;

private:
    QListWidget *m_sectors = nullptr;
};

// The picker over the displayed records; on OK hiddenSectors is rebuilt
// from the unticked items and true returned.
bool PickDisplayedSectors(const QStringList &records, QString &hiddenSectors, QWidget *parent = nullptr);

// The preview before a write or clear ("Skriv till chip", with Cancel):
// true on OK, and then the records of unticked sectors are gone from
// sectorList.
bool ShowChipDataPreview(QStringList &sectorList, bool showTrailers);
// The display without Cancel; always true.
bool ShowChipData(QStringList &sectorList, bool showTrailers);

} // namespace vantix::devices
