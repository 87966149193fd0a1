/*
 * Applies to a graph of numbered nodes what the tests do to the heap, and then checks that the two
 * still agree. A node and its object share an index in nodes_ and places_, where 0 means that no
 * object is known yet. A comparison forgets all places, pairs Root with the anchor and finds the
 * others by following fields, so places hold until objects move and are found again by the next
 * comparison. Changing the graph touches no object; comparing also empties weak fields in the
 * model.
 */
#include "tests/core/memory/graph_model.h"

#include <algorithm>

#include "tests/core/memory/test_heap.h"

namespace gorvel::test {
namespace {

// The visitor gets a reference to the id itself, so it can redirect the edge. The limit applies to
// the fields alone: even a weak object holds its class.
template <class Visitor>
void forEachReference(auto& node, size_t fieldLimit, Visitor visit) {
    for (size_t i = 0; i < std::min(node.fields.size(), fieldLimit); ++i)
        if (auto* id = std::get_if<NodeId>(&node.fields[i])) visit(*id);
    if (auto* id = std::get_if<NodeId>(&node.ownClass)) visit(*id);
}

}  // namespace

NodeId GraphModel::add(Node node, Oop place) {
    // Has to come before the node is appended, while the size is still the new node's id.
    if (place != 0) reached_.push_back(nodes_.size());
    nodes_.push_back(std::move(node));
    places_.push_back(place);
    return nodes_.size() - 1;
}

// Looks up each reference once, so with a to b and b to d, a reference to a becomes b.
void GraphModel::exchange(const std::map<NodeId, NodeId>& targets) {
    for (Node& node : nodes_) {
        forEachReference(node, SIZE_MAX, [&](NodeId& id) {
            if (targets.contains(id)) id = targets.at(id);
        });
    }
    std::map<NodeId, uint32_t> hashes;
    // Collected before any is written, since a swap reads both. With hashes 5 and 9, writing
    // directly would leave 5 in both nodes.
    for (const auto& [source, target] : targets) hashes[target] = nodes_[source].identityHash;
    for (const auto& [target, hash] : hashes) nodes_[target].identityHash = hash;
}

NodeId GraphModel::copySegment(NodeId roots) {
    std::set<NodeId> fence{roots};
    forEachReference(nodes_[roots], SIZE_MAX, [&](NodeId id) { fence.insert(id); });
    // The elements are fenced themselves, so they are copied even if something outside refers to
    // them. What Root still reaches around the fence stays shared.
    const std::vector<bool> isOutside = stronglyReached(fence);

    const NodeId first = add(nodes_[roots]);
    std::map<NodeId, NodeId> copies{{roots, first}};
    // The copies made on the way are appended and visited later by this same loop. Until its turn
    // a copy holds ids of originals, which isOutside covers; the map gives one copy per original,
    // so that sharing and cycles survive.
    for (NodeId next = first; next < nodes_.size(); ++next) {
        // Worked on by value, because add() may reallocate nodes_ and leave a reference dangling.
        Node copy = nodes_[next];
        forEachReference(copy, SIZE_MAX, [&](NodeId& id) {
            if (isOutside[id]) return;
            if (!copies.contains(id)) copies[id] = add(nodes_[id]);
            id = copies[id];
        });
        nodes_[next] = copy;
    }
    return first;
}

std::vector<bool> GraphModel::stronglyReached(const std::set<NodeId>& fence) const {
    std::vector<bool> isReached(nodes_.size());
    for (std::vector<NodeId> pending{Root}; !pending.empty();) {
        const NodeId id = pending.back();
        pending.pop_back();
        // A fenced node is neither marked nor followed. The check for marked ones ends cycles, as
        // a node may be pending several times.
        if (isReached[id] || fence.contains(id)) continue;
        isReached[id] = true;
        forEachReference(nodes_[id], nodes_[id].firstWeakField,
                         [&](NodeId next) { pending.push_back(next); });
    }
    return isReached;
}

Oop GraphModel::oopOf(const ModelValue& value) const {
    if (const auto* id = std::get_if<NodeId>(&value)) return places_.at(*id);
    if (const auto* number = std::get_if<int32_t>(&value)) return tagInteger(*number);
    return core::heap.nilObject;
}

// Pairs a node that is met for the first time with an object that no other node has.
bool GraphModel::match(const ModelValue& value, Oop oop) {
    const auto* id = std::get_if<NodeId>(&value);
    // A node with a place must be met at that same object again. The set below catches the
    // reverse, one object in the role of two nodes.
    if (id == nullptr || places_[*id] != 0) return oop == oopOf(value);
    if (isSmallInteger(oop) || !takenPlaces_.insert(oop).second) return false;
    places_[*id] = oop;
    reached_.push_back(*id);
    return true;
}

std::string GraphModel::differenceOf(Node& node, Oop object, WeakRule rule, const std::vector<bool>& isHeld) {
    if (!classes_.contains(node.className)) classes_[node.className] = classNamed(node.className);
    const Oop aClass = core::classOfObject(object);
    // A class that is a node is paired and walked like a field. Others are looked up by name, once
    // per comparison, as they may have moved since the last one.
    if (node.ownClass != ModelValue{} ? !match(node.ownClass, aClass) : aClass != classes_[node.className])
        return "class";
    if (core::identityHashOf(object) != node.identityHash) return "hash";
    if (!core::isPointers(object) && !std::ranges::equal(core::bytesOf(object), node.data)) return "data";

    const std::span<const Oop> fields = core::referencesOf(object);
    if (fields.size() != node.fields.size()) return "size";
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto* id = std::get_if<NodeId>(&node.fields[i]);
        // Under Cleared the field is emptied first, so that match() then demands nil. Under
        // MayBeCleared this happens only if the heap has nil already; otherwise the node is
        // matched and walked as usual.
        const bool isDoomed = i >= node.firstWeakField && id != nullptr && !isHeld[*id];
        if (isDoomed && rule != WeakRule::Kept &&
            (rule == WeakRule::Cleared || fields[i] == core::heap.nilObject)) {
            node.fields[i] = {};
            ++clearedWeakFields_;
        }
        if (!match(node.fields[i], fields[i])) return "field " + std::to_string(i);
    }
    return {};
}

std::string GraphModel::differenceFromHeap(WeakRule rule) {
    const std::vector<bool> isHeld = stronglyReached({});
    places_.assign(nodes_.size(), 0);
    reached_.clear();
    takenPlaces_.clear();
    classes_.clear();
    match(Root, anchor());
    // match() appends to reached_ during the walk, which makes it the queue. Hence the index and
    // the size that is read anew.
    for (size_t next = 0; next < reached_.size(); ++next) {
        const NodeId id = reached_[next];
        if (const std::string what = differenceOf(nodes_[id], places_[id], rule, isHeld); !what.empty())
            return what + " of node " + std::to_string(id) + ", a " + nodes_[id].className;
    }
    return {};
}

}  // namespace gorvel::test
