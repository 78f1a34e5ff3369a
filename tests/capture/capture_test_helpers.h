#pragma once

#include "layout/images/graphic.h"
#include "tests/database/modal_runner.h"

#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Pictures and modal-window steps shared by the capture dialog tests.
namespace vantix::test {

// Four coloured quarters (red, green / blue, yellow), so that a cut shows
// which part of the picture it took.
inline QImage QuarterPicture(int w, int h)
{
    QImage image = layout::NewBitmap(w, h);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return image;
}

inline constexpr QRgb kRed = 0xFF0000;
inline constexpr QRgb kGreen = 0x00FF00;
inline constexpr QRgb kBlue = 0x0000FF;
inline constexpr QRgb kYellow = 0xFFFF00;
inline constexpr QRgb kWhite = 0xFFFFFF;

// A pixel's colour without its alpha.
inline QRgb Rgb(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// Picks the file in the open-picture dialog.
inline void PickFile(QDialog *dialog, const QString &path)
{
    auto *files = qobject_cast<QFileDialog *>(dialog);
    ASSERT_NE(files, nullptr);
    files->selectFile(path);
    dialog->accept(); // QFileDialog takes the selected file
}

using ModalStep = std::function<void(QDialog *)>;

// Acts on the coming modal windows in turn; a step that leaves its window
// open (a failed check) cancels it, so the test cannot hang.
inline void RunModals(std::vector<ModalStep> steps, std::size_t i = 0)
{
    if (i >= steps.size())
        return;
    OnNextModal([steps, i](QDialog *dialog) {
        steps[i](dialog);
        if (dialog->isVisible())
            dialog->reject();
        RunModals(steps, i + 1);
    });
}

} // namespace vantix::test
