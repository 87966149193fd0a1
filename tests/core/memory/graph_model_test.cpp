// Random graphs of objects go through everything that the object memory can do, beside a model of them.
#include "tests/core/memory/graph_model.h"

#include <random>
#include <stdexcept>

#include "core/image/image_file.h"
#include "core/image/segment.h"
#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "core/memory/exchange.h"
#include "core/memory/heap_size.h"
#include "tests/core/memory/heap_test.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

using namespace core;

// firstWeakField has to agree with the number of fixed fields that testImage() gives the class, 2
// for WeakHolder and 1 for CompactWeak. Otherwise the model would expect the wrong fields to be
// cleared.
struct Species {
    const char* className;
    bool isIndexable;
    size_t firstWeakField = SIZE_MAX;
};

// Every format, with and without a compact class. Long instances have the third kind of header.
constexpr Species AllSpecies[]{
    {"Object", false},      {"Point", false},         {"Rectangle", false},       {"Wide", false},
    {"Array", true},        {"Closure", true},        {"MethodDictionary", true}, {"StackChunk", true},
    {"WeakArray", true, 0}, {"CompactWeak", true, 1}, {"WeakHolder", true, 2},    {"Float", true},
    {"WordArray", true},    {"String", true},         {"ByteArray", true},        {"OtherBytes", true},
};

// The nodes that serve as classes all describe a WeakHolder, whose instances depend on them most.
constexpr std::string_view ClassOfClasses = "Behavior";
constexpr uint32_t AnchorSize = 40;
constexpr uint32_t Garbage = 0xFFFFFFF0;

