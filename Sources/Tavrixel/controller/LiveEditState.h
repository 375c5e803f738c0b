#pragma once

#include <QObject>
#include <optional>

namespace tvx {

enum class EditTarget;  // graphics/renderer/EditTarget.h

// Live editing in the preview: the on-air graphic being edited.
// Every write stores the value, then emits `changed`.
class LiveEditState final : public QObject {
    Q_OBJECT
public:
    LiveEditState() = default;

    const std::optional<EditTarget> &editing() const { return editing_; }
    void setEditing(const std::optional<EditTarget> &value)
    {
        editing_ = value;
        publish();
    }

signals:
    void changed();

private:
    void publish();

    std::optional<EditTarget> editing_;
};

} // namespace tvx
