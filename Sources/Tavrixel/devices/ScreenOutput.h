#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace tvx {

// A display the screen output can use.
struct DisplayInfo {
    QString id;    // stable identifier, stored in the screen settings
    QString name;  // shown to the operator
    QRect frame;
    bool isMain = false;

    bool operator==(const DisplayInfo &) const = default;
};

// Full-screen outputs on other displays. For now it only lists the displays;
// the outputs themselves are not built yet.
class ScreenOutput final {
public:
    ScreenOutput();

    static std::vector<DisplayInfo> displays();

    bool running() const { return running_; }
    // Closes every output window; safe when nothing runs.
    void stop();

private:
    bool running_ = false;
};

} // namespace tvx
