/*
 * Registers the keys subcommand, whose only action, generate, makes a signing key pair with
 * SigningKey::generate, writes both files into DIR through writeKeyPair and prints the two file
 * paths. Any other first word, or a wrong argument count after generate, prints the usage and
 * exits with 2.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "sites/signingkey.h"

#include <QDir>

namespace dotsign::cli {

namespace {

const char* const kUsage = "usage: dotsign-cli keys generate DIR";

int generate(const QStringList& args)
{
    Options opts(args, {}, {});
    if (!opts.ok() || opts.positional().size() != 1)
        return fail(opts.ok() ? QString::fromUtf8(kUsage) : opts.error(), 2);
    const QString dir = opts.positional().first();
    const auto key = SigningKey::generate();
    // A missing key or a failed write is reported through fail without the usage code 2.
    if (!key)
        return fail(QStringLiteral("cannot make a key: the system gives no randomness"));
    if (const Status written = writeKeyPair(*key, dir); !written)
        return fail(written.message);
    out(QStringLiteral("%1\n%2\n")
            .arg(QDir(dir).filePath(QLatin1String(kSigningKeyFileName)),
                 QDir(dir).filePath(QLatin1String(kPublicKeyFileName))));
    return 0;
}

int keys(const QStringList& args)
{
    // value(0) also covers an empty argument list, which then gets the usage error.
    if (args.value(0) == QLatin1String("generate"))
        return generate(args.mid(1));
    return fail(QString::fromUtf8(kUsage), 2);
}

const CliCommand
    kKeys("keys", "keys generate DIR",
          "Makes the key the central signs each site's content with: DIR/signing.key, the secret key "
          "(readable by its owner only, mode 0600; keep it on the central machine) and DIR/signing.pub, "
          "the public key to give every site's agent (--trust). DIR is created when missing. Refuses when "
          "either file is already there: agents trust the old public key and would refuse everything "
          "signed with a new one, so move the old files away first when you mean to change the key. "
          "Prints the two paths.",
          keys);

} // namespace

} // namespace dotsign::cli
