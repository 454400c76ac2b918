// Replays fuzz inputs through a fuzz target's LLVMFuzzerTestOneInput without
// libFuzzer, so the saved corpus and every crash ever found run in `make test`.
// Usage: replay_<target> CORPUS_DIR REGRESSIONS_DIR [SHARD/SHARDS]. Both
// folders must exist (a regressions folder with no finding yet holds only its
// .gitkeep) and the corpus must hold inputs: a replay of nothing would pass
// whatever the target does. With SHARD/SHARDS (e.g. 2/6) only every SHARDS-th
// input of the corpus from the SHARD-th on is replayed, and every finding.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR REGRESSIONS_DIR [SHARD/SHARDS]\n", argv[0]);
        return 2;
    }
    int shard = 0, shards = 1;
    if (argc == 4) {
        const QList<QByteArray> parts = QByteArray(argv[3]).split('/');
        bool okShard = false, okShards = false;
        shard = parts.value(0).toInt(&okShard);
        shards = parts.value(1).toInt(&okShards);
        if (parts.size() != 2 || !okShard || !okShards || shards < 1 || shard < 0 || shard >= shards) {
            std::fprintf(stderr, "bad shard %s: want SHARD/SHARDS, e.g. 0/4\n", argv[3]);
            return 2;
        }
    }
    int count = 0;
    for (int i = 1; i < 3; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        if (!dir.exists()) {
            std::fprintf(stderr, "missing folder %s\n", argv[i]);
            return 1;
        }
        // Hidden files (.gitkeep) are not inputs.
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        if (i == 1 && names.isEmpty()) {
            std::fprintf(stderr, "the corpus %s holds no inputs\n", argv[i]);
            return 1;
        }
        for (qsizetype n = 0; n < names.size(); ++n) {
            if (i == 1 && n % shards != shard)
                continue;
            const QString& name = names.at(n);
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray data = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()),
                                   static_cast<size_t>(data.size()));
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return 0;
}
