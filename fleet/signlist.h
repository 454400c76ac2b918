#pragma once
// The signs of a project: one file, "signs.ini", in the project folder, that
// an installer can read, edit by hand and diff. UTF-8, one section per sign:
//
//   # the ground floor
//   [entrance]
//   link = tcp://192.168.1.20:4001
//   class = B
//   address = 1
//   baud = 9600
//   groups = 一楼, 全部门店
//   site = 南京路店
//
// `link` is a serial port, "tcp://HOST:PORT", "rfc2217://HOST:PORT" or
// "虚拟显示屏"; `class` A, B or C; `address` 1..128; `baud` one of the line
// speeds; `groups` a comma-separated list; `site` the site whose agent drives
// the sign (none: the sign is reached from this computer). A site's name and
// the name of a sign at a site are levels of the broker's topics, so each
// must be one (topicLevelProblem). Only `link` is required. Comments
// and keys this version does not know are kept where they were when the list
// is saved. A line that cannot be read refuses the whole file with a message
// naming the file and the line, so a save never drops what a person wrote.

#include "project/status.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dotsign {

extern const char* const kSignListFileName; // "signs.ini"

struct Sign
{
    QString name;
    QString link;
    char cardClass = 'B';
    int address = 1;
    int baudRate = 9600;
    QStringList groups;
    QString site = {}; // empty: no site, sent to from this computer

    bool classA() const { return cardClass == 'A'; }
    // The project file's name for the class: "A类卡", "B类卡", "C类卡".
    QString cardModel() const;
};

// Why `name` cannot be one level of a broker topic (empty, or holding '/',
// '+', '#', a control character, or too long); empty when it can. Site names
// and the names of signs at a site are such levels.
QString topicLevelProblem(const QString& name);

// The most UTF-8 bytes of a site's or a sign's name in a topic.
constexpr int kMostTopicLevelBytes = 200;

class SignList
{
public:
    // The list file of the project whose file is `projectFile`.
    static QString pathFor(const QString& projectFile);

    // Reads `path`; a missing file is an empty list.
    static std::optional<SignList> load(const QString& path, Status* error);
    // Reads the text of a list file; `fileName` names it in messages.
    static std::optional<SignList> parse(const QByteArray& text, const QString& fileName, Status* error);

    QByteArray toText() const;
    // Writes the list atomically: the file is the old or the new list.
    Status save(const QString& path) const;

    QList<Sign> signs() const;
    const Sign* find(const QString& name) const;
    // Adds a sign, or refuses a duplicate name or a bad value with the reason.
    Status add(const Sign& sign);
    // Replaces the sign called `name` (its comments and unknown keys stay).
    Status replace(const QString& name, const Sign& sign);
    bool remove(const QString& name);
    // The signs `selector` stands for: "all", a sign's name, or a group; in
    // list order. Empty when it names nothing.
    QList<Sign> select(const QString& selector) const;

    // What is wrong with a sign's values; empty when nothing is.
    static QString problem(const Sign& sign);

private:
    struct Line
    {
        QString key;  // a known or unknown key; empty for comments and blank lines
        QString text; // the line as read
    };
    struct Entry
    {
        Sign sign;
        QString header;    // the section line as read
        QList<Line> lines; // after the section line, in order
    };
    QList<Line> m_preamble; // comments before the first section
    QList<Entry> m_entries;
};

} // namespace dotsign
