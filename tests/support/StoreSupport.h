#pragma once

// Stores over their own state files, for the tests of store operations.

#include "store/Store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace vuvodozu::test {

// The blank document with the given sections of "data" replaced.
QJsonObject documentWithData(const QJsonObject &sections);

// Writes the tree to the file (making its folder) and opens a store on it
// that saves 5 ms after an edit, without search mirror or daily backups.
std::unique_ptr<Store> openStoreOn(const QString &file, const QJsonObject &tree,
                                   std::function<QDateTime()> now = {});

// A test over a store of its own on the given "data" sections (JSON text),
// with the clock stopped at `now` (2024-03-05 14:07 UTC unless given) and,
// when a folder is named, an edit gate that makes that folder view-only.
class StoreFixture : public ::testing::Test
{
protected:
    explicit StoreFixture(const char *sections, QDateTime now = clock(), QString viewOnlyFolder = {})
        : m_now(std::move(now)), m_viewOnlyFolder(std::move(viewOnlyFolder)), m_sections(sections)
    {
    }

    void SetUp() override { reopen(QStringLiteral("first")); }
    // A fresh store over a file of its own, for table rows.
    virtual void reopen(const QString &name);
    // The clock a fixture stops at unless given another time.
    static QDateTime clock();

    Store &store() { return *m_store; }
    QJsonObject data() const;
    QJsonArray audit() const;
    // The data without its change log: what undo must restore.
    QJsonObject records() const;
    QJsonObject newestEntry() const;
    // The record as the store shows it, or an empty object.
    QJsonObject record(const QString &list, const QString &id) const;

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;

private:
    QDateTime m_now;
    QString m_viewOnlyFolder;
    const char *m_sections;
};

} // namespace vuvodozu::test
