#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;
class QWidget;

// The owner-drawn colour combos of the panel and the line dialog: items
// "(Ingen)", [edge items], the 16 standard colours, "Välj...". The combo
// keeps the last chosen or shown colour in its "Hint" as RRGGBB.
namespace vantix::editor {

// The colour of an edge position (1, 3, 7, 9) of the current picture, for
// drawing the edge items; kNoColor when there is none.
using EdgeColorSource = std::function<std::int64_t(int position)>;

QComboBox *NewColorCombo(QWidget *parent, const QString &name, const QStringList &items,
                         EdgeColorSource edgeColour = {});
QStringList ComboItems(const QComboBox *combo);

// The colour dialog starting at current (a stored colour value); current
// when cancelled.
std::int64_t AskColor(std::int64_t current);

bool IsNoColorSelected(const QComboBox *combo);
// The selected item's colour; "Välj..." asks and remembers the answer.
std::int64_t GetComboColor(QComboBox *combo, std::int64_t current);
// The same as six hex digits RRGGBB; "" for no colour.
QString GetComboColorText(QComboBox *combo, const QString &current);
void SetComboColor(QComboBox *combo, std::int64_t colour);
void SetComboColorText(QComboBox *combo, const QString &text);
// Selects the edge item of the position's digit; false when there is none.
bool SelectEdgePositionItem(QComboBox *combo, int position);

} // namespace vantix::editor
