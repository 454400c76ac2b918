// Text zones fed by data files: what a binding reads, how it is kept in the
// project file, and what the pre-send check says about it.
#include "project/databinding.h"
#include "project/gbk.h"
#include "project/inifile.h"
#include "project/preflight.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "project/zonefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DataBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"))
                .ok);
        ASSERT_TRUE(LoadProject(state, state.projectFilePath).ok);
        ASSERT_EQ(state.zone(1, 1).zoneType, ZoneText);
    }
    QString dataPath(const QString& name) const { return QDir(projectFolder(state)).filePath(name); }

    QTemporaryDir root;
    ProjectDocument state;
};

} // namespace

TEST_F(DataBindingTest, ReadsTextFieldsAndTemplates)
{
    write(dataPath(QStringLiteral("plain.txt")), "本店新到一批春季服装\n");
    write(dataPath(QStringLiteral("gbk.txt")), toGbk(QStringLiteral("汇率 7.12\r\n第二行\r\n")));
    write(dataPath(QStringLiteral("rates.json")),
          R"({"gold": 485.3, "count": 12, "open": true, "note": "今日", "usd": {"buy": "7.12"},
              "items": [{"price": 9.9}], "none": null, "list": [1, 2]})");
    write(dataPath(QStringLiteral("rates.csv")), "gold,silver\r\n485.3,\"5,8\"\r\n");
    write(dataPath(QStringLiteral("pairs.csv")), "gold,485.3\nsilver,5.8\n");
    write(dataPath(QStringLiteral("queue")), "{\"now\": \"A017\"}");

    struct Case
    {
        const char* file;
        const char* field;
        const char* templ;
        const char* shown;
    };
    const Case cases[] = {
        {"plain.txt", "", "", "本店新到一批春季服装"},
        {"gbk.txt", "", "", "汇率 7.12\r\n第二行"},
        {"plain.txt", "", "今天：{}！", "今天：本店新到一批春季服装！"},
        {"rates.json", "gold", "", "485.3"},
        {"rates.json", "count", "", "12"},
        {"rates.json", "open", "", "true"},
        {"rates.json", "none", "", ""},
        {"rates.json", "usd.buy", "", "7.12"},
        {"rates.json", "items.0.price", "", "9.9"},
        {"rates.json", "", "今日金价 {gold} 元/克 {{{note}}}", "今日金价 485.3 元/克 {今日}"},
        {"rates.json", "gold", "{note}{}", "今日485.3"},
        {"rates.csv", "silver", "", "5,8"},
        {"rates.csv", "", "金 {gold} 银 {silver}", "金 485.3 银 5,8"},
        {"pairs.csv", "silver", "", "5.8"},
        {"queue", "now", "请 {} 号", "请 A017 号"}, // no extension: JSON by its look
        {"plain.txt", "", "unclosed {brace", "unclosed {brace"},
    };
    for (const Case& c : cases) {
        ZoneRecord& z = state.zone(1, 1);
        z.binding =
            DataBinding{QString::fromUtf8(c.file), QString::fromUtf8(c.field), QString::fromUtf8(c.templ)};
        const BoundText bound = resolveBoundText(state, z);
        EXPECT_TRUE(bound.ok) << c.file << " " << c.field << ": " << bound.error.toStdString();
        EXPECT_EQ(bound.text.toStdString(), std::string(c.shown))
            << c.file << " " << c.field << " " << c.templ;
        EXPECT_EQ(shownZoneText(state, z), bound.text);
    }
}

TEST_F(DataBindingTest, FaultsNameTheFileAndKeepTheStoredText)
{
    write(dataPath(QStringLiteral("rates.json")), R"({"gold": 485.3, "list": [1]})");
    write(dataPath(QStringLiteral("broken.json")), R"({"gold": )");
    write(dataPath(QStringLiteral("big.txt")), QByteArray(kMaxDataFileBytes + 1, 'x'));
    QDir(projectFolder(state)).mkdir(QStringLiteral("folder.txt"));
    struct Case
    {
        const char* file;
        const char* field;
        const char* templ;
        const char* code;
    };
    const Case cases[] = {
        {"missing.txt", "", "", "data-file-missing"},
        {"folder.txt", "", "", "data-unreadable"},
        {"big.txt", "", "", "data-unreadable"},
        {"broken.json", "gold", "", "data-unreadable"},
        {"rates.json", "silver", "", "data-field-missing"},
        {"rates.json", "list", "", "data-field-missing"}, // a list is not one text
        {"rates.json", "", "{gold} {silver}", "data-field-missing"},
    };
    ZoneRecord& z = state.zone(1, 1);
    const QString stored = z.zoneText;
    for (const Case& c : cases) {
        z.binding =
            DataBinding{QString::fromUtf8(c.file), QString::fromUtf8(c.field), QString::fromUtf8(c.templ)};
        const BoundText bound = resolveBoundText(state, z);
        EXPECT_FALSE(bound.ok) << c.file;
        EXPECT_EQ(bound.code.toStdString(), c.code) << c.file << " " << c.field;
        EXPECT_FALSE(bound.error.isEmpty());
        EXPECT_EQ(shownZoneText(state, z), stored) << c.file;

        // The pre-send check reports it as an error on that zone.
        bool reported = false;
        for (const Finding& f : checkProjectRecords(state))
            reported |=
                f.program == 1 && f.zone == 1 && f.code == bound.code && f.severity == Severity::Error;
        EXPECT_TRUE(reported) << c.file;
    }
}

