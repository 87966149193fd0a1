// An image under construction. It starts as the kernel, which runs `main` and quits.
// Mistakes throw std::logic_error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/imagebuilder/assembler.h"
#include "tools/imagebuilder/code.h"
#include "tools/imagebuilder/heap_writer.h"

namespace gorvel::builder {

constexpr int IdlePriority = 1;
constexpr int MainPriority = 4;
constexpr int TimerPriority = 8;

// Elements of the well-known objects that the core leaves to the image.
constexpr size_t GlobalsIndex = 8;   // an Array of Associations
constexpr size_t SymbolsIndex = 39;  // an Array

struct KernelOptions {
    // Without the timer process there are no delays; without the idle process, to wait alone is fatal.
    bool hasBackgroundProcesses = true;
    uint32_t stackSlots = 256;  // of the main process, at first
};

struct ExternalSemaphore {
    Object semaphore;
    int32_t index;  // by which modules signal it
};

class Image {
public:
    explicit Image(const KernelOptions& options = {});

    // ---- Objects

    // Makes the object that the literal describes. Every use of the answer refers to that one object.
    Object add(const Literal& literal);
    // Makes it, and lets global(name) stand for it.
    Object addGlobal(std::string_view name, const Literal& literal);
    ExternalSemaphore addExternalSemaphore();

    Object field(Object object, size_t index) const { return record(object).fields.at(index); }
    void setField(Object object, size_t index, const Literal& value);
    void setWellKnown(size_t index, const Literal& value) { setField(wellKnownObjects_, index, value); }
    // For a test that needs an odd object. Good until the next object is made.
    ObjectRecord& record(Object object);
    const ObjectRecord& record(Object object) const;

    // ---- Classes and methods. A metaclass is called "Point class".

    // The shape counts inherited fields too.
    Object defineClass(std::string_view name, Shape shape = {}, std::string_view superclass = "Object");
    // The lambda takes the receiver and the arguments. Unless it says otherwise, it answers the receiver.
    Object define(std::string_view className, std::string_view selector, const Body& body,
                  uint32_t primitiveIndex = 0);
    Object define(std::string_view className, std::string_view selector, const Literal& method);
    Object define(std::string_view className, std::string_view selector, const Assembler& method) {
        return define(className, selector, method.method());
    }
    // The selector may be any object.
    void install(Object aClass, Object selector, Object method);
    bool defines(std::string_view className, std::string_view selector);

    // What the main process runs, with nil for a receiver.
    void main(const Body& body) { define("UndefinedObject", "main", body); }
    void main(const Assembler& method) { define("UndefinedObject", "main", method); }

    // ---- The file

    std::vector<uint8_t> bytes(const FileOptions& options = {}) const;
    void save(const std::string& path, const FileOptions& options = {}) const;

private:
    using Names = std::map<std::string, Object, std::less<>>;

    Object allocate(ObjectRecord object);
    Object instantiate(const Literal& literal);
    Object intern(const Literal& name);
    Object classFor(const Literal& literal);
    Object globalNamed(std::string_view name) const;
    Shape instanceShape(Object aClass) const;
    void append(Object array, Object element) { record(array).fields.push_back(element); }

    Object allocateClass(Shape shape);
    void completeClass(Object aClass, std::string_view name, Object superclass);
    void publishClass(Object aClass, std::string_view name);
    size_t selectorSlot(Object dictionary, Object selector) const;
    void growDictionary(Object dictionary);

    // In kernel_classes.cpp.
    void makeKernelClasses();
    void fillWellKnownObjects();

    std::vector<ObjectRecord> objects_;
    Names globals_;
    Names symbols_;
    std::map<std::pair<std::string, int32_t>, Object> classesOnDemand_;
    Object wellKnownObjects_;
    Object globalList_;
    Object symbolList_;
    Object characterTable_;
    Object compactClasses_;
    Object externalObjects_;
    int32_t externalCount_ = 0;
};

}  // namespace gorvel::builder
