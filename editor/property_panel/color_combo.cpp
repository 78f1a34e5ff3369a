/*
 * Builds and reads the owner-drawn colour combos. NewColorCombo adds the item texts, seeds the
 * "Hint" property with black and installs ColorItemDelegate. The delegate paints each row from its
 * text: edge items ("#<digit>:…") take their colour from the EdgeColorSource, and other items take
 * theirs from ColorOfItem, falling back to the Hint for an item that has no colour of its own.
 * GetComboColor and SetComboColor keep the Hint in step with the last colour read or shown, and
 * the text variants convert to and from RRGGBB hex around them.
 */
#include "editor/property_panel/color_combo.h"

#include "editor/property_panel/property_panel_values.h"
#include "foundation/graphics/hex_color.h"
#include "foundation/graphics/win_color.h"

#include <QColorDialog>
#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vantix::editor {

namespace {

// A swatch of the item's colour before its text; edge items show the
// picture's colour in the corner their digit names.
class ColorItemDelegate : public QStyledItemDelegate
{
public:
    // The delegate is parented to the combo, so it is deleted with it.
    ColorItemDelegate(QComboBox *combo, EdgeColorSource edgeColour)
        : QStyledItemDelegate(combo)
        , m_combo(combo)
        , m_edgeColour(std::move(edgeColour))
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Works on a copy, because initStyleOption fills in the item's text and state for this
        // index.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
        // An 11 by 11 swatch sits 2 pixels inside the row's top-left corner, and the text is drawn
        // 4 pixels to its right.
        const QRect swatch(opt.rect.topLeft() + QPoint(2, 2), QSize(11, 11));
        QString text = opt.text;
        painter->setPen(opt.palette.color(QPalette::Text));
        if (text.startsWith(u'#')) {
            painter->fillRect(swatch, Qt::lightGray);
            // The single digit after '#' is the edge position. With top for 7 and 9 and right for
            // 3 and 9, "#7:" colours the top-left 6 by 6 corner, while "#3:" is offset 5 pixels
            // right and down into the bottom-right corner.
            const int position = text.mid(1, 1).toInt();
            // Without an EdgeColorSource the corner stays light grey.
            const std::int64_t colour = m_edgeColour ? m_edgeColour(position) : kNoColor;
            const bool top = position >= 7, right = position == 9 || position == 3;
            const QRect corner(swatch.left() + (right ? 5 : 0), swatch.top() + (top ? 0 : 5), 6, 6);
            if (colour != kNoColor)
                painter->fillRect(corner, ColorFromWin(static_cast<std::int32_t>(colour)));
            // Only the text after the first ':' is drawn, so the position prefix does not show.
            text = text.mid(text.indexOf(u':') + 1);
        } else {
            const std::optional<std::int64_t> colour = ColorOfItem(ComboItems(m_combo), index.row());
            QColor fill;
            // An item without its own colour is painted in the combo's current Hint, which is the
            // colour last chosen or shown.
            if (!colour)
                fill = QColor(QStringLiteral("#") + m_combo->property("Hint").toString());
            else if (*colour != kNoColor)
                fill = ColorFromWin(static_cast<std::int32_t>(*colour));
            if (fill.isValid())
                painter->fillRect(swatch, fill);
            painter->drawRect(swatch);
        }
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(opt.rect.adjusted(swatch.right() + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

private:
    QComboBox *m_combo;
    EdgeColorSource m_edgeColour;
};

QString hexOf(std::int64_t colour)
{
    // No colour gives an empty string rather than hex.
    return colour == kNoColor ? QString() : ColorToHex(static_cast<std::int32_t>(colour));
}

} // namespace

QComboBox *NewColorCombo(QWidget *parent, const QString &name, const QStringList &items, EdgeColorSource edgeColour)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setProperty("Hint", QStringLiteral("000000"));
    combo->setItemDelegate(new ColorItemDelegate(combo, std::move(edgeColour)));
    return combo;
}

QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

std::int64_t AskColor(std::int64_t current)
{
    // The dialog cannot start on kNoColor, so it starts on black; an invalid converted colour also
    // falls back to black.
    const QColor start = current == kNoColor ? QColor(Qt::black) : ColorFromWin(static_cast<std::int32_t>(current));
    QColorDialog::setCustomColor(0, start.isValid() ? start : QColor(Qt::black));
    const QColor chosen = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::black), nullptr);
    // Cancelling returns current unchanged, which may itself be kNoColor.
    return chosen.isValid() ? WinFromColor(chosen) : current;
}

bool IsNoColorSelected(const QComboBox *combo)
{
    // No selection, or an item whose text starts with '(', counts as no colour.
    return combo->currentIndex() < 0 || combo->currentText().startsWith(u'(');
}

std::int64_t GetComboColor(QComboBox *combo, std::int64_t current)
{
    // An item with a fixed colour answers without asking the user.
    if (const std::optional<std::int64_t> colour = ColorOfItem(ComboItems(combo), combo->currentIndex()))
        return *colour;
    const std::int64_t chosen = AskColor(current);
    // Only a real answer is remembered in the Hint; cancelling on kNoColor leaves the Hint as it
    // was.
    if (chosen != kNoColor)
        combo->setProperty("Hint", hexOf(chosen));
    return chosen;
}

QString GetComboColorText(QComboBox *combo, const QString &current)
{
    const std::int32_t start = HexToColor(current);
    // A current text that HexToColor rejects (negative) starts the dialog as no colour, and no
    // colour comes back as an empty string.
    return hexOf(GetComboColor(combo, start < 0 ? kNoColor : start));
}

void SetComboColor(QComboBox *combo, std::int64_t colour)
{
    // No colour resets the Hint to black, so the item without its own colour never paints a stale
    // colour.
    combo->setProperty("Hint", colour == kNoColor ? QStringLiteral("000000") : hexOf(colour));
    combo->setCurrentIndex(FindColorItemIndex(colour, ComboItems(combo)));
    // Repaints, because the Hint alone does not trigger a redraw.
    combo->update();
}

void SetComboColorText(QComboBox *combo, const QString &text)
{
    const std::int32_t colour = HexToColor(text);
    SetComboColor(combo, colour < 0 ? kNoColor : colour);
}

bool SelectEdgePositionItem(QComboBox *combo, int position)
{
    // The trailing ':' makes position 1 match "#1:" and nothing else.
    const QString prefix = QStringLiteral("#%1:").arg(position);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(prefix)) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

} // namespace vantix::editor
