// Host resources that the image refers to.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace gorvel {

// Owns a module's records and names each by a 32-bit id. The image holds only ids, and can write any number
// in their place; since no id is ever used twice, a forged, stale or closed one simply finds nothing.
// Not locked: it belongs to the interpreter's thread.
template <class T>
class HandleTable {
public:
    using Id = uint32_t;

    // Answers an id that is neither 0 nor -1; or 0, dropping the record, when all ids have been used.
    Id add(std::unique_ptr<T> record) {
        if (lastId_ == HighestId) return 0;
        records_.emplace(++lastId_, std::move(record));
        return lastId_;
    }

    T* find(Id id) const {
        const auto found = records_.find(id);
        return found == records_.end() ? nullptr : found->second.get();
    }

    // Hands the record back to the caller; null when the id names none.
    std::unique_ptr<T> remove(Id id) {
        auto node = records_.extract(id);
        return node ? std::move(node.mapped()) : nullptr;
    }

    void clear() { records_.clear(); }
    size_t size() const { return records_.size(); }

    // Pairs of id and record, oldest first.
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

private:
    static constexpr Id HighestId = 0xFFFFFFFE;

    std::map<Id, std::unique_ptr<T>> records_;
    Id lastId_ = 0;
};

}  // namespace gorvel
