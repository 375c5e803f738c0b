// The start-up peer: a bare widgets program linked with the application's
// libraries, showing an empty main window of the same size and title.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setMinimumSize(1440, 860);
    window.setWindowTitle(QStringLiteral("Tavrixel — Sem projeto"));
    window.show();
    return app.exec();
}
