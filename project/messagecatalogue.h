#pragma once
// The words of the operator's messages in one language, chosen per call
// rather than per process: the service checks a project in English for one
// page while a line thread words its messages in Chinese, and nobody swaps a
// process-wide translator in between.
//
// The default catalogue is the process's language: the translators the
// window installs once at start (none in the command line and the service:
// Chinese, as the texts are written). A catalogue loaded from a compiled
// .qm translates with that file alone; a text it lacks stays as written.
//
// Code whose messages may be asked for in another language than the
// process's (the pre-send check and what it calls) words them with the free
// translate() below; a caller picks the language for the current thread
// with a MessageScope. Both take the arguments of QCoreApplication::translate,
// so `make translations` finds the texts.

#include <QString>
#include <memory>
#include <optional>

class QTranslator;

namespace dotsign {

class MessageCatalogue
{
public:
    MessageCatalogue() = default;
    // The catalogue in the compiled translation `qmFile` (a resource path
    // works); empty when it cannot be read.
    static std::optional<MessageCatalogue> load(const QString& qmFile);

    // Safe to call from several threads at once.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const;

private:
    std::shared_ptr<const QTranslator> m_translator; // none: the process's language
};

// While it lives, translate() on this thread uses `catalogue` (which must
// outlive the scope); scopes nest.
class MessageScope
{
public:
    explicit MessageScope(const MessageCatalogue& catalogue);
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    const MessageCatalogue* m_previous;
};

// The text in the language of this thread's innermost MessageScope, or the
// process's language outside any.
QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                  int n = -1);

} // namespace dotsign
