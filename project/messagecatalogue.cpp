/*
 * Picks, for each thread separately, the translator that words a message. MessageScope stores a
 * catalogue in a thread-local pointer and puts back the previous pointer when it is destroyed, so
 * scopes nest. The free translate() passes calls to that catalogue, or to
 * QCoreApplication::translate when no scope is active, as does a catalogue that has no translator
 * of its own.
 */
#include "project/messagecatalogue.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace dotsign {

namespace {

// Because the pointer is per thread, a scope on one thread never changes the language used on
// another.
thread_local const MessageCatalogue* t_current = nullptr;

// "%n" and "%Ln" become the count, as QCoreApplication::translate does it.
void fillCount(QString& text, int n)
{
    // A negative n means the text has no count.
    if (n < 0)
        return;
    // "%Ln" uses the default locale's digit grouping; "%n" uses plain digits.
    text.replace(QLatin1String("%Ln"), QLocale().toString(n));
    text.replace(QLatin1String("%n"), QString::number(n));
}

} // namespace

std::optional<MessageCatalogue> MessageCatalogue::load(const QString& qmFile)
{
    auto translator = std::make_shared<QTranslator>();
    if (!translator->load(qmFile))
        return std::nullopt;
    MessageCatalogue catalogue;
    catalogue.m_translator = std::move(translator);
    return catalogue;
}

QString MessageCatalogue::translate(const char* context, const char* sourceText, const char* disambiguation,
                                    int n) const
{
    if (!m_translator)
        return QCoreApplication::translate(context, sourceText, disambiguation, n);
    // Only reads the loaded file, so threads may share one translator.
    QString text = m_translator->translate(context, sourceText, disambiguation, n);
    // A text missing from the .qm stays as written in the source.
    if (text.isEmpty())
        text = QString::fromUtf8(sourceText);
    fillCount(text, n);
    return text;
}

// The outer pointer is saved so the destructor can restore it when the scope ends.
MessageScope::MessageScope(const MessageCatalogue& catalogue) : m_previous(t_current)
{
    t_current = &catalogue;
}

MessageScope::~MessageScope()
{
    t_current = m_previous;
}

QString translate(const char* context, const char* sourceText, const char* disambiguation, int n)
{
    if (t_current)
        return t_current->translate(context, sourceText, disambiguation, n);
    return QCoreApplication::translate(context, sourceText, disambiguation, n);
}

} // namespace dotsign
