#include "cli/options.h"

#include <QCommandLineParser>

namespace dotsign::cli {

namespace {

// dotsign-cli has long options only, and a word with a single leading dash
// ("-", "-5", "-old.kvp") has always been an argument, never an option.
// QCommandLineParser would read it as short options, so such a word goes
// through the parser behind a character no command line can hold (every
// argument arrives as a C string) and comes out without it.
const QChar kShield(u'\0');

QString shield(const QString& arg)
{
    const bool singleDash = arg.startsWith(QLatin1Char('-')) && !arg.startsWith(QLatin1String("--"));
    return singleDash ? kShield + arg : arg;
}

QString unshield(const QString& arg)
{
    return arg.startsWith(kShield) ? arg.mid(1) : arg;
}

QString withoutDashes(const QString& name)
{
    return name.mid(2);
}

// The message for a flag given a value ("--json=1").
QString flagWithValue(const QStringList& args, const QStringList& flags)
{
    for (const QString& arg : args)
        for (const QString& name : flags)
            if (arg.startsWith(name + QLatin1Char('=')))
                return QStringLiteral("%1 takes no value").arg(name);
    return QStringLiteral("cannot read the options");
}

} // namespace

Options::Options(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    QCommandLineParser parser;
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(withoutDashes(name), QString(), QStringLiteral("value")));
    for (const QString& name : flags)
        parser.addOption(QCommandLineOption(withoutDashes(name)));

    QStringList words = {QStringLiteral("dotsign-cli")};
    for (const QString& arg : args)
        words << shield(arg);
    const bool parsed = parser.parse(words);

    for (const QString& name : valued) {
        const QStringList values = parser.values(withoutDashes(name));
        if (!values.isEmpty())
            m_values.insert(name, unshield(values.last())); // the last one counts
        // An option named more often than it has values is the last word,
        // waiting for a value that never came.
        if (parser.optionNames().count(withoutDashes(name)) > values.size() && m_error.isEmpty())
            m_error = QStringLiteral("%1 needs a value").arg(name);
    }
    for (const QString& name : flags)
        if (parser.isSet(withoutDashes(name)))
            m_flags.insert(name);
    for (const QString& arg : parser.positionalArguments())
        m_positional << unshield(arg);

    if (!parser.unknownOptionNames().isEmpty())
        m_error = QStringLiteral("unknown option --%1").arg(parser.unknownOptionNames().constFirst());
    else if (!parsed && m_error.isEmpty())
        m_error = flagWithValue(args, flags); // the parser's one other refusal
}

std::optional<int> Options::number(const QString& name, int min, int max)
{
    bool ok = false;
    const int v = m_values.value(name).toInt(&ok);
    if (!m_values.contains(name)) {
        m_error = QStringLiteral("%1 is required").arg(name);
        return std::nullopt;
    }
    if (!ok || v < min || v > max) {
        m_error = QStringLiteral("%1 must be a number from %2 to %3").arg(name).arg(min).arg(max);
        return std::nullopt;
    }
    return v;
}

} // namespace dotsign::cli
