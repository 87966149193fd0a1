/*
 * Builds an image in memory as a list of object records that refer to each other by index, and
 * finally hands the list to the file writer. `add` turns literals into objects, recursively for
 * their fields, and finds or makes the class that each needs through `classFor`. Classes are made
 * in two steps, allocation and completion, since completing one looks up others by name. Methods
 * are compiled from bodies, added like other literals and installed in the hashed dictionary of
 * their class.
 */
#include "tools/imagebuilder/image.h"

#include <fstream>
#include <stdexcept>

#include "tools/imagebuilder/generator.h"
#include "tools/imagebuilder/kernel.h"

namespace gorvel::builder {

using namespace kernel;

namespace {

// The selectors lie in the dictionary itself, behind two fixed fields. The methods lie in a
// separate array, each at the index of its selector.
enum DictionaryFields : size_t { TallyField, MethodsField, FirstSelectorField };
constexpr size_t LeastDictionaryCapacity = 4;
// Hashes have 12 bits; the file writer shifts them to bits 17 to 28 of the base header.
constexpr uint32_t HashLimit = 1 << 12;

}  // namespace

Image::Image(const KernelOptions& options) {
    makeKernelClasses();
    fillWellKnownObjects();
    defineMethods(*this);
    defineProcesses(*this, options);
}

// ---- Objects

ObjectRecord& Image::record(Object object) {
    // The cast is sound because this overload is called only on an image that is not const. The
    // reference must not be kept across `allocate`, which may move the records.
    return const_cast<ObjectRecord&>(std::as_const(*this).record(object));
}

const ObjectRecord& Image::record(Object object) const {
    if (object.isSmallInteger()) throw std::logic_error("a SmallInteger has no fields");
    return objects_.at(object.index());
}

Object Image::allocate(ObjectRecord object) {
    constexpr uint32_t Scatter = 1237;
    // The factor is odd, so 4096 consecutive objects get different hashes. Object 4 gets 4948 %
    // 4096 = 852.
    object.identityHash = static_cast<uint32_t>(objects_.size()) * Scatter % HashLimit;
    objects_.push_back(std::move(object));
    return Object::at(objects_.size() - 1);
}

Object Image::add(const Literal& literal) {
    switch (literal.kind()) {
    case Literal::Kind::Nil: return Object::at(NilIndex);
    case Literal::Kind::Boolean: return Object::at(literal.boolean() ? TrueIndex : FalseIndex);
    case Literal::Kind::SmallInteger: return Object::smallInteger(literal.number());
    case Literal::Kind::Global: return globalNamed(literal.name());
    case Literal::Kind::Reference: return Object::at(static_cast<size_t>(literal.number()));
    default: break;
    }
    if (literal.isInstanceOf("Symbol")) return intern(literal);
    if (literal.isInstanceOf("Character") && literal.fields().size() == 1) {
        // The comparison below rejects codes that the cast changed: 300 turns into 44 and so
        // becomes an ordinary instance. So does a code beyond the end of the table.
        const auto code = static_cast<uint8_t>(literal[0].number());
        if (literal[0] == code && code < record(characterTable_).fields.size())
            return field(characterTable_, code);
    }
    return instantiate(literal);
}

Object Image::instantiate(const Literal& literal) {
    const Object aClass = classFor(literal);
    ObjectRecord object{.aClass = aClass, .shape = instanceShape(aClass)};
    // Adding a field may allocate objects and move the records, so this one stays a local until it
    // is complete. Its parts therefore get lower indices than it does, if they are new.
    for (const Literal& value : literal.fields()) object.fields.push_back(add(value));
    object.data.assign(literal.data().begin(), literal.data().end());
    return allocate(std::move(object));
}

Object Image::intern(const Literal& name) {
    // Equal texts share one object, which lets `selectorSlot` compare selectors by identity.
    const auto [entry, isNew] = symbols_.try_emplace(name.text());
    if (isNew) {
        entry->second = instantiate(name);
        append(symbolList_, entry->second);
    }
    return entry->second;
}

Object Image::globalNamed(std::string_view name) const {
    const auto entry = globals_.find(name);
    if (entry == globals_.end()) throw std::logic_error("the image has nothing called " + std::string{name});
    return entry->second;
}

Object Image::addGlobal(std::string_view name, const Literal& literal) {
    const Object object = add(literal);
    globals_.insert_or_assign(std::string{name}, object);
    // `globals_` serves lookups during building, while this Association puts the name into the
    // image itself.
    append(globalList_, add(instanceOf("Association", {symbol(name), object})));
    return object;
}

ExternalSemaphore Image::addExternalSemaphore() {
    const Object semaphore = add(instanceOf("Semaphore", {nil, nil, 0}));
    setField(externalObjects_, static_cast<size_t>(externalCount_), semaphore);
    // The number is one more than the field index: the first semaphore lies in field 0 and is
    // number 1.
    return {semaphore, ++externalCount_};
}

void Image::setField(Object object, size_t index, const Literal& value) {
    // The value is added before the record is looked up, because adding may move the records.
    const Object added = add(value);
    record(object).fields.at(index) = added;
}

// ---- Classes

Shape Image::instanceShape(Object aClass) const {
    return Shape::fromFormatField(field(aClass, FormatField).value());
}

Object Image::classFor(const Literal& literal) {
    const auto namesake = globals_.find(literal.name());
    if (namesake == globals_.end()) return defineClass(literal.name(), Shape::of(literal));
    if (instanceShape(namesake->second).holds(literal)) return namesake->second;

    // The class of that name cannot hold the literal, so a subclass with the same name and a
    // fitting shape is made, once for each name and format. It is not published, and the name
    // still finds the original class.
    const Shape shape = Shape::of(literal);
    const auto [entry, isNew] = classesOnDemand_.try_emplace({namesake->first, shape.formatField()});
    if (isNew) {
        entry->second = allocateClass(shape);
        completeClass(entry->second, literal.name(), namesake->second);
    }
    return entry->second;
}

// Makes a class and its metaclass as far as can be done before any other class exists.
Object Image::allocateClass(Shape shape) {
    const auto blank = [](uint32_t count) {
        // New fields are nil, since a default Object is index 0.
        return ObjectRecord{.shape = Shape::fixed(count), .fields = std::vector<Object>(count)};
    };
    const Object metaclass = allocate(blank(MetaclassFieldCount));
    const Object aClass = allocate(blank(ClassFieldCount));
    record(aClass).aClass = metaclass;
    setField(aClass, FormatField, shape.formatField());
    // A metaclass describes the layout of its instance, which is the class itself.
    setField(metaclass, FormatField, Shape::fixed(ClassFieldCount).formatField());
    setField(metaclass, ThisClassField, aClass);
    return aClass;
}

void Image::completeClass(Object aClass, std::string_view name, Object superclass) {
    const Object metaclass = record(aClass).aClass;
    record(metaclass).aClass = globalNamed("Metaclass");
    setField(aClass, SuperclassField, superclass);
    // A root class has no superclass whose metaclass could be inherited from, so its metaclass
    // inherits from Class. Elsewhere the metaclasses follow the hierarchy of the classes.
    setField(metaclass, SuperclassField,
             superclass == Object{} ? globalNamed("Class") : record(superclass).aClass);
    setField(aClass, NameField, symbol(name));

    Literals dictionary(FirstSelectorField + LeastDictionaryCapacity);
    dictionary[TallyField] = 0;
    dictionary[MethodsField] = arrayOf(Literals(LeastDictionaryCapacity));
    // Each pass adds the literal anew, so class and metaclass get separate dictionaries and method
    // arrays.
    for (const Object behaviour : {aClass, metaclass})
        setField(behaviour, DictionaryField, instanceOf("MethodDictionary", dictionary));

    // Compact indices count from 1, and 0 means none: index 1 lies in field 0 of the table.
    if (const uint32_t index = instanceShape(aClass).compactIndex; index != 0) {
        if (field(compactClasses_, index - 1) != Object{})
            throw std::logic_error("that compact index is taken");
        setField(compactClasses_, index - 1, aClass);
    }
}

void Image::publishClass(Object aClass, std::string_view name) {
    addGlobal(name, aClass);
    // This name is for the builder only. It lets `define` reach the class side, as in "Object
    // class".
    globals_.insert_or_assign(std::string{name} + " class", record(aClass).aClass);
}

Object Image::defineClass(std::string_view name, Shape shape, std::string_view superclass) {
    if (globals_.contains(name)) throw std::logic_error(std::string{name} + " exists already");
    const Object aClass = allocateClass(shape);
    completeClass(aClass, name, superclass.empty() ? Object{} : globalNamed(superclass));
    publishClass(aClass, name);
    return aClass;
}

// ---- Methods

// The index, among the selectors, where this one is or would go. A dictionary is never full.
size_t Image::selectorSlot(Object dictionary, Object selector) const {
    const auto selectors = std::span{record(dictionary).fields}.subspan(FirstSelectorField);
    const uint32_t hash =
        selector.isSmallInteger() ? static_cast<uint32_t>(selector.value()) : record(selector).identityHash;
    // Probing is linear and wraps round: with 4 slots, hash 7 starts at slot 3 and goes on to 0.
    // It ends at nil, which marks a free slot, so nil cannot be a selector.
    size_t slot = hash % selectors.size();
    while (selectors[slot] != selector && selectors[slot] != Object{}) slot = (slot + 1) % selectors.size();
    return slot;
}

void Image::growDictionary(Object dictionary) {
    // Both references stay valid because nothing here allocates an object.
    std::vector<Object>& fields = record(dictionary).fields;
    std::vector<Object>& methods = record(fields[MethodsField]).fields;
    const std::vector<Object> oldSelectors(fields.begin() + FirstSelectorField, fields.end());
    const std::vector<Object> oldMethods = std::exchange(methods, std::vector<Object>(2 * methods.size()));
    // Shrinking first drops the old selectors, so that the next line fills every slot with nil.
    fields.resize(FirstSelectorField);
    fields.resize(FirstSelectorField + methods.size());
    for (size_t i = 0; i < oldSelectors.size(); ++i) {
        if (oldSelectors[i] == Object{}) continue;
        // Slots depend on the capacity, so each selector is placed anew: hash 7 moves from slot 3
        // of 4 to slot 7 of 8.
        const size_t slot = selectorSlot(dictionary, oldSelectors[i]);
        fields[FirstSelectorField + slot] = oldSelectors[i];
        methods[slot] = oldMethods[i];
    }
}

void Image::install(Object aClass, Object selector, Object method) {
    const Object dictionary = field(aClass, DictionaryField);
    const Object methods = field(dictionary, MethodsField);
    const int32_t tally = field(dictionary, TallyField).value();
    // Growing at half full keeps a free slot for the search to end at. With 4 slots, the third
    // selector finds a tally of 2 and doubles them. The dictionary and its array are changed in
    // place, so both handles remain good, but the slot must be found afterwards.
    if (2 * static_cast<size_t>(tally) >= record(methods).fields.size()) growDictionary(dictionary);

    const size_t slot = selectorSlot(dictionary, selector);
    // Replacing a method leaves the tally alone. This must be tested before the selector is
    // stored.
    if (field(dictionary, FirstSelectorField + slot) != selector) setField(dictionary, TallyField, tally + 1);
    setField(dictionary, FirstSelectorField + slot, selector);
    setField(methods, slot, method);
}

bool Image::defines(std::string_view className, std::string_view selector) {
    const Object dictionary = field(globalNamed(className), DictionaryField);
    // Asking interns the selector, so this may add a symbol to the image. Superclasses are not
    // searched.
    const Object key = add(symbol(selector));
    return field(dictionary, FirstSelectorField + selectorSlot(dictionary, key)) == key;
}

Object Image::define(std::string_view className, std::string_view selector, const Literal& method) {
    const Object added = add(method);
    install(globalNamed(className), add(symbol(selector)), added);
    return added;
}

Object Image::define(std::string_view className, std::string_view selector, const Body& body,
                     uint32_t primitiveIndex) {
    const auto argumentCount = static_cast<size_t>(argumentCountOf(selector));
    // A body without parameters counts as taking just the receiver. For `at:put:` it must take
    // three.
    if (std::max(body.parameterCount(), size_t{1}) != 1 + argumentCount)
        throw std::logic_error(std::string{selector} + " must take its receiver and each of its arguments");
    return define(className, selector, compileMethod(*this, global(className), body, primitiveIndex));
}

// ---- The file

std::vector<uint8_t> Image::bytes(const FileOptions& options) const {
    return writeImageFile(objects_, wellKnownObjects_, options);
}

void Image::save(const std::string& path, const FileOptions& options) const {
    const std::vector<uint8_t> contents = bytes(options);
    std::ofstream file{path, std::ios::binary};
    file.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers them
    // all.
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace gorvel::builder
