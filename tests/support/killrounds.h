#pragma once
// Kill tests: a child process repeats a write for ever and is killed with
// SIGKILL at a random moment, many times over; after each kill the parent
// checks what the child left on disk. The seed is in every failure message
// and DOTSIGN_KILL_SEED replays a run.

#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

struct KillRounds
{
    int rounds = 40;
    int maxDelayUs = 0;  // each kill comes 0 .. maxDelayUs after the fork; 0: measured, see below
    unsigned seed = 0;   // the seed used, set by runKillRounds
    int interrupted = 0; // children that died of the kill, not of their own accord
};

// The measured delay (see runKillRounds): a child runs write(0) and write(1)
// and exits; the kills land anywhere up to one and a half times as long after
// the fork. The first write of a fresh child is much slower than the same
// write in the parent (every page it touches is copied), so only a child can
// tell. Writers that alternate two versions start the rounds where they were.
template <typename Write> int measuredKillDelayUs(Write write)
{
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        write(0);
        write(1);
        _exit(0);
    }
    if (child > 0)
        waitpid(child, nullptr, 0);
    return static_cast<int>(std::max<qint64>(2000, clock.nsecsElapsed() / 1000 * 3 / 2));
}

// `write(i)` is called in the child with i = 0, 1, 2, ... until the kill; it
// must never return control to the test framework. Without a maxDelayUs the
// delay is measured first. `check(round)` runs in the parent after each kill
// and may use ASSERT_*: the rounds stop at the first fatal failure.
template <typename Write, typename Check> void runKillRounds(KillRounds& run, Write write, Check check)
{
    const QByteArray fixed = qgetenv("DOTSIGN_KILL_SEED");
    run.seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
    run.interrupted = 0;
    if (run.maxDelayUs <= 0)
        run.maxDelayUs = measuredKillDelayUs(write);
    std::mt19937 random(run.seed);
    std::uniform_int_distribution<int> delayUs(0, run.maxDelayUs);
    for (int round = 0; round < run.rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "DOTSIGN_KILL_SEED=" << run.seed << " round " << round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                write(i);
        }
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        run.interrupted += WIFSIGNALED(status);
        check(round);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
