#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tavrixel");
    QApplication::setApplicationName("Tavrixel");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavrixel — Sem projeto"));
    window.setMinimumSize(1440, 860);
    window.show();
    return app.exec();
}
