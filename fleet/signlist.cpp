/*
 * Reads, edits and writes the sign list: an INI-style text of [name] sections with key = value
 * lines. parse validates each line and each finished sign, stopping at the first problem, which it
 * reports with the file and the 1-based line number. Every blank line, comment and unknown key is
 * kept as a Line, so toText writes the file back with only the known keys' values rewritten from
 * the signs. add, replace and remove edit the entries, checking them with problem, and select
 * picks signs by "all", a name or a group.
 */
#include "fleet/signlist.h"

#include "project/atomicfile.h"
#include "project/linksettings.h"
#include "project/projectdocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace dotsign {

const char* const kSignListFileName = "signs.ini";

namespace {

// Order matters: writeMissing and add write missing keys in this order.
const QStringList& knownKeys()
{
    static const QStringList keys = {QStringLiteral("link"),    QStringLiteral("class"),
                                     QStringLiteral("address"), QStringLiteral("baud"),
                                     QStringLiteral("groups"),  QStringLiteral("site")};
    return keys;
}

// Splits on both the ASCII and the full-width comma, trims each part, and drops empty parts and
// repeats: "a, b，a,," gives [a, b].
QStringList splitGroups(const QString& value)
{
    QStringList groups;
    for (const QString& g : value.split(QRegularExpression(QStringLiteral("[,，]"))))
        if (const QString t = g.trimmed(); !t.isEmpty() && !groups.contains(t))
            groups.append(t);
    return groups;
}

// Any key other than the five named here gets the groups joined with ", ", which splitGroups reads
// back as the same list.
QString valueOf(const Sign& sign, const QString& key)
{
    if (key == QLatin1String("link"))
        return sign.link;
    if (key == QLatin1String("class"))
        return QString(QLatin1Char(sign.cardClass));
    if (key == QLatin1String("address"))
        return QString::number(sign.address);
    if (key == QLatin1String("baud"))
        return QString::number(sign.baudRate);
    if (key == QLatin1String("site"))
        return sign.site;
    return sign.groups.join(QStringLiteral(", "));
}

// Reads one known key into the sign; the failure says what the value should be.
QString readKey(Sign& sign, const QString& key, const QString& value)
{
    bool number = false;
    if (key == QLatin1String("link")) {
        // The value is stored before it is checked, so a refused value may already sit in the
        // sign; parse discards the whole list on any refusal anyway.
        sign.link = value;
        QString error;
        if (!parseLinkAddress(value, &error))
            return error.isEmpty()
                       ? QCoreApplication::translate("SignList", "连接地址“%1”无法识别").arg(value)
                       : error;
    } else if (key == QLatin1String("class")) {
        // The class is case-insensitive: "b" is stored as 'B'.
        const QString c = value.toUpper();
        if (c.size() != 1 || !QStringLiteral("ABC").contains(c))
            return QCoreApplication::translate("SignList", "控制卡类型“%1”应为 A、B 或 C").arg(value);
        sign.cardClass = c.at(0).toLatin1();
    } else if (key == QLatin1String("address")) {
        sign.address = value.toInt(&number);
        if (!number || sign.address < 1 || sign.address > 128)
            return QCoreApplication::translate("SignList", "地址“%1”应为 1 到 128 的数").arg(value);
    } else if (key == QLatin1String("baud")) {
        sign.baudRate = value.toInt(&number);
        if (!number || !isStandardBaudRate(sign.baudRate))
            return QCoreApplication::translate(
                       "SignList", "波特率“%1”不可用，可用 4800、9600、19200、38400、57600、115200")
                .arg(value);
    } else if (key == QLatin1String("site")) {
        sign.site = value;
        if (const QString why = topicLevelProblem(value); !why.isEmpty())
            return QCoreApplication::translate("SignList", "站点名称：%1").arg(why);
    } else {
        // Only "groups" reaches here, since parse calls readKey only for known keys.
        sign.groups = splitGroups(value);
    }
    return QString();
}

QString lineMessage(const QString& file, int line, const QString& what)
{
    return QCoreApplication::translate("SignList", "显示屏列表 %1 第 %2 行：%3")
        .arg(file)
        .arg(line)
        .arg(what);
}

} // namespace

