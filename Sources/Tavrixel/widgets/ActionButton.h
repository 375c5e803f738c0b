#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <utility>

class QPainter;

namespace tvx {

// The large tinted button with which the operator takes and clears things:
// a bold title (with an optional symbol and, while lit, a red light) over an
// optional small second line. It calls nothing by itself; `follow` keeps its
// light on the state it shows whatever changed it.
class ActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString title;
        QString subtitle; // empty: one line
        QString icon;     // symbol name; empty: none
        QColor tint;
        bool prominent = false;
        int height = 0; // minimum height
    };

    explicit ActionButton(Look look, std::function<void()> action = {}, QWidget *parent = nullptr);

    const Look &look() const { return look_; }
    // A button whose title follows a state (pause or resume).
    void setLook(Look look);
    bool lit() const { return lit_; }
    void setLit(bool lit);
    // Lights the button from `lit` now and after every `changed` of `source`.
    template <class Source, class Signal>
    void follow(const Source *source, Signal changed, std::function<bool()> lit)
    {
        follow_ = std::move(lit);
        connect(source, changed, this, [this] { setLit(follow_()); });
        setLit(follow_());
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void paintFace(QPainter &p) const;
    QFont titleFont() const;
    QFont subtitleFont() const;
    int firstLineWidth() const;

    Look look_;
    bool lit_ = false;
    std::function<bool()> follow_;
};

} // namespace tvx
