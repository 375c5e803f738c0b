#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>

class QScreen;

namespace tvx {

// A frameless, top-most window covering one screen, showing the newest
// picture given to it (aspect fit, over its background colour). Never takes
// keyboard focus; lets mouse clicks through unless told to hold them.
class OutputWindow final : public QWidget {
    Q_OBJECT
public:
    OutputWindow(QScreen *screen, const QColor &background, bool holdClicks);

    // From any thread; the newest picture wins when several arrive between
    // two paints. A null picture blanks the window to its background.
    void setPicture(const QImage &picture);
    QImage picture() const;
    QScreen *outputScreen() const { return screen_; }
    const QColor &background() const { return background_; }
    bool holdsClicks() const { return holdClicks_; }

    // A message over the picture for five seconds (main thread).
    void showHint(const QString &text);
    QString hint() const { return hint_; }

    // Pictures painted so far.
    quint64 paints() const { return paints_.load(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QScreen *screen_;
    QColor background_;
    bool holdClicks_;
    mutable std::mutex lock_;
    QImage pending_;
    bool fresh_ = false;
    bool updatePosted_ = false;
    QImage shown_;
    QString hint_;
    std::atomic<quint64> paints_{0};
};

} // namespace tvx
