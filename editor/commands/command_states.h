#pragma once

#include <QList>
#include <QString>

#include <Qt>

// Which editor commands the selection allows, what the object menu shows,
// and what the print check box shows for the selection.
namespace vantix::editor {

struct SelectedObjectInfo
{
    int kind = 0;
    bool hasGroup = false;   // a text with a group number
    bool notPrinted = false; // prn "0"
};

struct CommandStates
{
    bool copy = false;
    bool remove = false;
    bool group = false;   // "Gruppera"
    bool ungroup = false; // "Ta bort gruppering"
    bool align = false;
    bool rotate = false;
    bool positionFields = false;
    bool stacking = false;
    bool printFlag = false;
    bool opacity = false;
};

// Texts (101, 102, 107), images (104, 105 and barcode pictures, 113) and
// shapes (106, 121) are what the rotate and opacity commands act on.
bool IsTextKind(int kind);
bool IsImageKind(int kind);
bool IsShapeKind(int kind);

// currentKind: the current object's kind, 0 without one; currentBarcodeType:
// its btp.
CommandStates ComputeCommandStates(const QList<SelectedObjectInfo> &selected, int currentKind,
                                   const QString &currentBarcodeType);

struct ObjectMenuState
{
    bool exportImage = false; // one fixed image
    bool labelText = false;   // one text
    bool align = false;       // two or more objects
};
ObjectMenuState ComputeObjectMenuState(const QList<SelectedObjectInfo> &selected);

// Ticked when the first selected object is not printed; partly checked
// when a further one differs from it; unticked without a selection.
Qt::CheckState PrintFlagState(const QList<SelectedObjectInfo> &selected);

} // namespace vantix::editor
