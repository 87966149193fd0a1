// Owning a reference to a COM object.
#pragma once

#include <windows.h>

#include <objbase.h>

#include "gorvel/win32/resource.h"

namespace gorvel::host {

template <class Interface>
void releaseInterface(Interface* object) {
    object->Release();
}

// Takes over the reference that it is given; it adds none of its own.
template <class Interface>
class ComPointer : public UniqueResource<Interface*, releaseInterface<Interface>> {
public:
    using UniqueResource<Interface*, releaseInterface<Interface>>::UniqueResource;

    Interface* operator->() const { return this->get(); }

    // put(), for the calls that answer an interface of any type: CoCreateInstance, QueryInterface.
    void** putUntyped() { return reinterpret_cast<void**>(this->put()); }
};

}  // namespace gorvel::host
