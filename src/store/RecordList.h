#pragma once

// A list of records that shares them instead of copying: copying the list
// costs nothing until one side changes, and changing one record copies the
// pointers, never the other records. The typed document holds its sections
// this way, so an edit of one task among thousands stays cheap.

#include "store/JsonRead.h"

#include <QList>

#include <initializer_list>
#include <memory>

namespace vuvodozu {

template<typename T>
class RecordList
{
    using Item = std::shared_ptr<const T>;
    // Records sit in chunks of up to kChunk; changing one record copies its
    // chunk and the list of chunks, so an edit costs n / kChunk, not n. The
    // first chunk may be short (m_front places missing at its start), so
    // putting a record in front, as the change log gets its entries, costs
    // no more than changing one.
    static constexpr qsizetype kChunk = 64;
    using Chunk = QList<Item>;

public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const RecordList *list, qsizetype index) : m_list(list), m_index(index) {}
        const T &operator*() const { return m_list->at(m_index); }
        const T *operator->() const { return &m_list->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_list, m_index++); }
        const_iterator &operator--()
        {
            --m_index;
            return *this;
        }
        const_iterator &operator+=(qsizetype n)
        {
            m_index += n;
            return *this;
        }
        const_iterator operator+(qsizetype n) const { return const_iterator(m_list, m_index + n); }
        qsizetype operator-(const const_iterator &other) const { return m_index - other.m_index; }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        const RecordList *m_list = nullptr;
        qsizetype m_index = 0;
    };
    using value_type = T;
    using iterator = const_iterator;

    RecordList() = default;
    RecordList(std::initializer_list<T> records)
    {
        for (const T &record : records)
            append(record);
    }
    explicit RecordList(const QList<T> &records)
    {
        reserve(records.size());
        for (const T &record : records)
            append(record);
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const T &at(qsizetype i) const { return *item(i); }
    const T &operator[](qsizetype i) const { return at(i); }
    const T &first() const { return at(0); }
    const T &last() const { return at(m_size - 1); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    void reserve(qsizetype size) { m_chunks.reserve((size + kChunk - 1) / kChunk); }
    void append(T record) { appendItem(std::make_shared<const T>(std::move(record))); }
    void append(const RecordList &other)
    {
        for (qsizetype i = 0; i < other.size(); ++i)
            appendItem(other.item(i));
    }
    void replace(qsizetype i, T record) { replaceItem(i, std::make_shared<const T>(std::move(record))); }
    void prepend(T record) { prependItem(std::make_shared<const T>(std::move(record))); }
    // Shares the record at j of another list instead of copying it.
    void appendShared(const RecordList &other, qsizetype j) { appendItem(other.item(j)); }
    void replaceShared(qsizetype i, const RecordList &other, qsizetype j) { replaceItem(i, other.item(j)); }
    bool isSharedWith(qsizetype i, const RecordList &other, qsizetype j) const { return item(i) == other.item(j); }

    QList<T> toList() const
    {
        QList<T> out;
        out.reserve(size());
        for (const T &record : *this)
            out.append(record);
        return out;
    }

    static RecordList fromJson(const QJsonValue &value) { return RecordList(json::read<QList<T>>(value)); }
    QJsonValue toJson() const
    {
        QJsonArray array;
        for (const T &record : *this)
            array.append(json::write(record));
        return array;
    }

    friend bool operator==(const RecordList &a, const RecordList &b)
    {
        if (a.m_size != b.m_size)
            return false;
        if (a.m_front == b.m_front) {
            for (qsizetype c = 0; c < a.m_chunks.size(); ++c) {
                if (a.m_chunks.at(c) == b.m_chunks.at(c))
                    continue;
                const Chunk &x = *a.m_chunks.at(c);
                const Chunk &y = *b.m_chunks.at(c);
                for (qsizetype i = 0; i < x.size(); ++i) {
                    if (x.at(i) != y.at(i) && !(*x.at(i) == *y.at(i)))
                        return false;
                }
            }
            return true;
        }
        for (qsizetype i = 0; i < a.m_size; ++i) {
            if (a.item(i) != b.item(i) && !(a.at(i) == b.at(i)))
                return false;
        }
        return true;
    }

private:
    // Where record i sits: its chunk and its place in it.
    std::pair<qsizetype, qsizetype> place(qsizetype i) const
    {
        const qsizetype k = i + m_front;
        const qsizetype c = k / kChunk;
        return {c, k % kChunk - (c == 0 ? m_front : 0)};
    }
    const Item &item(qsizetype i) const
    {
        const auto [c, p] = place(i);
        return m_chunks.at(c)->at(p);
    }
    qsizetype capacity(qsizetype c) const { return c == 0 ? kChunk - m_front : kChunk; }

    void appendItem(Item record)
    {
        if (m_chunks.isEmpty() || m_chunks.last()->size() == capacity(m_chunks.size() - 1)) {
            auto chunk = std::make_shared<Chunk>();
            chunk->reserve(kChunk);
            m_chunks.append(std::move(chunk));
        } else if (m_chunks.last().use_count() > 1) {
            // Shared with another list: that list keeps its chunk.
            m_chunks.last() = std::make_shared<Chunk>(*m_chunks.last());
        }
        m_chunks.last()->append(std::move(record));
        ++m_size;
    }

    void prependItem(Item record)
    {
        if (m_chunks.isEmpty()) {
            appendItem(std::move(record));
            return;
        }
        if (m_front == 0) {
            auto chunk = std::make_shared<Chunk>();
            chunk->reserve(kChunk);
            m_chunks.prepend(std::move(chunk));
            m_front = kChunk;
        } else if (m_chunks.first().use_count() > 1) {
            m_chunks.first() = std::make_shared<Chunk>(*m_chunks.first());
        }
        m_chunks.first()->prepend(std::move(record));
        --m_front;
        ++m_size;
    }

    void replaceItem(qsizetype i, Item record)
    {
        const auto [c, p] = place(i);
        auto chunk = std::make_shared<Chunk>(*m_chunks.at(c));
        chunk->replace(p, std::move(record));
        m_chunks.replace(c, std::move(chunk));
    }

    QList<std::shared_ptr<Chunk>> m_chunks;
    qsizetype m_size = 0;
    qsizetype m_front = 0;
};

} // namespace vuvodozu
