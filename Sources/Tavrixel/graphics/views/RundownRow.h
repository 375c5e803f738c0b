#pragma once

#include "core/LowerThird.h"

#include <QWidget>

class QLabel;

namespace tvx {

// One line of the rundown list: on-air bar, title over subtitle, the style's
// name and, for the item on air, the "NO AR" badge.
class RundownRow final : public QWidget {
    Q_OBJECT
public:
    RundownRow(const LowerThird &item, const QString &styleName, bool onAir, QWidget *parent = nullptr);

    bool onAir() const { return onAir_; }
    QLabel *badge() const { return badge_; }

private:
    bool onAir_;
    QWidget *bar_ = nullptr;
    QLabel *badge_ = nullptr;
};

} // namespace tvx
