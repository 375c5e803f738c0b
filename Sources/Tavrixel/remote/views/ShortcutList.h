#pragma once

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace tvx {

// The main keyboard shortcuts as a fixed two-column list; it only shows them
// (the menus bind them).
class ShortcutList final : public QWidget {
    Q_OBJECT
public:
    using Item = std::pair<QString, QString>;  // label, keys

    explicit ShortcutList(std::vector<Item> items, QWidget *parent = nullptr);
    // The rows of the settings page, with this build's keys.
    static std::vector<Item> mainShortcuts();

    const std::vector<Item> &items() const { return items_; }

private:
    std::vector<Item> items_;
};

} // namespace tvx
