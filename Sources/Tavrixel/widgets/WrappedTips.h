#pragma once

#include <QObject>
#include <QString>

class QFont;

namespace tvx {

// A widget's tooltip never runs off the screen: a line too wide for it is
// shown broken into lines, between words where it has blanks and anywhere
// where it has none (a long reference, a path, an address).
class WrappedTips final : public QObject {
    Q_OBJECT
public:
    // Every widget of the application, made now or later.
    static void guardApplication();

    // The widest a tooltip line may be on a screen `screenWidth` wide.
    static int lineWidth(int screenWidth, const QFont &font);
    // `tip` broken into lines no wider than `width`, or empty when it needs
    // no breaking. A tip longer than any screen shows is cut with "…".
    static QString wrapped(const QString &tip, const QFont &font, int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static WrappedTips &shared();
};

} // namespace tvx
