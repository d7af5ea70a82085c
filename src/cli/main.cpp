// quillform-cli: the template engine without the desktop.
#include "cli/clicommands.h"
#include "core/platform/allocator.h"
#include "core/platform/interruptcleanup.h"
#include "core/support/version.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// The same text serves --help, which prints it on out with exit 0, and every usage error, which
// prints it on err with exit 2.
const char Usage[] =
    "Usage: quillform-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  scan TEMPLATE [--left LB] [--right RB] [--csv-header] [--all-stories]\n"
    "      print the template's tags with their formatting as JSON; with\n"
    "      --csv-header, their distinct names as a CSV header row instead\n"
    "  build TEMPLATE -o OUTPUT [--set NAME=VALUE]... [--values FILE.json]...\n"
    "        [--formats FILE.json]... [--merge | --no-merge] [--left LB] [--right RB]\n"
    "        [--all-stories] [--force]\n"
    "      fill the template's tags and write OUTPUT (.docx, .rtf, or .pdf or\n"
    "      .odt through LibreOffice, which also makes an RTF template's .docx);\n"
    "      an existing OUTPUT is refused unless --force (-f) is given;\n"
    "      a tag without a value is removed; merged (one value per tag) by default.\n"
    "      Names match without regard to letter case or spaces around them\n"
    "      (name=Ann fills {{ Name }}); the exact spelling wins.\n"
    "      FILE.json maps tag names to a value, or to an object {\"value\": \"ACME\",\n"
    "      \"font\": \"Georgia\", \"size\": 10.5, \"bold\": true, \"italic\": false,\n"
    "      \"underline\": false, \"strike\": false, \"color\": \"#C00000\" or \"auto\",\n"
    "      \"highlight\": \"yellow\" or null}, every key optional; --formats gives\n"
    "      such objects without \"value\", applied on top. With --no-merge a key\n"
    "      \"Name#2\" is the tag's second occurrence\n"
    "  batch TEMPLATE --csv FILE -o FOLDER [--name PATTERN] [--formats FILE.json]...\n"
    "        [--format docx|rtf|pdf|odt] [--merge | --no-merge] [--left LB] [--right RB]\n"
    "        [--all-stories] [--shard K/N] [--jobs N]\n"
    "      build one document per row of the CSV table (UTF-8; the header row\n"
    "      names the tags; comma or semicolon) into FOLDER, never replacing a\n"
    "      file; prints one JSON line per row: {\"row\", \"line\", \"output\"} or\n"
    "      {\"row\", \"line\", \"error\"}; exit status 1 when a row failed.\n"
    "      PATTERN names the files: {Column} is the row's value of a column,\n"
    "      {#} the row's number; the default is the template's name and {#}\n"
    "      (Offer-1.docx). The format defaults to the template's own\n"
    "      (.rtf for an RTF template, else .docx). --shard K/N builds only the\n"
    "      rows whose number is K modulo N (0 <= K < N), for N runs that split\n"
    "      one table under a scheduler. --jobs N (-j N) builds N rows at once\n"
    "      (default: one per processor core); names, order and lines stay\n"
    "      those of one job\n"
    "  rtf TEMPLATE -o OUTPUT.rtf [--force]\n"
    "      write the template as RTF (the copy the preview shows); an existing\n"
    "      OUTPUT.rtf is refused unless --force (-f) is given\n"
    "  check TEMPLATE [--left LB] [--right RB] [--all-stories]\n"
    "      print as JSON what would go wrong on a build (brackets, overlapping\n"
    "      tags, tags not filled)\n"
    "  --all-stories also scans and fills the tags of headers, footers, footnotes,\n"
    "  endnotes and text boxes (.docx and .rtf), after those of the main text\n"
    "  --version    print the program's version and exit\n"
    "  --help       print this help and exit\n";

// Help counts as success and goes to out, unlike the copies of Usage printed on err for an empty
// or unknown command.
int printUsage(QTextStream &out)
{
    out << Usage;
    return 0;
}

} // namespace

// Picks a command from the first argument and returns that command's result as the exit status (0
// done, 1 failed, 2 bad usage).
int main(int argc, char *argv[])
{
    // This is the first call in main, ahead of the application object and the streams.
    UseHugePagesForTheHeap();
    QCoreApplication app(argc, argv);
    // Installed before any command runs, so that paths registered later, such as a batch's work
    // folder through InterruptCleanup::addPath, are covered for the whole run.
    InterruptCleanup::install();
    QCoreApplication::setApplicationName(QStringLiteral("quillform-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Drops the program path: "quillform-cli build a.docx -o b.pdf" leaves [build, a.docx, -o,
    // b.pdf].
    const QStringList args = QCoreApplication::arguments().mid(1);
    // With no arguments there is no command to choose, so this is a usage error: the help text
    // goes to err with status 2.
    if (args.isEmpty()) {
        err << Usage;
        return 2;
    }
    const QString &command = args.first();
    // The version is printed as the product name, a space and the version, and is accepted as the
    // bare word "version" as well as the option.
    if (command == QLatin1String("--version") || command == QLatin1String("version")) {
        out << AppProductName << ' ' << AppVersion << '\n';
        return 0;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help"))
        return printUsage(out);

    // mid(1) removes the command name, so build in the example above receives [a.docx, -o, b.pdf].
    if (command == QLatin1String("scan"))
        return RunScanCommand(args.mid(1), out, err);
    if (command == QLatin1String("rtf"))
        return RunRtfCommand(args.mid(1), out, err);
    if (command == QLatin1String("build"))
        return RunBuildCommand(args.mid(1), out, err);
    if (command == QLatin1String("batch"))
        return RunBatchCommand(args.mid(1), out, err);
    if (command == QLatin1String("check"))
        return RunCheckCommand(args.mid(1), out, err);

    // An unknown command prints the message, a blank line and the full usage on err, with the same
    // status 2 as other usage errors.
    err << "quillform-cli: unknown command '" << command << "'\n\n" << Usage;
    return 2;
}
