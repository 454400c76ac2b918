#pragma once
// What a long run watches in its own process: resident memory, open file
// descriptors, threads and live QObjects (every timer, notifier and pending
// single-shot is one), read from /proc and from Qt's object hooks.

#include <QObject>
#include <QString>
#include <cstdio>

namespace dotsign::soak {

// Starts counting QObjects as they are made and destroyed; call before the
// application object exists.
void countObjects();
long liveObjects();

qint64 residentKb(); // VmRSS
int openFds();       // entries of /proc/self/fd
int threads();       // entries of /proc/self/task

struct Snapshot
{
    qint64 rssKb = 0;
    int fds = 0;
    int threads = 0;
    long objects = 0;
};
Snapshot snapshot();

// One line of a figure, and whether it breached.
struct Verdict
{
    int breaches = 0;
    void check(bool ok, const char* what, const QString& detail);
};

} // namespace dotsign::soak
