// The data that a drag carries, as the program that starts it would offer them.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace gorvel::test {

// A COM object that lives on the stack, and counts its references for the test to see.
template <class Interface>
class CountedObject : public Interface {
public:
    // A refusal has to store null as well as return the error, and only a successful answer adds a
    // reference, which the caller then owes.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** answer) override {
        *answer = wanted == IID_IUnknown || wanted == __uuidof(Interface) ? this : nullptr;
        if (*answer) AddRef();
        return *answer ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the object belongs to the stack frame that declared
    // it. That frame must outlast every borrower.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    // The one reference stands for the test itself, so a count of 1 after a call means that
    // everything borrowed was given back.
    ULONG references = 1;
};

// It lends its handles: a medium must be given back through its owner, and the handle not freed.
class DataObject : public CountedObject<IDataObject> {
public:
    // The storage is a TYMED value and says what kind of handle the last field holds.
    struct Offer {
        CLIPFORMAT format;
        DWORD storage;
        void* handle;
    };
    explicit DataObject(std::vector<Offer> offers) : offers_(std::move(offers)) {}

    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* wanted) override {
        return find(*wanted) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* wanted, STGMEDIUM* medium) override {
        const Offer* const offer = find(*wanted);
        if (!offer) return DV_E_FORMATETC;
        medium->tymed = offer->storage;
        // The handles in a medium share a union, so this one assignment serves bitmaps and
        // metafiles too.
        medium->hGlobal = offer->handle;
        // With an owner set, ReleaseStgMedium releases that owner instead of freeing the handle.
        // The AddRef below pairs with that release; without it the count would end one too low.
        medium->pUnkForRelease = this;
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    // Both QueryGetData and GetData decide here, so they cannot disagree. Only the whole content
    // is offered, which is what index -1 asks for.
    const Offer* find(const FORMATETC& wanted) const {
        if (wanted.dwAspect != DVASPECT_CONTENT || wanted.lindex != -1) return nullptr;
        // The wanted storage is a set of bits, and one in common is enough. The pointer answered
        // leads into the vector.
        for (const Offer& offer : offers_)
            if (offer.format == wanted.cfFormat && (offer.storage & wanted.tymed) != 0) return &offer;
        return nullptr;
    }

    std::vector<Offer> offers_;
};

// Copies the raw memory, padding included, so it suits only plain records.
template <class T>
std::string bytesOf(const T& record) {
    return {reinterpret_cast<const char*>(&record), sizeof record};
}

// A movable block has to be locked to get its address. It is not freed here, but stays valid
// behind the offer.
inline DataObject::Offer memoryOffer(CLIPFORMAT format, const std::string& bytes) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return {format, TYMED_HGLOBAL, block};
}

inline DataObject::Offer filesOffer(const std::vector<std::string>& names) {
    // The first field is the offset of the names, which follow the header directly, as single-byte
    // text. Each name ends in a zero and one more zero ends the list: "a" and "bc" become a, 0, b,
    // c, 0, 0.
    std::string bytes = bytesOf(DROPFILES{sizeof(DROPFILES), {}, FALSE, FALSE});
    for (const std::string& name : names) bytes += name + '\0';
    return memoryOffer(CF_HDROP, bytes + '\0');
}

}  // namespace gorvel::test
