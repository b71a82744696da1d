// The smallest Qt Widgets program with a window: what start-up costs
// before any code of ours runs.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1100, 760);
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    return app.exec();
}
