#include "host/CommandLine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace bnhost {

namespace {

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Finds what fills the disk in the folders you grant and removes only what you choose."));
    parser.addHelpOption();
    parser.addVersionOption();
}

}  // namespace

void answerInformationOptions(int argc, char** argv)
{
    // A core application is enough to read the command line, and needs no
    // display. Qt's window options are still in it here, so an unknown option
    // waits for checkCommandLine, and so does --help-all (it lists them).
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();
}

void checkCommandLine(const QApplication& app)
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
}

}  // namespace bnhost
