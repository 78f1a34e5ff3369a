#pragma once

#include <QComboBox>

#include <functional>

// A combo box that asks before its list drops down: the filter fields fill
// their lists then, and a period filter opens its dialog instead.
namespace vantix::app {

class DropDownCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Called before the list shows; false keeps it closed.
    std::function<bool()> beforeDropDown;
    // Set while the list has dropped down since the last choice: an editable
    // combo also "activates" an item whose text was typed and confirmed,
    // which is no choice from the list.
    bool listShown = false;

    void showPopup() override
    {
        if (beforeDropDown && !beforeDropDown())
            return;
        listShown = true;
        QComboBox::showPopup();
    }
};

} // namespace vantix::app
