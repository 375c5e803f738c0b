#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tvx {

// One jingle: its caption, the chosen file's name ("nenhuma" without one),
// play, choose and, with a file, clear. Holds no state: the owner hands it
// the path on every refresh and the three actions.
class SoundRow final : public QWidget {
    Q_OBJECT
public:
    SoundRow(const QString &title, std::function<void()> choose, std::function<void()> clear,
             std::function<void()> play, QWidget *parent = nullptr);

    void setPath(const std::optional<QString> &path);

    QLabel *fileName() const { return file_; }
    // The file's name before it is shortened to fit.
    const QString &name() const { return full_; }
    QPushButton *playButton() const { return play_; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *clearButton() const { return clear_; }

private:
    QLabel *file_ = nullptr;
    QPushButton *play_ = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *clear_ = nullptr;
    QString full_;

protected:
    void resizeEvent(QResizeEvent *) override;
};

} // namespace tvx
