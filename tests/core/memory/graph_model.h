// A plain model of a graph of objects, in which nothing has an address, and its comparison with the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "gorvel/oop.h"

namespace gorvel::test {

using NodeId = size_t;
// nil, a SmallInteger or a node.
using ModelValue = std::variant<std::monostate, int32_t, NodeId>;

struct Node {
    std::string className;
    // A node that stands in for the class of that name.
    ModelValue ownClass;
    uint32_t identityHash = 0;
    // Of a stack chunk, only the live ones.
    std::vector<ModelValue> fields;
    size_t firstWeakField = SIZE_MAX;
    std::vector<uint8_t> data;
};

// What may have become of a weak reference to a node that nothing else holds.
enum class WeakRule { Kept, MayBeCleared, Cleared };

class GraphModel {
public:
    // The first node that is added stands for the heap's anchor.
    static constexpr NodeId Root = 0;

    // With a place, the node counts as reached.
    NodeId add(Node node, Oop place = 0);
    Node& operator[](NodeId id) { return nodes_[id]; }

    // Redirects every reference, and passes the hashes on.
    void exchange(const std::map<NodeId, NodeId>& targets);
    // Adds a copy of what only that array and its elements reach, and answers the copy of the array.
    NodeId copySegment(NodeId roots);

    // Walks model and heap side by side, and describes the first difference; empty if there is none.
    // Afterwards these two tell which nodes the anchor reaches, and where they are.
    std::string differenceFromHeap(WeakRule rule);
    const std::vector<NodeId>& reached() const { return reached_; }
    Oop oopOf(const ModelValue& value) const;

    size_t clearedWeakFields() const { return clearedWeakFields_; }

private:
    std::vector<bool> stronglyReached(const std::set<NodeId>& fence) const;
    bool match(const ModelValue& value, Oop oop);
    std::string differenceOf(Node& node, Oop object, WeakRule rule, const std::vector<bool>& isHeld);

    std::vector<Node> nodes_;
    std::vector<NodeId> reached_;
    std::vector<Oop> places_;
    std::set<Oop> takenPlaces_;
    std::map<std::string, Oop> classes_;
    size_t clearedWeakFields_ = 0;
};

}  // namespace gorvel::test
