#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tvx {

// One chosen image of a setting: its title, the file's name ("nenhuma"
// without one), a choose button and, while a file is set, a clear button.
class FileRow final : public QWidget {
    Q_OBJECT
public:
    FileRow(const QString &title, std::function<std::optional<QString>()> path, std::function<void()> choose,
            std::function<void()> clear, QWidget *parent = nullptr);

    void refresh();
    QString shownName() const;
    QPushButton *clearButton() const { return clear_; }
    QPushButton *chooseButton() const { return choose_; }

private:
    std::function<std::optional<QString>()> path_;
    QLabel *name_ = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *clear_ = nullptr;
};

} // namespace tvx
