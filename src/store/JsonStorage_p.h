#pragma once

// Qt's own storage behind a QJsonObject or QJsonArray, read in place through
// Qt's private header of this exact Qt version (the build pins it). Only the
// few places that walk long lists or write the document use it.
//
// Both classes hold nothing but a pointer to their shared storage (a
// QExplicitlySharedDataPointer<QCborContainerPrivate>); Qt keeps that layout
// throughout Qt 6. An empty container may have no storage: null.

#include <QJsonArray>
#include <QJsonObject>
#include <QtCore/private/qcborvalue_p.h>

#include <cstring>
#include <memory>

namespace vuvodozu {

template<typename Container>
const QCborContainerPrivate *jsonStorage(const Container &container)
{
    static_assert(std::is_same_v<Container, QJsonObject> || std::is_same_v<Container, QJsonArray>);
    static_assert(sizeof(Container) == sizeof(void *));
    const QCborContainerPrivate *storage = nullptr;
    std::memcpy(&storage, static_cast<const void *>(std::addressof(container)), sizeof storage);
    return storage;
}

} // namespace vuvodozu
