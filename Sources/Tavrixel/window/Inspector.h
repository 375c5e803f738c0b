#pragma once

#include "window/AppPage.h"

#include <QWidget>

#include <vector>

namespace tvx {

class AppController;
class InspectorSection;
class ViewSettings;

// The settings column of one page: a header with the page's name and the
// button that hides the column, then the page's collapsible sections.
class Inspector final : public QWidget {
    Q_OBJECT
public:
    Inspector(AppController &controller, ViewSettings &settings, AppPage page, QWidget *parent = nullptr);

    const std::vector<InspectorSection *> &sections() const { return sections_; }
    InspectorSection *section(const QString &key) const;

private:
    std::vector<InspectorSection *> sections_;
};

} // namespace tvx
