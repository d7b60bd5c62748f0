// vantrel-cli: headless commands for technicians and description authors.
#include "CliArguments.h"
#include "Commands.h"
#include "DataPaths.h"
#include "VersionOption.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// One row per command. main compares the first remaining word with name and passes every argument
// after it to run, whose return value becomes the exit code.
struct SubCommand {
    const char* name;
    int (*run)(const QStringList&);
    const char* summary;
    // The command's own usage; without one, its summary is its usage.
    void (*printUsage)(FILE*) = nullptr;
};

// The general usage lists the rows in this order. A summary doubles as the usage line of a command
// without printUsage; its continuation lines are indented to line up with the description column
// of that list.
const SubCommand subCommands[] = {
    {"catalogue", runCatalogue, "catalogue [--data-dir DIR]      list the descriptions the program offers"},
    {"show", runShow, "show FILE.kdd                   print a device description as JSON"},
    {"show-interface", runShowInterface, "show-interface FILE.kid         print an interface description as JSON"},
    {"read", runRead, "read [--device FILE.kdd] [ID ...]\n"
                      "                                  read registers of the instrument",
     printReadUsage},
    {"write", runWrite, "write [--device FILE.kdd] ID=TEXT ...\n"
                        "                                  write registers of the instrument",
     printWriteUsage},
    {"save", runSave, "save --output FILE.cfg [--device FILE.kdd]\n"
                      "                                  save the instrument's configuration to a file",
     printSaveUsage},
    {"batch", runBatch, "batch FILE.cfg --addresses N[,N...] [--device FILE.kdd] [--password N] [--yes] [--no-wait]\n"
                        "                                  apply a configuration file to instruments one after another",
     printBatchUsage},
    {"monitor", runMonitor, "monitor [--interval MS] [--count N] [--interface FILE.kid] [--device FILE.kdd]\n"
                            "                                  show the instrument's monitoring list, refreshed",
     printMonitorUsage},
    {"diff", runDiff, "diff FILE.cfg [--all] [--yes] [--device FILE.kdd]\n"
                      "                                  compare the instrument with a configuration file",
     printDiffUsage},
    {"eval", runEval, "eval [--device FILE.kdd] [--set ID=VALUE]... [--value N] EXPR\n"
                      "                                  evaluate a description expression"},
    {"format", runFormat, "format --device FILE.kdd --register ID [--raw N | --text T] [--set ID=VALUE]...\n"
                          "       [--locale NAME]            show a register's value as text, or a text as its value"},
    {"check", runCheck, "check [--json] [FILE|FOLDER ...]\n"
                        "                                  report what would make descriptions misbehave (default: the data folder)"},
    {"scan", runScan, "scan (--serial DEV | --tcp HOST:PORT | --rtu-over-tcp HOST:PORT) [--addresses 1-247] [--full]\n"
                      "       [--bauds LIST|all] [--parities LIST|all] [--stop-bits LIST|all] [--timeout MS] [--json]\n"
                      "                                  find the instruments on a port and tell their models"},
};

// Appended both to the general usage and to the usage of commands that have no printUsage of their
// own.
const char* const DataFoldersNote =
    "The data folders (descriptors, strings, images, firmwares, extensions.ini) are looked for\n"
    "in the folder given with --data-dir, else in $VANTREL_DATA_DIR, else next to the program,\n"
    "else in ../share/vantrel from the program's folder. Descriptions and language files in\n"
    "~/.local/share/Vantrel/descriptors and .../strings are read after the shipped ones.\n";

// The caller picks the stream: standard error when the command line was wrong, standard output
// when help was asked for.
void printUsage(FILE* stream) {
    QTextStream out(stream);
    out << "usage: vantrel-cli [--data-dir DIR] COMMAND [ARGUMENTS]\n"
           "       vantrel-cli COMMAND --help\n"
           "       vantrel-cli --version\n\ncommands:\n";
    for (const SubCommand& command : subCommands)
        out << "  " << command.summary << "\n";
    out << "\n" << DataFoldersNote;
}

// Always writes to standard output, because this runs only when --help or -h was asked for and the
// exit code is 0.
void printCommandUsage(const SubCommand& command) {
    if (command.printUsage) {
        command.printUsage(stdout);
        return;
    }
    QTextStream(stdout) << "usage: vantrel-cli [--data-dir DIR] " << command.summary << "\n\n"
                        << DataFoldersNote;
}

// --help counts anywhere among the command's arguments, but -h only when it is the only one.
bool asksForHelp(const QStringList& arguments) {
    return arguments.contains(QLatin1String("--help")) || arguments == QStringList{QStringLiteral("-h")};
}

} // namespace

// The version option is answered before QCoreApplication is built, so printing the version needs
// no Qt application.
int main(int argc, char* argv[]) {
    if (answerVersionOption(argc, argv, "vantrel-cli"))
        return 0;
    QCoreApplication application(argc, argv);
    // mid(1) drops the program's own path, so the first remaining entry is a command name or an
    // option.
    QStringList arguments = application.arguments().mid(1);

    // --data-dir may stand anywhere on the line; it applies to every command.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--data-dir")) {
            if (i + 1 >= arguments.size()) {
                std::fprintf(stderr, "vantrel-cli: --data-dir needs a folder\n");
                return 2;
            }
            DataPaths::setDataDirectory(arguments[i + 1].toStdString());
            // Removes the flag together with its folder, and steps i back so the entry that moved
            // into position i is examined too. For example, "read --data-dir D X" leaves ["read",
            // "X"].
            arguments.remove(i, 2);
            --i;
        }
    }

    // An empty line is a usage error, written to standard error with exit code 2 (ExitUsage's
    // value); an explicit --help or -h is answered on standard output with exit code 0.
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        printUsage(arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }

    const QString name = arguments.takeFirst();
    for (const SubCommand& command : subCommands) {
        if (name != QLatin1String(command.name))
            continue;
        // Help is handled before run, so commands never receive --help or a lone -h.
        if (asksForHelp(arguments)) {
            printCommandUsage(command);
            return 0;
        }
        // A UsageError thrown by a command ends with exit code 2 and a message prefixed by the
        // command's name; other exceptions are not caught here.
        try {
            return command.run(arguments);
        } catch (const UsageError& error) {
            std::fprintf(stderr, "vantrel-cli %s: %s\n", command.name, qPrintable(error.message));
            return 2;
        }
    }
    // Reached only when no table row matched the name; the full usage follows the message, and the
    // exit code is 2.
    std::fprintf(stderr, "vantrel-cli: unknown command '%s'\n\n", qPrintable(name));
    printUsage(stderr);
    return 2;
}
