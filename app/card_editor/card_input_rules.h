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

} // namespace vantix::app
