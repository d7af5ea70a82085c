/*
 * Runs the check subcommand. Arguments become a template path, two bracket strings and a story
 * flag; the template is opened with TWordReport and CheckTemplate's findings are printed as one
 * JSON object built by hand, each string escaped by jsonString. Usage errors thrown while parsing
 * return status 2, and a failure to open or check the template returns status 1.
 */
#include "checkcommand.h"

#include "exception.h"
#include "tags/templatecheck.h"
#include "tags/twordreport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class EUsage : public Exception {
    using Exception::Exception;
};

QString jsonString(const QString &text)
{
    // QJsonDocument escapes exactly as JSON wants; strip the array around it.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Compact toJson of a one-element array gives ["…"]; dropping its first and last byte leaves
    // the quoted, escaped string, so a"b comes out as "a\"b".
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

int fail(QTextStream &err, const std::exception &e, int status)
{
    err << "quillform-cli: " << QString::fromUtf8(e.what()) << '\n';
    if (status == 2)
        err << "Try 'quillform-cli --help'.\n";
    return status;
}

QString takeValue(const QStringList &args, qsizetype &i)
{
    // i must point at the option. When the option is the last argument, the EUsage names it.
    // Otherwise i is moved onto the value, so the caller's loop resumes after it.
    if (i + 1 >= args.size())
        throw EUsage(QStringLiteral("%1 needs a value").arg(args[i]));
    return args[++i];
}

} // namespace

int RunCheck(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString templatePath;
    QString left = QStringLiteral("{{");
    QString right = QStringLiteral("}}");
    bool allStories = false;
    try {
        // The first argument that is not a known option becomes the template path. Any unknown
        // "--" option, or a second path, is refused.
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--all-stories"))
                allStories = true;
            else if (args[i] == QLatin1String("--left"))
                left = takeValue(args, i);
            else if (args[i] == QLatin1String("--right"))
                right = takeValue(args, i);
            else if (args[i].startsWith(QLatin1String("--")) || !templatePath.isEmpty())
                throw EUsage(QStringLiteral("check: unexpected argument '%1'").arg(args[i]));
            else
                templatePath = args[i];
        }
        if (left.isEmpty() || right.isEmpty())
            throw EUsage(QStringLiteral("brackets can not be blank"));
        if (templatePath.isEmpty())
            throw EUsage(QStringLiteral("check needs a template"));
    } catch (const EUsage &e) {
        return fail(err, e, 2);
    }

    std::vector<TTemplateFinding> findings;
    try {
        TWordReport word;
        word.SetAllStories(allStories);
        word.OpenDocument(templatePath, false);
        findings = CheckTemplate(word, left, right);
        word.CloseDocument();
    } catch (const std::exception &e) {
        return fail(err, e, 1);
    }
    // A finding outside the main text has no position there: null.
    out << "{\"template\": " << jsonString(templatePath) << ", \"findings\": [";
    for (size_t i = 0; i < findings.size(); ++i) {
        const TTemplateFinding &f = findings[i];
        out << (i ? ",\n  " : "\n  ") << "{\"kind\": " << jsonString(FindingKindName(f.Kind))
            << ", \"message\": " << jsonString(f.Message) << ", \"position\": ";
        if (f.InMainText())
            out << f.Position;
        else
            out << "null";
        out << '}';
    }
    out << (findings.empty() ? "]}\n" : "\n]}\n");
    return 0;
}
