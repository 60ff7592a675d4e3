#pragma once

// Stores over their own state files, for the tests of store operations.

#include "store/Store.h"

#include <functional>
#include <memory>

namespace vuvodozu::test {

// The blank document with the given sections of "data" replaced.
QJsonObject documentWithData(const QJsonObject &sections);

// Writes the tree to the file (making its folder) and opens a store on it
// that saves 5 ms after an edit, without search mirror or daily backups.
std::unique_ptr<Store> openStoreOn(const QString &file, const QJsonObject &tree,
                                   std::function<QDateTime()> now = {});

} // namespace vuvodozu::test