TEST_F(DataBindingTest, CheckSeesTheDataNotTheStoredText)
{
    write(dataPath(QStringLiteral("now.txt")), "价格 ☃\n"); // a snowman GBK cannot carry
    ZoneRecord& z = state.zone(1, 1);
    z.binding = DataBinding{QStringLiteral("now.txt"), {}, {}};
    bool outside = false;
    for (const Finding& f : checkProjectRecords(state))
        outside |= f.program == 1 && f.zone == 1 && f.code == QLatin1String("text-outside-gbk");
    EXPECT_TRUE(outside);
}

TEST_F(DataBindingTest, KeptInTheProjectFileOnlyWhereSet)
{
    const QString path = state.projectFilePath;
    ASSERT_TRUE(SaveProject(state, path).ok);
    const QByteArray unbound = readAll(path);
    EXPECT_FALSE(unbound.contains(toGbk(QStringLiteral("数据绑定"))));

    ASSERT_TRUE(bindZone(state, 2, 2,
                         DataBinding{QStringLiteral("data/金价.json"), QStringLiteral("gold"),
                                     QStringLiteral("今日金价 {gold} 元/克")})
                    .ok);
    state.zone(1, 1).webEditable = true;
    ASSERT_TRUE(SaveProject(state, path).ok);
    const QByteArray bound = readAll(path);
    // The original keys keep their bytes and order; the bindings follow them.
    EXPECT_TRUE(bound.startsWith(unbound));

    ProjectDocument reloaded;
    reloaded.setProjectFile(path);
    ASSERT_TRUE(LoadProject(reloaded, path).ok);
    EXPECT_EQ(reloaded.zone(2, 2).binding.file, QStringLiteral("data/金价.json"));
    EXPECT_EQ(reloaded.zone(2, 2).binding.field, QStringLiteral("gold"));
    EXPECT_EQ(reloaded.zone(2, 2).binding.templateText, QStringLiteral("今日金价 {gold} 元/克"));
    EXPECT_TRUE(reloaded.zone(1, 1).webEditable);
    EXPECT_FALSE(reloaded.zone(1, 1).binding.isBound());
    EXPECT_FALSE(reloaded.zone(2, 2).webEditable);
    EXPECT_EQ(boundDataFiles(reloaded), QStringList{dataPath(QStringLiteral("data/金价.json"))});

    // Unbinding empties the keys the file holds; loading reads them as unbound.
    ASSERT_TRUE(bindZone(reloaded, 2, 2, DataBinding{}).ok);
    reloaded.zone(1, 1).webEditable = false;
    ASSERT_TRUE(SaveProject(reloaded, path).ok);
    ProjectDocument again;
    again.setProjectFile(path);
    ASSERT_TRUE(LoadProject(again, path).ok);
    EXPECT_FALSE(again.zone(2, 2).binding.isBound());
    EXPECT_FALSE(again.zone(1, 1).webEditable);
    EXPECT_TRUE(boundDataFiles(again).isEmpty());
    // A second save of the same records writes the same bytes.
    const QByteArray first = readAll(path);
    ASSERT_TRUE(SaveProject(again, path).ok);
    EXPECT_EQ(readAll(path), first);
}

TEST_F(DataBindingTest, OnlyTextZonesOnOneLine)
{
    const int clockProgram = 2, clockSlot = 1; // the sample's clock
    ASSERT_EQ(state.zone(clockProgram, clockSlot).zoneType, ZoneClock);
    EXPECT_FALSE(bindZone(state, clockProgram, clockSlot, DataBinding{QStringLiteral("a.txt"), {}, {}}).ok);
    EXPECT_FALSE(bindZone(state, 9, 1, DataBinding{QStringLiteral("a.txt"), {}, {}}).ok);
    EXPECT_FALSE(bindZone(state, 1, 1, DataBinding{QStringLiteral("a.txt"), {}, QStringLiteral("a\nb")}).ok);
    EXPECT_FALSE(state.zone(1, 1).binding.isBound());
}