QString topicLevelProblem(const QString& name)
{
    // Checks a name that will serve as one level of a topic: no level separator or wildcard, no
    // control characters, valid UTF-8 and a byte limit.
    if (name.isEmpty())
        return QCoreApplication::translate("SignList", "名称不能为空");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#'))
            return QCoreApplication::translate("SignList", "名称“%1”不能含有“/”、“+”或“#”").arg(name);
        // NUL ends a topic for many clients; the other control characters
        // are ones brokers may refuse or that no one can type back.
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return QCoreApplication::translate("SignList", "名称“%1”不能含有控制字符").arg(name);
    }
    const QByteArray utf8 = name.toUtf8();
    // A string that changes on a round trip through UTF-8, such as one with a lone surrogate,
    // cannot be written out faithfully.
    if (QString::fromUtf8(utf8) != name)
        return QCoreApplication::translate("SignList", "名称含有无法写成 UTF-8 的字符");
    // The limit counts UTF-8 bytes, not characters, so a name of CJK characters, at three bytes
    // each, reaches it at a third of the length.
    if (utf8.size() > kMostTopicLevelBytes)
        return QCoreApplication::translate("SignList", "名称“%1”太长（最多 %2 字节）")
            .arg(name)
            .arg(kMostTopicLevelBytes);
    return QString();
}

QString Sign::cardModel() const
{
    return QStringLiteral("%1类卡").arg(QLatin1Char(cardClass));
}

QString SignList::pathFor(const QString& projectFile)
{
    // The list sits in the project file's directory.
    return QFileInfo(projectFile).absolutePath() + QLatin1Char('/') + QLatin1String(kSignListFileName);
}

// Returns the first problem found, in the order checked, or an empty string when the sign is
// valid.
QString SignList::problem(const Sign& sign)
{
    if (sign.name.trimmed().isEmpty() || sign.name != sign.name.trimmed())
        return QCoreApplication::translate("SignList", "显示屏名称不能为空，前后也不能有空格");
    if (sign.name.contains(QLatin1Char('[')) || sign.name.contains(QLatin1Char(']')) ||
        sign.name.contains(QLatin1Char('\n')) || sign.name.contains(QLatin1Char('\r')))
        return QCoreApplication::translate("SignList", "显示屏名称“%1”不能含有方括号或换行").arg(sign.name);
    if (sign.name == QLatin1String("all"))
        return QCoreApplication::translate("SignList", "“all”表示全部显示屏，不能用作名称");
    if (sign.link.trimmed().isEmpty())
        return QCoreApplication::translate("SignList", "显示屏“%1”没有连接地址（link）").arg(sign.name);
    QString error;
    if (!parseLinkAddress(sign.link, &error))
        return error;
    if (sign.cardClass != 'A' && sign.cardClass != 'B' && sign.cardClass != 'C')
        return QCoreApplication::translate("SignList", "控制卡类型应为 A、B 或 C");
    if (sign.address < 1 || sign.address > 128)
        return QCoreApplication::translate("SignList", "地址 %1 应在 1 到 128 之间").arg(sign.address);
    if (!isStandardBaudRate(sign.baudRate))
        return QCoreApplication::translate("SignList",
                                           "波特率 %1 不可用，可用 4800、9600、19200、38400、57600、115200")
            .arg(sign.baudRate);
    for (const QString& g : sign.groups)
        if (g.contains(QLatin1Char(',')) || g.contains(QStringLiteral("，")) || g.contains(QLatin1Char('\n')))
            return QCoreApplication::translate("SignList", "组名“%1”不能含有逗号或换行").arg(g);
    if (!sign.site.isEmpty()) {
        if (sign.site != sign.site.trimmed())
            return QCoreApplication::translate("SignList", "站点名称“%1”前后不能有空格").arg(sign.site);
        if (const QString why = topicLevelProblem(sign.site); !why.isEmpty())
            return QCoreApplication::translate("SignList", "站点名称：%1").arg(why);
        // With a site set, the sign's name also becomes a topic level, so it must pass the same
        // checks as the site.
        if (const QString why = topicLevelProblem(sign.name); !why.isEmpty())
            return QCoreApplication::translate("SignList", "站点“%1”的显示屏名称：%2").arg(sign.site, why);
    }
    return QString();
}

std::optional<SignList> SignList::load(const QString& path, Status* error)
{
    QFile file(path);
    // A missing file is an empty list, not an error; only a file that exists but cannot be read
    // fails.
    if (!file.exists())
        return SignList();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Status::failure(QCoreApplication::translate("SignList", "无法读取显示屏列表 %1：%2")
                                         .arg(path, file.errorString()));
        return std::nullopt;
    }
    return parse(file.readAll(), path, error);
}

