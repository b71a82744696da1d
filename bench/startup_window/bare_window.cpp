// The reference of the start-up benchmark: a Qt window with nothing in it,
// the size of BrightNook's, started the same way.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1100, 760);
    window.show();
    return app.exec();
}
