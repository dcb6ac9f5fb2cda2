#pragma once
#include <QList>
#include <functional>

namespace maktab {

// The rows of a list read a page at a time: a first page, then the rows after
// the last one as the grid scrolls to its end, until a page comes back short.
template <typename Row>
class RowPages {
public:
    using NextPage = std::function<QList<Row>(const Row &last)>;

    // `rows` whole, or a first page of `pageSize` rows with `next` reading on.
    void reset(QList<Row> rows, NextPage next = {}, int pageSize = 0)
    {
        m_rows = std::move(rows);
        m_pageSize = pageSize;
        m_next = pageSize > 0 && m_rows.size() >= pageSize ? std::move(next) : NextPage();
    }
    bool hasMore() const { return m_next && !m_rows.isEmpty(); }
    // The rows after the last one; a short page ends the list. hasMore() first.
    QList<Row> nextPage()
    {
        const NextPage next = m_next;   // it may reset the list
        QList<Row> page = next(m_rows.constLast());
        if (page.size() < m_pageSize)
            m_next = {};
        return page;
    }
    void append(QList<Row> page) { m_rows.append(std::move(page)); }
    const QList<Row> &rows() const { return m_rows; }

private:
    QList<Row> m_rows;
    NextPage m_next;
    int m_pageSize = 0;
};

} // namespace maktab
