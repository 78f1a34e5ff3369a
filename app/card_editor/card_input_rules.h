#pragma once

#include "app/card_editor/card_form.h"

#include <QString>
#include <QStringList>

// Rules of the card editor's field inputs that need no window: when
// type-ahead completes, which permit fields are listed and how wide the
// grid's cells are.
namespace vantix::app {

// Type-ahead completes only with "AutoComplete" on, in a new card, not
// right after Delete or Backspace, and only for plain text inputs (type 0).
bool ShouldTypeAhead(bool autoComplete, CardEditMode mode, bool afterDeleteKey, int inputType);
// The typed text completed by the match: the added characters are the
// selection (start = typed length).
QString CompleteTypedText(const QString &typed, const QString &match);

// The permit fields the editor lists: all of them, or with fieldsOnly and
// a shown layout's fields only the ones that layout uses, in list order.
QStringList EditorPermitFields(const QStringList &permitFields, bool fieldsOnly, const QString &layoutFields);

// Cell widths of the permit grid (box width) and the client grid (panel width).
int PermitCellWidth(int boxWidth, int columns);
int ClientCellWidth(int panelWidth, int columns);

// The card editor's widths: the address block, the left half (address block
// and client column) and the window. The stored widths were made for a
// smaller font; each grows so that an address or contact value of
// valueWidth pixels (kSampleValue in the field's font, with the field's
// frame) shows whole, and the window keeps room for the card beside the
// left half.
struct CardEditorWidths
{
    int address = 0;
    int input = 0;
    int window = 0;
};
inline constexpr char kSampleValue[] = "lena.bengtsson@example.se";
inline constexpr int kCardSideWidth = 420; // the card at 100 % with its tool bar
CardEditorWidths FittingCardEditorWidths(const CardEditorWidths &stored, int addressLabelWidth, int valueWidth);

} // namespace vantix::app
