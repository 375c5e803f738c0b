/*
 * Draws a dB fader and turns mouse travel into values. A press or move goes through change(),
 * which puts the value in the shared LiveDB and calls the live callback; the release writes the
 * binding and then clears the LiveDB. knobY() and valueAt() are the two directions of one curve,
 * so their exponents must change together.
 */
#include "audio/views/VerticalFader.h"

#include "audio/views/LiveDB.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tvx {

// Allocated once and never freed, so it stays usable during static destruction. The timer starts
// at the first call.
std::function<double()> &VerticalFader::clock = *new std::function<double()>([] {
    static QElapsedTimer since;
    if (!since.isValid())
        since.start();
    return since.nsecsElapsed() / 1e9;
});

VerticalFader::VerticalFader(Binding<double> db, LiveDB *live, std::function<void(double)> onLive, double lo,
                             double hi, QWidget *parent)
    : QWidget(parent), db_(std::move(db)), live_(live), onLive_(std::move(onLive)), lo_(lo), hi_(hi)
{
    setFixedWidth(34);
    setCursor(Qt::SizeVerCursor);
    connect(live_, &LiveDB::changed, this, qOverload<>(&QWidget::update));
}

double VerticalFader::knobY(double db, double lo, double hi, double height)
{
    // Needs hi above lo. On a -60 to 12 fader, 0 dB is 60/72 of the range; to the power 1.6 that
    // is about 0.75, so the knob sits a quarter of the way down.
    const double frac = std::clamp((db - lo) / (hi - lo), 0.0, 1.0);
    return height * (1 - std::pow(frac, 1.6));
}

double VerticalFader::valueAt(double y, double lo, double hi, double height)
{
    // The floor of 1 avoids dividing by zero on a fader without height.
    const double p = std::clamp(1 - y / std::max(height, 1.0), 0.0, 1.0);
    // 0.625 is 1/1.6, which undoes the curve in knobY().
    const double value = lo + std::pow(p, 0.625) * (hi - lo);
    if (std::abs(value) < 0.4)
        return 0.0;
    return std::round(value * 10) / 10; // halves away from zero
}

double VerticalFader::shown() const { return live_->value().value_or(db_()); }

void VerticalFader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double w = width(), h = height();
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.25);
    p.setBrush(secondary);
    p.drawRoundedRect(QRectF(w / 2 - 2, 0, 4, h), 2, 2);
    secondary.setAlphaF(0.5);
    p.setBrush(secondary);
    p.drawRect(QRectF(w / 2 - 7, knobY(0, lo_, hi_, h), 14, 1));
    const double y = knobY(shown(), lo_, hi_, h);
    const QRectF knob(w / 2 - 13, y - 7, 26, 14);
    p.setBrush(QColor(0, 0, 0, 84));
    p.drawRoundedRect(knob.translated(0, 1), 3, 3);
    p.setBrush(QColor::fromRgbF(0.85, 0.85, 0.85));
    p.drawRoundedRect(knob, 3, 3);
    p.setBrush(QColor(0, 0, 0, 153));
    p.drawRect(QRectF(knob.left(), y - 1, knob.width(), 2));
}

void VerticalFader::change(double y)
{
    // The first call after a press fixes the grab offset, before the live value moves the knob.
    // With the knob at 50, a press at 55 keeps an offset of 5 and the knob doesn't jump; a press
    // more than 12 pixels away centres the knob on the pointer.
    if (!grab_) {
        const double d = pressY_ - knobY(shown(), lo_, hi_, height());
        grab_ = std::abs(d) <= 12 ? d : 0.0;
    }
    const double value = valueAt(y - *grab_, lo_, hi_, height());
    // Moves within one 0.1 dB step stop here. After a press the live value is still empty, so the
    // first call gets through.
    if (live_->value() == value)
        return;
    live_->setValue(value);
    if (onLive_)
        onLive_(value);
}

void VerticalFader::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    pressY_ = e->position().y();
    grab_.reset();
    change(pressY_);
}

void VerticalFader::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() & Qt::LeftButton)
        change(e->position().y());
}

// Qt sends this in place of the second press, so it must set up pressY_ and the live value in the
// same way.
void VerticalFader::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Our own timing decides what a double click is; this is just a press.
    mousePressEvent(e);
}

void VerticalFader::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    grab_.reset();
    // Read while the live value is still set; it is the value to commit.
    double v = shown();
    // Less than 2 pixels from press to release counts as a click. Releases at 10.0 s and 10.3 s
    // make a double click.
    if (std::abs(e->position().y() - pressY_) < 2) {
        const double now = clock();
        if (now - lastClick_ < kDoubleClick) {
            // The running mixer still has the value from the press, so it must be told of the 0
            // too.
            if (onLive_)
                onLive_(0);
            v = 0;
            lastClick_ = -1e9; // a third click starts afresh
        } else {
            lastClick_ = now;
        }
    }
    if (db_() != v)
        db_.write(v);
    // Cleared after the write: this signals the readout, which would otherwise fall back to the
    // old committed value.
    live_->setValue(std::nullopt);
}

} // namespace tvx
