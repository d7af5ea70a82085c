// quillform-cli: the template engine without the desktop.
#include "clicommands.h"
#include "support/version.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

const char Usage[] =
    "Usage: quillform-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  scan TEMPLATE [--left LB] [--right RB]\n"
    "      print the template's tags with their formatting as JSON\n"
    "  build TEMPLATE -o OUTPUT [--set NAME=VALUE]... [--values FILE.json]\n"
    "        [--merge | --no-merge] [--left LB] [--right RB]\n"
    "      fill the template's tags and write OUTPUT (.docx or .rtf); a tag\n"
    "      without a value is removed; merged (one value per tag) by default\n"
    "  rtf TEMPLATE -o OUTPUT.rtf\n"
    "      write the template as RTF (the copy the preview shows)\n"
    "  --version    print the program's version and exit\n"
    "  --help       print this help and exit\n";

int printUsage(QTextStream &out)
{
    out << Usage;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillform-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << Usage;
        return 2;
    }
    const QString &command = args.first();
    if (command == QLatin1String("--version") || command == QLatin1String("version")) {
        out << AppProductName << ' ' << AppVersion << '\n';
        return 0;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help"))
        return printUsage(out);

    if (command == QLatin1String("scan"))
        return RunScan(args.mid(1), out, err);
    if (command == QLatin1String("rtf"))
        return RunRtf(args.mid(1), out, err);
    if (command == QLatin1String("build"))
        return RunBuild(args.mid(1), out, err);

    err << "quillform-cli: unknown command '" << command << "'\n\n" << Usage;
    return 2;
}
