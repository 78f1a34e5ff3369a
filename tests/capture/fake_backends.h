#pragma once

#include "capture/devices/capture_backends.h"

#include <QImage>
#include <QStringList>

#include <vector>

// Devices for the capture tests: a camera that delivers the frames a test
// pushes, still pictures handed out in turn, and the device lists.
namespace vantix::test {

// Reports a fixed size. push() stores the frame and emits frameArrived within the call, and stop()
// sets a flag owned by the FakeBackends that made this source.
class FakeFrameSource : public capture::FrameSource
{
public:
    FakeFrameSource(QSize size, bool *stopped)
        : m_size(size)
        , m_stopped(stopped)
    {
    }
    QSize videoSize() const override { return m_size; }
    QImage lastFrame() const override { return m_last; }
    void stop() override { *m_stopped = true; }
    void push(const QImage &frame)
    {
        m_last = frame;
        emit frameArrived();
    }

private:
    QSize m_size;
    // Points into the owning FakeBackends, which must outlive this source.
    bool *m_stopped;
    QImage m_last;
};

class FakeBackends : public capture::CaptureBackends
{
public:
    std::unique_ptr<capture::FrameSource> OpenFrameSource(const QString &device, const QString &format) override
    {
        // Device and format are recorded even when cameraWorks is false and no source is returned.
        openedDevice = device;
        openedFormat = format;
        if (!cameraWorks)
            return nullptr;
        // Cleared on every open, so a test sees whether this camera, not an earlier one, was
        // stopped.
        cameraStopped = false;
        auto source = std::make_unique<FakeFrameSource>(cameraSize, &cameraStopped);
        camera = source.get();
        return source;
    }
    bool AcquireStill(const capture::StillRequest &request, QImage &picture) override
    {
        // Every request is kept, including those that fail. Stills are handed out from the front,
        // one per call.
        requests.push_back(request);
        if (stills.empty())
            return false;
        picture = stills.front();
        stills.erase(stills.begin());
        return true;
    }
    QStringList CameraNames() override { return cameras; }
    QStringList CameraFormats(const QString &) override { return formats; }
    QStringList ScannerNames() override { return scanners; }
    bool ShowCameraSettings(const QString &) override { return false; }
    void ShowPluginSettings(int) override {}
    QString PadVersion() override { return padVersion; }
    void ShowPadInformation() override {}
    // An empty adjustment is returned as it is, and HasAdjustDialog then reports false.
    std::function<void(QImage &)> RunAdjustDialog(int kind, const QImage &, const QRect &frame) override
    {
        adjustKind = kind;
        adjustFrame = frame;
        return adjustment;
    }
    bool HasAdjustDialog() const override { return bool(adjustment); }

    QStringList cameras;
    QStringList formats;
    QStringList scanners;
    QString padVersion;
    bool cameraWorks = true;
    QSize cameraSize{640, 480};
    FakeFrameSource *camera = nullptr; // valid while the capture dialog has it open
    bool cameraStopped = false;
    QString openedDevice;
    QString openedFormat;
    std::vector<QImage> stills;
    std::vector<capture::StillRequest> requests;
    std::function<void(QImage &)> adjustment;
    int adjustKind = 0;
    QRect adjustFrame;
};

} // namespace vantix::test
