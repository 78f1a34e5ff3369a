#pragma once

#include <QIcon>
#include <QPixmap>

// The field rules' image list: fourteen pictures, the rule types 1 to 9 as
// icons 0 to 8 (type minus one), the male and female signs shown after a
// valid personal identity number (9, 10) and the case settings Auto, Upper
// and Lower (11 to 13).
namespace vantix::database {

inline constexpr int kPropertyIconCount = 14;
inline constexpr int kMaleIcon = 9;
inline constexpr int kFemaleIcon = 10;
inline constexpr int kCaseAutoIcon = 11;
inline constexpr int kCaseUpperIcon = 12;
inline constexpr int kCaseLowerIcon = 13;

// The picture of the index at the size (16 x 16 by default); false and
// nothing drawn for an index outside the list.
bool GetPropertyIcon(int index, QPixmap &icon, int size = 16);
// The same as an icon; an empty one outside the list.
QIcon PropertyIcon(int index);
// The icon of a rule type: none for "Normal" (0) and unknown types.
QIcon RuleTypeIcon(int type);

} // namespace vantix::database