// Between two comparisons nothing moves, so that the model's places can be used.
class RandomGraphs : public HeapTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        HeapTest::SetUp();
        hostState.imageName = scratch_ / "graph.image";
        stopCollections();
        setAnchor(newObject("Array", AnchorSize));
        // Must be the first node added, so that it gets the id Root. It also gives anyNode()
        // something to choose from.
        adopt({.className = "Array", .ownClass = {}, .fields = {}, .data = {}}, anchor());
    }

    // The limit must not be 0. A plain remainder is used with the generator, whose sequence the
    // standard fixes, so a seed gives the same numbers with any library.
    uint32_t below(size_t limit) { return static_cast<uint32_t>(random_() % limit); }

    void compare(WeakRule rule) {
        // The verifier goes first, so that the model walks a heap whose references and sizes have
        // been checked. A difference throws, because the places are incomplete after it and no
        // later step could use them.
        std::string fault = heapFault();
        if (fault.empty()) fault = model_.differenceFromHeap(rule);
        if (!fault.empty()) throw std::runtime_error(fault);
    }

    // No allocation may have to collect.
    void makeRoomForRound() {
        constexpr uint32_t Room = DefaultHeapRoom / 2;
        if (freeBytes() >= Room) return;
        // This may collect and move objects, so the places must be found again before the round
        // uses them. The rule allows for either kind of collection.
        if (!ensureFreeSpace(Room)) throw std::runtime_error("out of room");
        compare(WeakRule::MayBeCleared);
    }

    void mutate() {
        for (uint32_t steps = below(300); steps > 0; --steps) {
            // Of 20 choices, one makes a class, two copy a node, eight make a new node and nine
            // take an existing value or a plain one.
            const uint32_t choice = below(20);
            const ModelValue value = choice == 0   ? newClass()
                                     : choice < 3  ? copy(anyNode())
                                     : choice < 11 ? newNode(AllSpecies[below(std::size(AllSpecies))])
                                                   : anyValue();
            storeSomewhere(below(30) == 0 ? GraphModel::Root : anyNode(), value);
        }
        compare(WeakRule::Kept);
    }

    void collect(bool isFull) {
        heap.tenuringThreshold = static_cast<int32_t>(below(300));
        const int32_t fullCollections = heap.statistics.fullCollections;
        isFull ? collectAll() : collectYoung();
        // A young collection can turn into a full one, so the counter decides and not the
        // argument. After a full one, weak references to nodes that nothing else holds must be
        // gone.
        compare(heap.statistics.fullCollections != fullCollections ? WeakRule::Cleared
                                                                   : WeakRule::MayBeCleared);
    }

    void collectWithFewBlocks() {
        // With the limit at what is committed already, the heap cannot grow to get more room for
        // the collection.
        hostState.memory.limit = committedHeapBytes();
        heap.forwardingReserve = 0;
        placeFreeBlock(heap.freeBlock);
        // Leaves between 1 word and 1 + 20 + 2 * 59 = 139 words. The ballast is rooted so that it
        // outlasts the collection; the model does not know it, and never meets it, as the walk
        // starts at the anchor.
        pushGcSafeRef(newBallastLeaving((1 + below(2) * 20 + below(3) * below(60)) * WordSize));
        collect(below(2) == 0);
        popGcSafeRef();
        hostState.memory = {};
    }

    // Leaves the set overflowed for whatever comes next.
    void overflowRememberedSet() {
        const NodeId holder = newNode({"Array", true}, RememberedSetCapacity + 50);
        store(GraphModel::Root, 0, holder);
        const size_t count = model_[holder].fields.size();
        for (size_t i = 0; i < count; ++i) store(holder, i, newNode({"Point", false}));
        // Makes the holder and its points old, so that the stores of a young string below have to
        // be remembered, 50 more than the set can take.
        collect(true);
        const NodeId young = newNode({"String", true});
        for (size_t i = 0; i < count; ++i) store(std::get<NodeId>(model_[holder].fields[i]), 0, young);
        EXPECT_TRUE(isRememberedSetFull());
        // With the set full, the exchange cannot rely on it to find the points that refer to the
        // string.
        exchangePairs({young}, {newNode({"Array", true})}, ExchangeKind::TwoWay);
        store(GraphModel::Root, 0, model_[holder].fields.back());
    }

    void exchange() {
        const bool isYoungOnly = below(2) == 0;
        // A node takes part at most once, which keeps the pairs valid in both directions. Root is
        // excluded from the start because the anchor has to remain node 0. An x whose y is refused
        // stays used, which merely costs a pair.
        std::set<NodeId> used{GraphModel::Root};
        std::vector<NodeId> from;
        std::vector<NodeId> to;
        for (int attempt = 0; attempt < 30; ++attempt) {
            const NodeId x = anyNode();
            const NodeId y = anyNode();
            // Classes change places with classes only; otherwise some instance would get a class
            // that does not describe it.
            if (isClass(x) != isClass(y) || !used.insert(x).second || !used.insert(y).second) continue;
            // The lower address decides for both: if it is not below youngStart, both objects are
            // young.
            if (isYoungOnly && std::min(model_.oopOf(x), model_.oopOf(y)) < heap.youngStart) continue;
            from.push_back(x);
            to.push_back(y);
        }
        exchangePairs(from, to, below(2) == 0 ? ExchangeKind::TwoWay : ExchangeKind::OneWay);
    }

    void sendThroughSegment() {
        std::vector<NodeId> elements;
        for (uint32_t count = below(4); count > 0; --count)
            if (const NodeId id = anyNode(); id != GraphModel::Root) elements.push_back(id);
        const NodeId roots = newArray(elements);
        const bool isCramped = below(4) == 0;
        const Rooted segment{newObject("WordArray", isCramped ? 64 + below(200) : 200'000)};
        const Rooted outPointers{newObject("Array", isCramped ? 64 : 10'000)};
        const bool isStored = storeSegment(model_.oopOf(roots), segment.get(), outPointers.get());
        EXPECT_TRUE(isStored || isCramped);
        // A cramped segment may be refused, and the comparison then shows that the attempt changed
        // nothing that the model can see.
        if (!isStored) return compare(WeakRule::Kept);

        // Copied before the collection, because the segment holds the graph as it was when it was
        // stored.
        const NodeId copy = model_.copySegment(roots);
        if (below(2) == 0) collect(below(2) == 0);
        const Oop loaded = loadSegment(segment.get(), outPointers.get());
        if (loaded == 0) throw std::runtime_error("a stored segment was refused");
        const uint32_t slot = below(AnchorSize);
        // store() cannot be used here, as the copy has no place yet. Heap and model are changed
        // separately, and the comparison pairs the loaded objects with the copied nodes.
        storeField(anchor(), slot, loaded);
        model_[GraphModel::Root].fields[slot] = copy;
        compare(WeakRule::Kept);
    }

    // Without a collection, the file has garbage, free chunks and root bits in it.
    void saveAndLoad() {
        const bool isSnapshot = below(2) == 0;
        saveActiveRegisters();
        if (isSnapshot) snapshotImage(false);
        EXPECT_TRUE(isSnapshot ? !primitiveFailed() : saveImageFile());
        loadImageAt(hostState.imageName);
        // Set again for the loaded heap, in which allocations must not collect either.
        stopCollections();
        compare(isSnapshot ? WeakRule::Cleared : WeakRule::Kept);
    }

    size_t clearedWeakFields() const { return model_.clearedWeakFields(); }

private:
    // An allocation that collected would move objects and make the model's places stale between
    // two comparisons.
    static void stopCollections() { heap.allocationsBetweenGCs = INT32_MAX; }

    bool isClass(NodeId id) { return model_[id].className == ClassOfClasses; }
    NodeId anyNode() { return model_.reached()[below(model_.reached().size())]; }

    // Some SmallIntegers look much like addresses.
    ModelValue anyValue() {
        // Three in four values are nodes; nil, numbers that resemble an address and random numbers
        // share the rest equally.
        if (below(4) != 0) return anyNode();
        if (below(3) == 0) return {};
        // Halving an oop makes a number whose tagged word lies right beside the address: 0x1000
        // gives 0x800, which is tagged as 0x1001. A collector that overlooked the tag would follow
        // it.
        return below(2) == 0 ? static_cast<int32_t>(model_.oopOf(anyNode()) / 2)
                             : untagInteger(below(~0U) | 1);
    }

    NodeId adopt(Node node, Oop object) {
        node.identityHash = identityHashOf(object);
        // Adds empty values for the fields not given, which stand for nil, and fits the list to
        // what the object reports as references.
        node.fields.resize(referenceFieldCount(object));
        return model_.add(std::move(node), object);
    }

    void store(NodeId id, size_t index, const ModelValue& value) {
        // Both nodes must have been reached, as their places are used as addresses.
        storeField(model_.oopOf(id), index, model_.oopOf(value));
        model_[id].fields.at(index) = value;
    }

    // Spares the fields that say what the others are.
    void storeSomewhere(NodeId id, const ModelValue& value) {
        // The fixed fields of a stack chunk determine how much of it is live, and a class must
        // keep the Format that its instances were made with.
        const size_t first = model_[id].className == "StackChunk" ? StackChunkFixedFields : 0;
        const size_t end = isClass(id) ? static_cast<size_t>(ClassField::Format) : model_[id].fields.size();
        if (first < end) store(id, first + below(end - first), value);
    }

    NodeId newNode(const Species& species, uint32_t count) {
        Node node{species.className, {}, 0, {}, species.firstWeakField, {}};
        Oop aClass = classNamed(species.className);
        // Half of the WeakHolders get a class that is a node itself. newClass() comes back to this
        // function, but with another class name, so the recursion ends there.
        if (const NodeId other = anyNode(); node.className == "WeakHolder" && below(2) == 0) {
            node.ownClass = isClass(other) ? other : newClass();
            aClass = model_.oopOf(node.ownClass);
        }
        const Oop object = newInstance(aClass, count);
        if (!isPointers(object)) {
            for (uint8_t& byte : bytesOf(object)) byte = node.data.emplace_back(below(256));
        } else if (isStackChunk(object)) {
            node.fields = prepareStackChunk(object, count);
        }
        return adopt(std::move(node), object);
    }

    NodeId newNode(const Species& species) {
        const uint32_t count = below(10) == 0 ? below(500) : below(8);
        const NodeId id = newNode(species, species.isIndexable ? count : 0);
        for (uint32_t stores = below(4); stores > 0; --stores) storeSomewhere(id, anyValue());
        return id;
    }

    std::vector<ModelValue> prepareStackChunk(Oop chunk, uint32_t capacity) {
        // At most 20 slots are live, and never more than the chunk has.
        const auto used = static_cast<int32_t>(below(std::min(capacity, 20U) + 1));
        const std::vector<ModelValue> fixed{used, static_cast<int32_t>(below(300)),
                                            static_cast<int32_t>(below(100))};
        for (size_t i = 0; i < fixed.size(); ++i) initField(chunk, i, model_.oopOf(fixed[i]));
        // Has to follow the stores above, since referenceFieldCount() depends on them for a chunk.
        // The words beyond the live ones must be ignored by whatever walks the heap; as a
        // reference, this value would be wrong.
        std::ranges::fill(wordsOf(chunk).subspan(referenceFieldCount(chunk)), Garbage);
        return fixed;
    }

    NodeId newClass() {
        const NodeId id = newNode({ClassOfClasses.data(), false});
        // Without the Format of WeakHolder, an instance of this class would not have the layout
        // that the model assumes. It is stored as a number, as the model keeps SmallIntegers
        // untagged.
        store(id, static_cast<size_t>(ClassField::Format),
              untagInteger(fieldOf(classNamed("WeakHolder"), ClassField::Format)));
        return id;
    }

    NodeId copy(NodeId id) { return adopt(model_[id], copyObject(model_.oopOf(id))); }

    NodeId newArray(const std::vector<NodeId>& elements) {
        const NodeId array = newNode({"Array", true}, static_cast<uint32_t>(elements.size()));
        for (size_t i = 0; i < elements.size(); ++i) store(array, i, elements[i]);
        return array;
    }

    void exchangePairs(const std::vector<NodeId>& from, const std::vector<NodeId>& to, ExchangeKind kind) {
        // The two arrays are nodes as well, so their own elements are redirected in the model just
        // as in the heap.
        const NodeId fromArray = newArray(from);
        const NodeId toArray = newArray(to);
        EXPECT_TRUE(exchangeIdentities(model_.oopOf(fromArray), model_.oopOf(toArray), kind));
        std::map<NodeId, NodeId> targets;
        for (size_t i = 0; i < from.size(); ++i) {
            targets[from[i]] = to[i];
            if (kind == ExchangeKind::TwoWay) targets[to[i]] = from[i];
        }
        model_.exchange(targets);
        compare(WeakRule::Kept);
    }

    std::mt19937 random_{GetParam()};
    GraphModel model_;
    ScratchDirectory scratch_;
};

TEST_P(RandomGraphs, StayEqualToTheirModel) {
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        makeRoomForRound();
        mutate();
        // Happens in rounds 25, 75 and 125, right before the switch, so that one of its operations
        // starts with an overflowed set.
        if (round % 50 == 25) overflowRememberedSet();
        switch (below(10)) {
        case 0: collect(true); break;
        case 1: collectWithFewBlocks(); break;
        case 2:
        case 3: exchange(); break;
        case 4:
        case 5: sendThroughSegment(); break;
        case 6: saveAndLoad(); break;
        default: collect(false);
        }
    }
    // Guards against a run in which no weak reference was ever cleared and those rules were never
    // put to use.
    EXPECT_GT(clearedWeakFields(), 0U);
}

// The end is exclusive, so the seeds are 1 to 8. A failure can be repeated with its seed.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomGraphs, ::testing::Range(1U, 9U));

}  // namespace
}  // namespace gorvel::test
