#pragma once

#include "church/views/ChurchForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tvx {

class LayerButton;

// The Holyrics connection and the lyrics layer: connection settings and
// status, what Holyrics projects now with the layer's button, a typed text
// without Holyrics, and the lyrics' look. A host shows the live part or the
// settings part; its own state is only the typed text.
class LyricsTab final : public ChurchForm {
    Q_OBJECT
public:
    enum class Part { all, live, settings };

    LyricsTab(ChurchController &c, Part part, QWidget *parent = nullptr);

    // The sample two lines of "Testar com texto de exemplo".
    static QString sampleText();

    QGroupBox *section(const QString &title) const;
    QLineEdit *tokenField() const { return token_; }
    QToolButton *showToken() const { return showToken_; }
    QLineEdit *portField() const { return port_; }
    QPushButton *connectButton() const { return connect_; }
    QLabel *statusText() const { return status_; }
    QLabel *nowTitle() const { return nowTitle_; }
    QLabel *nowText() const { return nowText_; }
    QPlainTextEdit *manualEditor() const { return manual_; }
    QPlainTextEdit *diagnostic() const { return raw_; }
    LayerButton *onAirButton() const { return onAir_; }
    QPushButton *button(const QString &label) const;

private:
    QGroupBox *connectionBox();
    QGroupBox *nowBox();
    QGroupBox *manualBox();
    QGroupBox *styleBox();

    QLineEdit *port_ = nullptr;
    QLineEdit *token_ = nullptr;
    QToolButton *showToken_ = nullptr;
    QPushButton *connect_ = nullptr;
    QWidget *dot_ = nullptr;
    QLabel *status_ = nullptr;
    QPlainTextEdit *raw_ = nullptr;
    QLabel *nowTitle_ = nullptr;
    QLabel *nowText_ = nullptr;
    LayerButton *onAir_ = nullptr;
    QPlainTextEdit *manual_ = nullptr;
};

} // namespace tvx
