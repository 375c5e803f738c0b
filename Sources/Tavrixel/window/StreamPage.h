#pragma once

#include <QWidget>

#include <array>

class QTabWidget;
class QVBoxLayout;

namespace tvx {

class AppController;

// The tabs of the stream page, in their order.
enum class StreamTab { live, sources, vertical, destinations, quality };
inline constexpr std::array<StreamTab, 5> allStreamTabs{StreamTab::live, StreamTab::sources, StreamTab::vertical,
                                                        StreamTab::destinations, StreamTab::quality};

// The "Transmissão" page: a left column with the switcher panel (while there
// is a video source) and the stream dock at its foot, and beside it the
// stream tabs. Holds no state: every part reads the controller.
class StreamPage final : public QWidget {
    Q_OBJECT
public:
    explicit StreamPage(AppController &controller, QWidget *parent = nullptr);

    static QString tabTitle(StreamTab tab);

    QTabWidget *tabs() const { return tabs_; }
    // The content of one tab (inside its scroll area).
    QWidget *tab(StreamTab tab) const;
    QWidget *leftColumn() const { return left_; }
    QWidget *switcher() const { return switcher_; }
    QWidget *dock() const { return dock_; }

private:
    QWidget *makeTab(StreamTab tab);
    void refresh();

    AppController &c_;
    QWidget *left_ = nullptr;
    QWidget *switcher_ = nullptr;
    QWidget *dock_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    std::array<QWidget *, allStreamTabs.size()> content_{};
};

} // namespace tvx
