#pragma once

class QBoxLayout;
class QDialog;

namespace vantix::devices {

// OK ("btOK") and Avbryt ("btCancel") at the bottom of a device dialog,
// accepting and rejecting it.
void AddOkCancelButtons(QDialog *dialog, QBoxLayout *layout);

} // namespace vantix::devices
