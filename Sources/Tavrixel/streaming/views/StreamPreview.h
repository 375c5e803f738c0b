#pragma once

#include <QWidget>

class QLabel;

namespace tvx {

class StreamController;
class FrameMonitor;

// The monitor tile of the stream views: a black 16:9 (or 9:16) frame that
// holds the programme monitor while the sources are on and "Fontes
// desligadas" otherwise, outlined in red while live.
class StreamPreview final : public QWidget {
    Q_OBJECT
public:
    StreamPreview(StreamController &c, bool vertical, QWidget *parent = nullptr);

    // None while the sources are off.
    FrameMonitor *monitor() const { return monitor_; }
    QLabel *offText() const { return off_; }
    // The frame inside the widget, at the preview's aspect.
    QRectF frameRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    void place();

    StreamController &c_;
    const bool vertical_;
    FrameMonitor *monitor_ = nullptr;
    QLabel *off_ = nullptr;
};

} // namespace tvx
