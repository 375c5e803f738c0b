#pragma once

#include "church/WebFrameStore.h"

#include <QString>

#include <memory>

namespace tvx {

// The off-screen web page of the web layer. Loading and capturing pages is
// not built yet: no page is loaded and nothing is captured.
class WebSource final {
public:
    WebSource() : frames_(std::make_shared<WebFrameStore>()) {}

    std::shared_ptr<WebFrameStore> frames() const { return frames_; }
    QString status() const { return status_; }

private:
    std::shared_ptr<WebFrameStore> frames_;
    QString status_ = QStringLiteral("Nenhuma página carregada");
};

} // namespace tvx
