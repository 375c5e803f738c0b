#pragma once

#include "core/ShowEnums.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tvx {

class PreviewDriver;
class Renderer;

// The small always-visible monitor of the on-air graphics: composite over a
// checkerboard, fill over black or key as grey, in a 16:9 frame. It renders
// only while it is shown in a window that is not minimised.
class OperatorPreview final : public QWidget {
    Q_OBJECT
public:
    OperatorPreview(Renderer &renderer, std::function<PreviewMode()> mode, QWidget *parent = nullptr);
    ~OperatorPreview() override;

    // Reads the mode again: the background changes at once, the picture at the next tick.
    void refresh();

    PreviewDriver &driver() const { return *driver_; }

    // A 16:9 height for the width it has; a column short of room may give
    // it less, and the picture fits inside, centred.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateVisibility();

    std::function<PreviewMode()> mode_;
    std::unique_ptr<PreviewDriver> driver_;
    QImage frame_;
    QPointer<QWidget> watchedWindow_;
};

// The transparency pattern behind the composite picture: 12-point squares of
// grey 0.36 on grey 0.28.
void paintCheckerboard(QPainter &painter, const QRectF &rect);

} // namespace tvx
