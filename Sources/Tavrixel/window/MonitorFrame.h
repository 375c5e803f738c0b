#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace tvx {

class ElidedLabel;

// The frame of a studio monitor: its picture fitted into 16:9 inside a
// rounded outline in the tint colour, a caption strip of title and detail
// over the bottom edge, and an optional bar over the top edge.
class MonitorFrame final : public QWidget {
    Q_OBJECT
public:
    MonitorFrame(QWidget *content, QWidget *parent = nullptr);

    void setCaption(const QString &title, const QString &detail, const QColor &tint);
    QString title() const;
    QString detail() const;
    // Lies over the top edge of the picture, full width; none by default.
    void setTopBar(QWidget *bar);

    QSize sizeHint() const override { return {480, 280}; }
    QSize minimumSizeHint() const override { return {160, 90}; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QRectF pictureRect() const;
    void place();

    QWidget *content_;
    QWidget *caption_ = nullptr;
    QLabel *title_ = nullptr;
    ElidedLabel *detail_ = nullptr;
    QWidget *topBar_ = nullptr;
    QColor tint_;
};

} // namespace tvx
