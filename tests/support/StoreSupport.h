#pragma once

// Stores over their own state files, for the tests of store operations.

#include "store/Store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vuvodozu::test {

// The blank document with the given sections of "data" replaced.
QJsonObject documentWithData(const QJsonObject &sections);

// Writes the tree to the file (making its folder) and opens a store on it
// that saves 5 ms after an edit, without search mirror or daily backups.
std::unique_ptr<Store> openStoreOn(const QString &file, const QJsonObject &tree,
                                   std::function<QDateTime()> now = {});

// A test over a store of its own on the given "data" sections (JSON text),
// with the clock stopped at 2024-03-05 14:07 UTC.
class StoreFixture : public ::testing::Test
{
protected:
    explicit StoreFixture(const char *sections) : m_sections(sections) {}

    void SetUp() override { reopen(QStringLiteral("first")); }
    // A fresh store over a file of its own, for table rows.
    virtual void reopen(const QString &name);
    static QDateTime clock();

    Store &store() { return *m_store; }
    QJsonObject data() const;
    QJsonArray audit() const;
    // The data without its change log: what undo must restore.
    QJsonObject records() const;

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;

private:
    const char *m_sections;
};

} // namespace vuvodozu::test
