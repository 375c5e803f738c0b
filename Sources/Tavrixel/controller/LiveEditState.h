#pragma once

#include <QObject>
#include <optional>

namespace tvx {

class AppController;
enum class EditTarget;  // graphics/EditTarget.h

// Live editing in the preview: the on-air graphic being edited.
// Every write stores the value, then emits `changed` and the controller's
// `changed`; the fields with an observer then run it, whoever wrote them.
class LiveEditState final : public QObject {
    Q_OBJECT
public:
    explicit LiveEditState(AppController &owner) : owner_(owner) {}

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

    AppController &owner_;
    std::optional<EditTarget> editing_;
};

} // namespace tvx
