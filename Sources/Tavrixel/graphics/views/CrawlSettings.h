#pragma once

#include "graphics/views/BoundForm.h"

class QPushButton;

namespace tvx {

// The crawl's text, label and speed, and restarting its run.
class CrawlSettings final : public BoundForm {
    Q_OBJECT
public:
    explicit CrawlSettings(LowerThirdsController &controller, QWidget *parent = nullptr);
};

} // namespace tvx
