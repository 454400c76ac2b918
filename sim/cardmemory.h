#pragma once
// What a controller card keeps in its memory, and the file the built-in
// virtual card keeps it in between runs.
//
// The file is JSON: the settings frame, the bodies of the last brightness and
// clock frames and the short frames' states as hex, and every program as its
// index frame (hex) and its 512-byte block payloads (base64) by block number.
// It is replaced in one atomic write, so a crash leaves the previous memory
// whole. A file that breaks any of the layouts is not used at all: a card
// with half a memory would play something nobody sent.

#include "project/status.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace dotsign {

// A program as downloaded: the raw index frame and the 512-byte payloads of
// its data blocks by block number, and the count of its end frame.
struct ProgramUpload
{
    QByteArray index;
    std::map<int, QByteArray> blocks;
    std::vector<int> blockOrder;
    int endCount = -1;

    bool operator==(const ProgramUpload& o) const
    {
        return index == o.index && blocks == o.blocks && blockOrder == o.blockOrder && endCount == o.endCount;
    }
};

struct CardMemory
{
    int address = 1;
    QByteArray settings;   // the 47-byte screen-settings frame the card works by
    QByteArray followed;   // the host's settings frame the built-in card last followed
    QByteArray brightness; // day h, m, night h, m, day level, night level (last brightness frame)
    QByteArray clock;      // yy mm dd wd hh mm ss, on h m, off h m (last clock frame)
    // The card's clock minus the computer's, set by the clock frame.
    std::optional<qint64> clockOffsetMs;
    std::optional<int> power;
    std::optional<int> pause;
    std::optional<bool> border;
    std::map<int, ProgramUpload> programs; // by program number, from 1
};

// The settings frame of a card nobody has configured: 128 × 32, one colour,
// full brightness, address `address`.
QByteArray defaultCardSettings(int address);

QByteArray cardMemoryJson(const CardMemory& memory);
// Nothing (and the reason) when the text is not a card memory in every part.
std::optional<CardMemory> parseCardMemory(const QByteArray& json, QString* why = nullptr);

enum class StoreState { Loaded, New, Damaged };

struct LoadedMemory
{
    StoreState state = StoreState::New;
    CardMemory memory;
    QString reason; // why a damaged file was not used
};

// Reads the card's file; a missing file is a new card, an unreadable or
// damaged one is set aside as `path` + ".damaged" and the card starts empty.
LoadedMemory loadCardMemory(const QString& path, int address);
// Replaces the file atomically; the failure carries the system's reason.
Status saveCardMemory(const CardMemory& memory, const QString& path);
// The file's bytes as they stand, when it can be read and is not larger than
// a card memory may be; nothing otherwise. Nothing is set aside.
std::optional<QByteArray> readCardMemoryBytes(const QString& path);

// Where the built-in card of the project `projectFile` keeps its memory: a
// file beside the project, so that a copied project folder takes it along.
QString virtualCardStorePath(const QString& projectFile);

} // namespace dotsign
