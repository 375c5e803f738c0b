#pragma once

#include "church/views/ChurchForm.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace tvx {

class LayerButton;
class WebPage;

// Whether the web page is captured (a dot) and the web source's status text.
class WebStatusLine final : public QWidget {
    Q_OBJECT
public:
    explicit WebStatusLine(WebPage &web, QWidget *parent = nullptr);
    QLabel *text() const { return text_; }
    bool lit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    WebPage &web_;
    QLabel *text_ = nullptr;
    bool lit_ = false;
};

// The web source: the page's address with load, reload and unload, the
// newest captured frame, size, zoom and rate, scrolling by hand and by
// itself, the placement, the extra CSS and the on-air button.
class WebSourceTab final : public ChurchForm {
    Q_OBJECT
public:
    // `webPage`: the web source's page, which the tab loads, scrolls and shows.
    WebSourceTab(ChurchController &c, WebPage &webPage, QWidget *parent = nullptr);

    // "Carregar / recarregar": the current settings, loaded again even when
    // unchanged, and captured. The layer stays as it is.
    void load();
    // "Descarregar": off air first when on, then the page is dropped.
    void unload();
    // Two stores, width first.
    void setSize(int width, int height);
    // The manual step of "Subir" / "Descer" for a page height (clamped to
    // 16…2160); negative scrolls up.
    static double pageStep(int height, bool down);

    QLineEdit *addressField() const { return url_; }
    WebStatusLine *statusLine() const { return status_; }
    QWidget *preview() const { return preview_; }
    QTimer *timeline() const { return timeline_; }
    LayerButton *onAirButton() const { return onAir_; }
    QLineEdit *widthField() const { return width_; }
    QLineEdit *heightField() const { return height_; }
    QPushButton *button(const QString &label) const;
    // Whether the preview holds a frame ("Sem captura" otherwise).
    bool previewHasFrame() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLineEdit *integerField(Binding<int> value);

    WebPage &web_;
    QLineEdit *url_ = nullptr;
    WebStatusLine *status_ = nullptr;
    QWidget *preview_ = nullptr;
    QTimer *timeline_ = nullptr;
    QLineEdit *width_ = nullptr;
    QLineEdit *height_ = nullptr;
    LayerButton *onAir_ = nullptr;
};

} // namespace tvx
