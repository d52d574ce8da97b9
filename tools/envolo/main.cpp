// SPDX-License-Identifier: LGPL-2.1-or-later
// envolo: looks inside a message file with the Envolo library.
#include "commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Picks a subcommand and runs it. main() parses only the options that stand before the command
// name, looks the name up in the commands table and returns the chosen function's result as the
// exit status. The help text is built from the same table, so a new entry there is both runnable
// and listed.
struct Command
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &arguments);
};

const Command commands[] = {
    { "tree", "the MIME tree of a message", EnvoloTool::runTree },
    { "headers", "the decoded headers of a message or part", EnvoloTool::runHeaders },
    { "text", "the main text body, in UTF-8", EnvoloTool::runText },
    { "extract", "the decoded bytes of one part", EnvoloTool::runExtract },
    { "attachments", "list or save the attachments", EnvoloTool::runAttachments },
    { "roundtrip", "check that the message is written back unchanged", EnvoloTool::runRoundtrip },
    { "scan", "parse and check every message of mailboxes and directories", EnvoloTool::runScan },
};

// The width of -13 pads names on the right; "attachments", with 11 letters, still gets two blanks
// before its summary.
QString commandList()
{
    QString text = QStringLiteral("\nCommands:\n");
    for (const Command &command : commands)
        text += QStringLiteral("  %1%2\n")
                    .arg(QLatin1String(command.name), -13)
                    .arg(QLatin1String(command.summary));
    text += QStringLiteral(
        "\nFILE may be - for standard input. \"envolo COMMAND --help\" describes a command.\n");
    return text;
}

// Messages go to stderr, which keeps stdout for the output itself.
void printError(const QString &message)
{
    std::fputs(
        (QStringLiteral("envolo: ") + message + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("envolo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ENVOLO_TOOL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Looks inside mail messages and news articles."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("COMMAND"), QStringLiteral("One of the commands below."));
    // Everything after the command belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // parse() only records what it finds, where process() would print and exit by itself. That
    // leaves the exit status 2 and the wording of errors, version and help to the code below.
    const QStringList arguments = app.arguments();
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        return 2;
    }
    if (parser.isSet(version)) {
        std::printf("envolo %s\n", ENVOLO_TOOL_VERSION);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    // addHelpOption() also registers --help-all, which the returned option does not cover, so it
    // is asked for by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = parser.helpText();
        // Replaces the first line of Qt's text, its own usage line, and adds the command list at
        // the end. If there were no newline, indexOf() would give -1 and mid(0) would keep the
        // whole text.
        text = QStringLiteral("Usage: envolo COMMAND [options] [arguments]\n")
            + text.mid(text.indexOf(QLatin1Char('\n')) + 1) + commandList();
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    if (positional.isEmpty()) {
        printError(QStringLiteral("missing command; see envolo --help"));
        return 2;
    }
    // Names must match exactly, including case; abbreviations are not accepted.
    const QString name = positional.constFirst();
    for (const Command &command : commands) {
        if (name == QLatin1String(command.name)) {
            // The command name is swapped for a program name, as QCommandLineParser skips the
            // first entry. "envolo tree -x a.eml" reaches the function as "envolo tree", "-x",
            // "a.eml".
            QStringList commandArguments = positional.mid(1);
            commandArguments.prepend(QStringLiteral("envolo ") + name);
            return command.run(commandArguments);
        }
    }
    printError(QStringLiteral("unknown command \"%1\"; see envolo --help").arg(name));
    return 2;
}