std::optional<SignList> SignList::parse(const QByteArray& text, const QString& fileName, Status* error)
{
    auto refuse = [&](int line, const QString& what) -> std::optional<SignList> {
        if (error)
            *error = Status::failure(lineMessage(fileName, line, what));
        return std::nullopt;
    };
    const QString decoded = QString::fromUtf8(text);
    // Bytes that do not round-trip through UTF-8 are refused as a whole, so invalid sequences are
    // never silently replaced.
    if (decoded.toUtf8() != text)
        return refuse(1, QCoreApplication::translate("SignList", "文件不是 UTF-8 文本"));
    SignList list;
    QStringList lines = decoded.split(QLatin1Char('\n'));
    // Text ending in a newline splits into a final empty string. Dropping it keeps a load and save
    // from adding a blank line each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<int> headerLines;
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines.at(i);
        // CR LF ends a line; a file converted to CR LF twice ends its lines
        // with CR CR LF, and a CR left at the end would be written back as a
        // line end of its own.
        while (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // A byte-order mark is stripped only from the first line.
        if (i == 0 && raw.startsWith(QChar(0xFEFF)))
            raw.remove(0, 1);
        const QString t = raw.trimmed();
        const int number = i + 1;
        // Blank and comment lines belong to the preamble before the first section, or else to the
        // section above, so they move with it on save or remove.
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1Char(';'))) {
            (list.m_entries.isEmpty() ? list.m_preamble : list.m_entries.last().lines).append(Line{{}, raw});
            continue;
        }
        if (t.startsWith(QLatin1Char('['))) {
            if (!t.endsWith(QLatin1Char(']')))
                return refuse(number, QCoreApplication::translate("SignList", "段名“%1”缺少“]”").arg(t));
            Entry entry;
            // The name is trimmed inside the brackets, and the raw header is kept so toText writes
            // it back exactly as it was.
            entry.sign.name = t.mid(1, t.size() - 2).trimmed();
            entry.header = raw;
            if (entry.sign.name.isEmpty())
                return refuse(number, QCoreApplication::translate("SignList", "显示屏名称不能为空"));
            if (list.find(entry.sign.name))
                return refuse(
                    number,
                    QCoreApplication::translate("SignList", "显示屏名称“%1”重复").arg(entry.sign.name));
            // The link starts empty, so a section without a link key fails problem's check.
            entry.sign.link.clear();
            list.m_entries.append(entry);
            headerLines.append(number);
            continue;
        }
        const int eq = t.indexOf(QLatin1Char('='));
        // eq <= 0 refuses both a line without '=' and a line starting with '=', which would have
        // an empty key.
        if (eq <= 0)
            return refuse(number, QCoreApplication::translate("SignList", "应为“键 = 值”：%1").arg(t));
        if (list.m_entries.isEmpty())
            return refuse(
                number, QCoreApplication::translate("SignList", "“%1”不在任何显示屏段（[名称]）之内").arg(t));
        const QString key = t.left(eq).trimmed();
        const QString value = t.mid(eq + 1).trimmed();
        Entry& entry = list.m_entries.last();
        for (const Line& seen : entry.lines)
            if (seen.key == key)
                return refuse(number, QCoreApplication::translate("SignList", "键“%1”在本段中重复").arg(key));
        // Unknown keys skip reading but are still kept below, so toText writes them back verbatim.
        if (knownKeys().contains(key)) {
            if (const QString why = readKey(entry.sign, key, value); !why.isEmpty())
                return refuse(number, why);
        }
        entry.lines.append(Line{key, raw});
    }
    // Checks that span a whole sign run only after every line is read; headerLines lines up with
    // m_entries, so a problem is reported at the sign's header line.
    for (int e = 0; e < list.m_entries.size(); ++e)
        if (const QString why = problem(list.m_entries.at(e).sign); !why.isEmpty())
            return refuse(headerLines.at(e), why);
    return list;
}

