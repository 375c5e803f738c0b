#pragma once

#include <QObject>

#include <optional>

namespace tvx {

// A fader's value while it is dragged and not yet committed; none between
// drags. Shared by the fader and the readout beside it.
class LiveDB final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<double> value() const { return value_; }
    void setValue(std::optional<double> v)
    {
        if (v == value_)
            return;
        value_ = v;
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<double> value_;
};

} // namespace tvx
