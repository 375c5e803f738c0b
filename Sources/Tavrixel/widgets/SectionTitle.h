#pragma once

#include <QLabel>

namespace tvx {

// The heading of a group of settings: upper case, small, semibold, muted.
class SectionTitle final : public QLabel {
    Q_OBJECT
public:
    explicit SectionTitle(const QString &text, QWidget *parent = nullptr);
};

} // namespace tvx
