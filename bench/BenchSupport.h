#pragma once

// A store over a state file of its own, for benchmarks that measure edits.
// Header-only so every benchmark links it without a library of its own.

#include "store/Store.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace vuvodozu::bench {

struct OpenStore
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

// Writes the bytes as the state file and opens a store on it that saves
// nothing while measuring, without search mirror or daily backups. None when
// the file cannot be written or the store does not read it.
inline std::unique_ptr<OpenStore> openStoreOn(const QByteArray &bytes)
{
    auto open = std::make_unique<OpenStore>();
    const QString file = open->dir.filePath(QStringLiteral("state.json"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return nullptr;
    out.write(bytes);
    out.close();
    StoreEnvironment environment;
    environment.searchMirror = false;
    environment.dailyBackups = false;
    environment.saveDelayMs = 3'600'000; // no write while measuring
    open->store = std::make_unique<Store>(file, environment);
    return open->store->hasState() ? std::move(open) : nullptr;
}

inline std::unique_ptr<OpenStore> openStoreOn(const QJsonObject &tree)
{
    return openStoreOn(QJsonDocument(tree).toJson(QJsonDocument::Compact));
}

} // namespace vuvodozu::bench
