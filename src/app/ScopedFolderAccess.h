#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <memory>
#include <mutex>

namespace vuvodozu {

// Opens and closes access to a folder outside the program's own area.
class ScopedAccessor
{
public:
    virtual ~ScopedAccessor() = default;
    // Whether access was granted.
    virtual bool start(const QUrl &url) = 0;
    virtual void stop(const QUrl &url) = 0;
};

// Linux has no per-folder sandbox grants: the file permissions alone decide,
// so access is always granted and closing it does nothing.
class LiveScopedAccessor final : public ScopedAccessor
{
public:
    bool start(const QUrl &url) override;
    void stop(const QUrl &url) override;
};

// In-memory accessor for tests: answers `grants` and logs "start <path>" and
// "stop <path>".
class FakeScopedAccessor final : public ScopedAccessor
{
public:
    explicit FakeScopedAccessor(bool grants = true)
        : grants(grants)
    {
    }

    bool start(const QUrl &url) override;
    void stop(const QUrl &url) override;
    QStringList log() const;

    bool grants;

private:
    mutable std::mutex m_lock;
    QStringList m_log;
};

// The result of resolving a stored folder bookmark.
namespace ScopedBookmark {
struct Resolved {
    QUrl url;
    bool stale = false; // the bookmark must be made again

    bool operator==(const Resolved &) const = default;
};
} // namespace ScopedBookmark

// Counts the holders of each folder: access opens for the first and closes
// after the last. Different spellings of one folder share an entry. Safe to
// call from any thread.
class ScopedFolders final
{
public:
    struct Held {
        QUrl url; // as the first holder gave it
        int count = 0;
        bool started = false;
    };

    explicit ScopedFolders(std::shared_ptr<ScopedAccessor> accessor);

    // The program's one registry, made on first use with the live accessor.
    static ScopedFolders &shared();

    // Whether access is open. A refused start is not retried while others
    // still hold the folder; each acquire needs its own release.
    bool acquire(const QUrl &url);
    // A release of a folder nobody holds is ignored.
    void release(const QUrl &url);

    bool beginAccess(const QUrl &url) { return acquire(url); }
    void endAccess(const QUrl &url) { release(url); }

    // Whether the process runs inside an app sandbox container.
    static bool isSandboxed();

private:
    // The entry key of a folder: its cleaned local path.
    static QString keyOf(const QUrl &url);

    std::shared_ptr<ScopedAccessor> m_accessor;
    std::mutex m_lock;
    std::map<QString, Held> m_held;
};

} // namespace vuvodozu
