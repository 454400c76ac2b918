#pragma once
// A virtual card's port under a name no other test can be handed.
//
// The kernel gives a freed /dev/pts/N to the next pseudo-terminal opened
// anywhere on the machine. A test that stops its card to make the port
// vanish, and then opens the old name again (a download that goes on, a
// window that sends once more), would reach the card of a test running
// beside it: both fail, by chance. The host is given a link in this test's
// own temporary folder instead; unplug() removes the link before it stops the
// card, so the name the host knows is gone for good.

#include "sim/virtualcard.h"

#include <QFile>
#include <QTemporaryDir>

namespace dotsign::test {

class PrivatePort
{
public:
    // The link to `card`'s pseudo-terminal (the card must be running).
    explicit PrivatePort(const VirtualCard& card) : m_path(m_dir.filePath(QStringLiteral("card-port")))
    {
        QFile::link(card.portPath(), m_path);
    }

    const QString& path() const { return m_path; }

    // Pulls the cable: the name vanishes first, then the card's line.
    void unplug(VirtualCard& card)
    {
        QFile::remove(m_path);
        card.stop();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace dotsign::test
