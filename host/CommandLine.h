// The program's command line: --help and --version, and nothing else of its
// own (Qt's options such as -platform are QApplication's).
#pragma once

class QApplication;

namespace bnhost {

// Prints the help or the version and ends the process when the command line
// asks for either, before any window system is touched; returns otherwise.
void answerInformationOptions(int argc, char** argv);

// Checks the command line once `app` has taken Qt's own options out of it;
// an unknown option ends the process with a message.
void checkCommandLine(const QApplication& app);

}  // namespace bnhost