QByteArray SignList::toText() const
{
    QString text;
    for (const Line& l : m_preamble)
        text += l.text + QLatin1Char('\n');
    for (const Entry& e : m_entries) {
        // An empty header, from add or from a rename in replace, is written fresh from the name.
        text += (e.header.isEmpty() ? QStringLiteral("[%1]").arg(e.sign.name) : e.header) + QLatin1Char('\n');
        QStringList written;
        // Known keys go where they were; those the section lacked go after
        // its last key, ahead of the comments and blank lines that lead to
        // the next section, when they differ from what a missing key means.
        int lastKey = -1;
        for (int i = 0; i < e.lines.size(); ++i)
            if (!e.lines.at(i).key.isEmpty())
                lastKey = i;
        auto writeMissing = [&] {
            for (const QString& key : knownKeys())
                if (!written.contains(key) && valueOf(e.sign, key) != valueOf(Sign(), key)) {
                    text += QStringLiteral("%1 = %2\n").arg(key, valueOf(e.sign, key));
                    written.append(key);
                }
        };
        // A section with no key lines gets the missing keys right after its header.
        if (lastKey < 0)
            writeMissing();
        for (int i = 0; i < e.lines.size(); ++i) {
            const Line& l = e.lines.at(i);
            if (knownKeys().contains(l.key)) {
                // A sign taken off its site loses the line: "site =" would
                // not read back.
                if (l.key != QLatin1String("site") || !e.sign.site.isEmpty())
                    text += QStringLiteral("%1 = %2\n").arg(l.key, valueOf(e.sign, l.key));
                written.append(l.key);
            } else {
                text += l.text + QLatin1Char('\n');
            }
            if (i == lastKey)
                writeMissing();
        }
    }
    return text.toUtf8();
}

Status SignList::save(const QString& path) const
{
    return writeFileAtomically(path, toText());
}

QList<Sign> SignList::signs() const
{
    QList<Sign> signs;
    for (const Entry& e : m_entries)
        signs.append(e.sign);
    return signs;
}

const Sign* SignList::find(const QString& name) const
{
    for (const Entry& e : m_entries)
        if (e.sign.name == name)
            return &e.sign;
    return nullptr;
}

Status SignList::add(const Sign& sign)
{
    if (const QString why = problem(sign); !why.isEmpty())
        return Status::failure(why);
    if (find(sign.name))
        return Status::failure(QCoreApplication::translate("SignList", "显示屏名称“%1”重复").arg(sign.name));
    Entry entry;
    entry.sign = sign;
    // A new sign states every key, so the file shows what can be set.
    for (const QString& key : knownKeys())
        if ((key != QLatin1String("groups") || !sign.groups.isEmpty()) &&
            (key != QLatin1String("site") || !sign.site.isEmpty()))
            entry.lines.append(Line{key, QString()});
    // Before a new section, a blank line goes after whatever the file already holds; a list with
    // nothing in it gets none.
    if (!m_entries.isEmpty() || !m_preamble.isEmpty())
        m_entries.isEmpty() ? m_preamble.append(Line{{}, QString()})
                            : m_entries.last().lines.append(Line{{}, QString()});
    m_entries.append(entry);
    return Status::success();
}

Status SignList::replace(const QString& name, const Sign& sign)
{
    if (const QString why = problem(sign); !why.isEmpty())
        return Status::failure(why);
    for (Entry& e : m_entries) {
        if (e.sign.name != name)
            continue;
        if (sign.name != name) {
            if (find(sign.name))
                return Status::failure(
                    QCoreApplication::translate("SignList", "显示屏名称“%1”重复").arg(sign.name));
            // A renamed sign drops its old header text so toText writes [new name]; otherwise the
            // header written back keeps its original spacing.
            e.header.clear();
        }
        e.sign = sign;
        return Status::success();
    }
    return Status::failure(QCoreApplication::translate("SignList", "没有名为“%1”的显示屏").arg(name));
}

bool SignList::remove(const QString& name)
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).sign.name == name) {
            // The section's trailing comments and blank lines go with it, since they are stored in
            // its lines.
            m_entries.removeAt(i);
            return true;
        }
    return false;
}

QList<Sign> SignList::select(const QString& selector) const
{
    // "all" comes first, then an exact name, so a sign named like a group is chosen alone;
    // otherwise every sign in the group is returned, or an empty list when nothing matches.
    if (selector == QLatin1String("all"))
        return signs();
    if (const Sign* sign = find(selector))
        return {*sign};
    QList<Sign> chosen;
    for (const Entry& e : m_entries)
        if (e.sign.groups.contains(selector))
            chosen.append(e.sign);
    return chosen;
}

} // namespace dotsign
