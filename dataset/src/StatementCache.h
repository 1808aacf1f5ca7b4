#pragma once
// Inside the library: a connection's prepared statements by their text, so that a statement
// written again (the next row's insert, the same update) runs without being prepared anew.
// The most recently used are kept; the oldest is freed when there are too many.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dataset::detail {

template <class Statement, class Deleter>
class StatementCache {
public:
    using Owned = std::unique_ptr<Statement, Deleter>;

    // The statement prepared for this text, or null.
    Statement *find(std::string_view sql)
    {
        const auto it = index_.find(sql);
        if (it == index_.end())
            return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->statement.get();
    }

    Statement *add(std::string_view sql, Owned statement)
    {
        entries_.push_front({std::string(sql), std::move(statement)});
        index_.emplace(entries_.front().sql, entries_.begin());
        if (entries_.size() > kSize) {
            index_.erase(entries_.back().sql);
            entries_.pop_back();
        }
        return entries_.front().statement.get();
    }

    void clear()
    {
        index_.clear();
        entries_.clear();
    }

private:
    static constexpr std::size_t kSize = 64;
    struct Entry {
        std::string sql;
        Owned statement;
    };
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

} // namespace dataset::detail
