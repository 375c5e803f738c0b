#pragma once

#include "church/WebPage.h"

namespace tvx {

// The page of a program built without the browser engine: it keeps the
// settings, never loads and never captures, so the web layer stays empty.
class OfflineWebPage final : public WebPage {
public:
    std::shared_ptr<WebFrameStore> frames() const override { return store_; }
    const QString &status() const override { return status_; }
    bool capturing() const override { return false; }
    const WebSourceSettings &settings() const override { return settings_; }

    void apply(const WebSourceSettings &settings) override { settings_ = settings; }
    void load(bool) override {}
    void startCapture() override {}
    void stopCapture() override {}
    void unload() override {}
    void scrollBy(double) override {}
    void scrollToTop() override {}

private:
    std::shared_ptr<WebFrameStore> store_ = std::make_shared<WebFrameStore>();
    QString status_ = QStringLiteral("Fonte web indisponível");
    WebSourceSettings settings_;
};

} // namespace tvx
