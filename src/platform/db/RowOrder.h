#pragma once
// The row ids of a cursor in its order, kept in pieces of a few thousand ids: a row posted into
// the middle of a long list shifts only the rest of its piece, not the rest of the list (a bulk
// insert through a cursor over 100,000 rows otherwise moved 400 KB per row). Reading position
// after position, as every walk does, stays a look into the piece read last.
//
// Finding the position of a row id is a scan of the list for the first few look-ups after the
// list was read; a job that keeps asking (an import matching every row of a file to a row of
// the table) gets a map from each id to its piece, kept up to date from then on.

#include <QHash>
#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

namespace db {

class RowOrder {
public:
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    void clear()
    {
        m_pieces.clear();
        m_starts.clear();
        m_size = 0;
        m_last = 0;
        dropMap();
    }

    // The whole list at once, as read from the file.
    void assign(const QVector<qint64> &ids)
    {
        clear();
        const int n = int(ids.size());
        for (int from = 0; from < n; from += PieceSize) {
            const int to = std::min(n, from + PieceSize);
            auto p = std::make_unique<Piece>();
            p->ids.assign(ids.cbegin() + from, ids.cbegin() + to);
            p->index = int(m_pieces.size());
            m_pieces.push_back(std::move(p));
            m_starts.push_back(from);
        }
        m_size = n;
    }

    qint64 operator[](int pos) const
    {
        const size_t k = pieceOf(pos);
        return m_pieces[k]->ids[size_t(pos - m_starts[k])];
    }

    void set(int pos, qint64 id)
    {
        const size_t k = pieceOf(pos);
        qint64 &at = m_pieces[k]->ids[size_t(pos - m_starts[k])];
        if (m_mapped) {
            m_where.remove(at);
            m_where.insert(id, m_pieces[k].get());
        }
        at = id;
    }

    // pos == size() appends.
    void insert(int pos, qint64 id)
    {
        if (m_pieces.empty()) {
            m_pieces.push_back(std::make_unique<Piece>());
            m_starts.push_back(0);
        }
        const size_t k = pos == m_size ? m_pieces.size() - 1 : pieceOf(pos);
        Piece &p = *m_pieces[k];
        p.ids.insert(p.ids.begin() + (pos - m_starts[k]), id);
        if (m_mapped)
            m_where.insert(id, &p);
        ++m_size;
        for (size_t j = k + 1; j < m_starts.size(); ++j)
            ++m_starts[j];
        if (int(p.ids.size()) >= 2 * PieceSize) {
            auto back = std::make_unique<Piece>();
            back->ids.assign(p.ids.begin() + PieceSize, p.ids.end());
            p.ids.resize(size_t(PieceSize));
            if (m_mapped)
                for (const qint64 moved : back->ids)
                    m_where.insert(moved, back.get());
            m_pieces.insert(m_pieces.begin() + qsizetype(k) + 1, std::move(back));
            m_starts.insert(m_starts.begin() + qsizetype(k) + 1, m_starts[k] + PieceSize);
            renumberFrom(k + 1);
        }
        m_last = k;
    }

    void remove(int pos)
    {
        const size_t k = pieceOf(pos);
        Piece &p = *m_pieces[k];
        const auto at = p.ids.begin() + (pos - m_starts[k]);
        if (m_mapped)
            m_where.remove(*at);
        p.ids.erase(at);
        --m_size;
        for (size_t j = k + 1; j < m_starts.size(); ++j)
            --m_starts[j];
        if (p.ids.empty() && m_pieces.size() > 1) {
            m_pieces.erase(m_pieces.begin() + qsizetype(k));
            m_starts.erase(m_starts.begin() + qsizetype(k));
            renumberFrom(k);
        }
    }

    // The id moves from one position to another; the ids between shift by one.
    void move(int from, int to)
    {
        if (from == to)
            return;
        const qint64 id = (*this)[from];
        remove(from);
        insert(to, id);
    }

    int indexOf(qint64 id) const
    {
        if (!m_mapped && ++m_scans > ScansBeforeMap)
            buildMap();
        if (m_mapped) {
            const Piece *p = m_where.value(id, nullptr);
            if (!p)
                return -1;
            const auto it = std::find(p->ids.cbegin(), p->ids.cend(), id);
            Q_ASSERT(it != p->ids.cend());
            return m_starts[size_t(p->index)] + int(it - p->ids.cbegin());
        }
        for (size_t k = 0; k < m_pieces.size(); ++k) {
            const std::vector<qint64> &ids = m_pieces[k]->ids;
            const auto it = std::find(ids.cbegin(), ids.cend(), id);
            if (it != ids.cend())
                return m_starts[k] + int(it - ids.cbegin());
        }
        return -1;
    }

private:
    static constexpr int PieceSize = 2048;
    static constexpr int ScansBeforeMap = 8;

    struct Piece {
        std::vector<qint64> ids;
        int index = 0; // its place among the pieces
    };

    size_t pieceOf(int pos) const
    {
        Q_ASSERT(pos >= 0 && pos < m_size);
        const size_t k = m_last;
        if (k < m_pieces.size() && pos >= m_starts[k]
            && pos - m_starts[k] < int(m_pieces[k]->ids.size()))
            return k;
        const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), pos);
        m_last = size_t(it - m_starts.cbegin()) - 1;
        return m_last;
    }

    void renumberFrom(size_t k)
    {
        for (; k < m_pieces.size(); ++k)
            m_pieces[k]->index = int(k);
    }

    void buildMap() const
    {
        m_where.reserve(m_size);
        for (const auto &p : m_pieces)
            for (const qint64 id : p->ids)
                m_where.insert(id, p.get());
        m_mapped = true;
    }

    void dropMap()
    {
        m_where.clear();
        m_mapped = false;
        m_scans = 0;
    }

    std::vector<std::unique_ptr<Piece>> m_pieces;
    std::vector<int> m_starts; // position of each piece's first id
    int m_size = 0;
    mutable size_t m_last = 0; // the piece read last; checked before use, so never stale
    mutable QHash<qint64, const Piece *> m_where;
    mutable bool m_mapped = false;
    mutable int m_scans = 0;
};

} // namespace db
