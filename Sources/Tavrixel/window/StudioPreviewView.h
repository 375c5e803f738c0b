#pragma once

#include "window/StudioPreviewDriver.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace tvx {

// Paints the studio preview's frames, letterboxed on black. Its driver ticks
// while the view is in a window, and draws only while the view is shown, its
// page active and its window not minimised.
class StudioPreviewView final : public QWidget {
    Q_OBJECT
public:
    explicit StudioPreviewView(Renderer &renderer, QWidget *parent = nullptr);
    ~StudioPreviewView() override;

    // What the strip hands in at each evaluation; `active` is false while its
    // page is hidden.
    void update(StudioPreviewDriver::Input input, bool active);
    using QWidget::update;

    StudioPreviewDriver &driver() const { return *driver_; }
    // The newest frame (960 x 540) and the picture painted from it.
    QImage frame() const { return frame_; }
    QImage picture() const { return picture_; }

    QSize sizeHint() const override { return {480, 270}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void changeEvent(QEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateVisibility();
    QRectF pictureRect() const;

    std::unique_ptr<StudioPreviewDriver> driver_;
    QImage frame_;
    QImage picture_;
    bool active_ = true;
    QPointer<QWidget> watchedWindow_;
};

} // namespace tvx
